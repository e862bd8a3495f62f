// The rules of the settings model: card tests, video memory, caps, the unlocker and preset
// rules, and the layout's rows.
import { describe, expect, test } from 'vitest';
import type { HardwareInfo, SettingDefinition } from '../../src/backend/types';
import {
  autoInstallIds, canRunDlss, cannotFetch, cardName, hasCompatDlss5, hasNativeDlss5, isInPlace, isNvidia, isRtx20or30,
  isRtx40or50, underTwelveGb, usesRuntime, vramPreset,
} from '../../src/settings/hardware';
import {
  ALL_ROWS, SETTINGS_LAYOUT, TABS, countModified, extraDefinitions, rowState, tabRows, type RowContext,
} from '../../src/settings/layout';
import {
  choiceKey, companionChanges, mfgDefault, mfgMenuReset, mfgToggleChanges, needsSetup, pathProblems, ps5ProPreset,
  settingValue, streamlineUnavailable, themeFor,
} from '../../src/settings/rules';
import { DEFAULT_LAUNCH, bootstrapInfo } from '../../mock/defaults';
import { installStorage } from './fakes';

const card = (gpu: string | null, more: Partial<HardwareInfo> = {}): HardwareInfo => ({
  gpu, vendor: null, series: null, vramBytes: 0, logicalCores: 8, os: 'Linux', driver: null, ...more,
});
const MIB = 1024 * 1024;
const GIB = 1024 * MIB;

describe('graphics cards', () => {
  test.each([
    // name, native DLSS 5, compatibility build
    ['NVIDIA GeForce RTX 4070 Laptop GPU', false, true],
    ['NVIDIA RTX A4000', false, true],
    ['NVIDIA RTX A2000 8GB Laptop GPU', false, true],
    ['NVIDIA RTX 2000 Ada Generation Laptop GPU', false, true],
    ['NVIDIA RTX 5000 Ada Generation', false, true],
    ['NVIDIA RTX PRO 6000 Blackwell Workstation Edition', true, false],
    ['Quadro RTX 5000', false, false],
    ['NVIDIA GeForce RTX 5080', true, false],
    ['NVIDIA GeForce RTX 2060', false, true],
    ['NVIDIA GeForce RTX 3050 Ti', false, true],
    ['NVIDIA GeForce GTX 1080', false, false],
    ['NVIDIA RTX A2000 16GB', false, false],
    ['AMD Radeon RX 7900 XTX', false, false],
  ])('%s: native %s, compatibility %s', (gpu, native, compat) => {
    expect([hasNativeDlss5(card(gpu)), hasCompatDlss5(card(gpu))]).toEqual([native, compat]);
  });

  test('a known series without a model name reads as its 60 card', () => {
    const hw = card('NVIDIA GeForce RTX', { series: 50 });
    expect(cardName(hw)).toBe('NVIDIA GeForce RTX 5060');
    expect([hasNativeDlss5(hw), isRtx40or50(hw), canRunDlss(hw), isRtx20or30(hw)]).toEqual([true, true, true, false]);
  });

  test('without a hardware record the card counts as NVIDIA but not as one that runs DLSS', () => {
    expect([isNvidia(null), canRunDlss(null), usesRuntime('dlss', null), usesRuntime('mfg', null)])
      .toEqual([true, false, true, false]);
    expect(vramPreset(null)).toBeNull();
    expect(mfgDefault(null, false)).toBeNull();
  });

  test('the vendor id outranks the name', () => {
    expect(isNvidia(card('NVIDIA GeForce RTX 4070', { vendor: 0x1002 }))).toBe(false);
    expect(isNvidia(card('Microsoft Basic Render Driver', { vendor: 0x10de }))).toBe(true);
    expect(isNvidia(card('AMD Radeon RX 6800'))).toBe(false);
  });

  test.each([
    [0, null, false],
    [6.99 * GIB, { console: 'series-s', texture: '2 levels down' }, true],
    [7 * GIB, { console: 'series-s', texture: 'default' }, true],
    [11 * GIB, { console: 'series-x', texture: 'default' }, true],
    [11_499 * MIB, { console: 'series-x', texture: 'default' }, true],
    [11_500 * MIB, { console: 'series-x', texture: 'default' }, false],
  ])('%d bytes of video memory: preset %j, under twelve gigabytes %s', (vramBytes, preset, under) => {
    const hw = card('NVIDIA GeForce RTX 3060', { vramBytes });
    expect(vramPreset(hw)).toEqual(preset);
    expect(underTwelveGb(hw)).toBe(under);
  });

  test('runtime packages: NVIDIA ones only for NVIDIA, the unlocker only for RTX 20 and 30', () => {
    const packages = [
      { id: 'dlss', status: 'Missing', onRequest: false },
      { id: 'mfg', status: 'Missing', onRequest: false },
      { id: 'fsr', status: 'Missing', onRequest: false },
      { id: 'xess', status: 'Installed', onRequest: false },
      { id: 'optiscaler', status: 'Missing', onRequest: true },
    ];
    expect(autoInstallIds(packages, card('NVIDIA GeForce RTX 3080'))).toEqual(['dlss', 'mfg', 'fsr']);
    expect(autoInstallIds(packages, card('NVIDIA GeForce RTX 4080'))).toEqual(['dlss', 'fsr']);
    expect(autoInstallIds(packages, card('AMD Radeon RX 7800 XT'))).toEqual(['fsr']);
  });

  test('a package is in place when verified or present; only one not in place and lacking data cannot be fetched', () => {
    const lacking = 'This build has no download address for x';
    expect(['Verified', 'Present', 'Installed', 'Missing'].map((status) => isInPlace({ id: 'x', status, onRequest: false })))
      .toEqual([true, true, false, false]);
    expect(cannotFetch({ id: 'x', status: 'Present', onRequest: false, unavailable: lacking })).toBe(false);
    expect(cannotFetch({ id: 'x', status: 'Installed', onRequest: false, unavailable: lacking })).toBe(true);
    expect(cannotFetch({ id: 'x', status: 'Missing', onRequest: false, unavailable: null })).toBe(false);
    // The quick settings' Streamline card sends no one to a download that could only fail.
    expect(streamlineUnavailable([{ id: 'streamline', status: 'Missing', onRequest: false, unavailable: lacking }])).toBe(true);
    expect(streamlineUnavailable([{ id: 'streamline', status: 'Missing', onRequest: false, unavailable: null }])).toBe(false);
  });
});

describe('setting values', () => {
  test.each([
    ['-0.25', 'minus_0_25'], ['+0.25', 'plus_0_25'], ['2 levels down', '2_levels_down'], ['1/2', '1_2'],
    ['zh-CN', 'zh_cn'], ['ultra quality', 'ultra_quality'],
  ])('the choice %j has the key part %s', (choice, part) => {
    expect(choiceKey('x', choice)).toBe(`setting.x.choice.${part}`);
  });

  test.each([
    ['', 'ultra', 'high'],
    ['TAVERIN_RT_GI_ULTRA= 1 ', 'ultra', 'ultra'],
    ['TAVERIN_RT_GI_ULTRA=true', 'ultra', 'high'],
    ['taverin_rt_gi_ultra=1', 'ultra', 'high'],
    ['', 'medium', 'medium'],
  ])('global illumination under the launch options %j: %s shows as %s', (launchText, stored, shown) => {
    expect(settingValue('global_illumination_quality', { values: { global_illumination_quality: stored }, launchText }))
      .toBe(shown);
  });

  test('a capped local-shadow value above low shows as default', () => {
    expect(settingValue('rt_local_shadows', { values: { rt_local_shadows: 'medium' }, launchText: '' })).toBe('default');
  });

  test('XeFG on a card that is not Intel brings frame generation down to 2x', () => {
    expect(companionChanges('frame_generator', 'xefg', { frame_generation: '4x' }, card('NVIDIA GeForce RTX 4070')))
      .toEqual([{ key: 'frame_generation', value: '2x' }]);
    expect(companionChanges('frame_generator', 'xefg', { frame_generation: '4x' }, card('Intel(R) Arc(TM) A770'))).toEqual([]);
    expect(companionChanges('frame_generator', 'xefg', { frame_generation: '2x' }, card('NVIDIA GeForce RTX 4070'))).toEqual([]);
  });

  test.each([
    [true, { frame_generation: 'off' }, [['frame_generator', 'dlss'], ['frame_generation', '2x']]],
    [true, { frame_generator: 'dlss', frame_generation: '3x' }, []],
    [false, { frame_generation: '2x', frame_generator: 'dlss' }, [['frame_generation', 'off']]],
    [false, { frame_generation: '2x' }, [['frame_generation', 'off']]],
    [false, { frame_generation: '2x', frame_generator: 'fsr' }, []],
    [false, { frame_generation: 'off', frame_generator: 'dlss' }, []],
  ])('the unlocker switched %s over %j changes %j', (on, values, changes) => {
    const hw = card('NVIDIA GeForce RTX 3070');
    expect(mfgToggleChanges(on, values, hw))
      .toEqual({ useMfgUnlocker: on, settings: changes.map(([key, value]) => ({ key, value })) });
  });

  test('switching the unlocker off removes the F1 menu option', () => {
    expect(mfgMenuReset(false, { 'menu_style.mfg_unlocker': '1' })).toEqual({ key: 'menu_style.mfg_unlocker', value: 'default' });
    expect(mfgMenuReset(true, { 'menu_style.mfg_unlocker': '1' })).toBeNull();
  });

  test('the unlocker default is given once per profile, and not at all when storage refuses', () => {
    const storage = installStorage();
    const rtx30 = card('NVIDIA GeForce RTX 3070');
    expect(mfgDefault(rtx30, false)).toBe(true);
    expect(storage.getItem('mfgDefaultApplied')).toBe('1');
    expect(mfgDefault(rtx30, false)).toBeNull();
    installStorage();
    expect(mfgDefault(card('NVIDIA GeForce RTX 4070'), false)).toBeNull();
    installStorage().setItem = () => { throw new Error('denied'); };
    expect(mfgDefault(rtx30, false)).toBeNull();
  });

  test('the PS5 Pro preset with and without DLSS', () => {
    expect(ps5ProPreset(card('AMD Radeon RX 7800 XT', { vendor: 0x1002 }))).toEqual([
      ['upscaler', 'fsr'], ['upscaler_mode', 'quality'], ['frame_generation', '2x'], ['frame_generator', 'fsr'],
      ['frame_rate', 'unlimited'],
    ]);
    expect(ps5ProPreset(card('NVIDIA GeForce RTX 4070')).slice(3)).toEqual([
      ['frame_generator', 'dlss'], ['frame_rate', 'unlimited'], ['dlssPreset', 'K'], ['reflex', 'boost'],
    ]);
  });

  test.each([['chalk', 'mono'], ['zinc', 'mono'], ['paper', 'sunset'], ['velmo', 'sunset'], ['obsidian', 'ocean'], ['ember', 'ember']])(
    'the stored theme %s is shown as %s', (preset, id) => {
      expect(themeFor(preset)).toBe(id);
    });

  test('path problems: a blank game or core path, or any saved refusal', () => {
    const paths = { gameDir: ' ', taverinExe: '/c/taverin.exe', dataDir: '', cacheDir: '', shaderReplace: '' };
    expect(pathProblems(paths, {})).toEqual(['gameDir']);
    expect(pathProblems({ ...paths, gameDir: '/g' }, {})).toEqual([]);
    expect(pathProblems({ ...paths, gameDir: '/g' }, { cacheDir: 'x', taverinExe: 'y' })).toEqual(['taverinExe', 'cacheDir']);
    expect(needsSetup({ ...paths, gameDir: '/g' }, {})).toBe(false);
  });
});

// The back end's 114 settings; the last 81 are the advanced engine settings.
const SETTING_KEYS = `language resolution frame_rate upscaler upscaler_mode upscaler_sharpening dlss_rr frame_warp
neural_rendering neural_intensity neural_tone neural_structure neural_skin neural_style hud_placement hud_scale exposure
no_vignette frame_generation frame_generator reflex texture_detail picture_preset nvapi_cvv first_person trainer
scaling_mode taa motion_blur motion_blur_limit motion_blur_scale gamma sync_interval`.split(/\s+/);
const DEFINITIONS: SettingDefinition[] = [
  ...SETTING_KEYS.map((key) => ({ key, advanced: false })),
  ...Array.from({ length: 81 }, (_, i) => ({ key: `engine_${i}`, advanced: true })),
].map(({ key, advanced }) => ({
  key, label: key, description: '', choices: [], defaultDetail: null, advanced, launchOnly: key === 'resolution',
}));

function context(values: Record<string, string> = {}, launch: Partial<typeof DEFAULT_LAUNCH> = {}): RowContext {
  const config = bootstrapInfo().config;
  config.launch = { ...config.launch, ...launch };
  return { config, values, definitions: DEFINITIONS, defaultLaunch: DEFAULT_LAUNCH, app: { language: '', theme: 'sunset', uiSize: 'auto' } };
}

describe('the settings layout', () => {
  test('41 rows over 4 tabs and 13 sections, every id once', () => {
    expect(ALL_ROWS).toHaveLength(41);
    expect(TABS.flatMap((tab) => SETTINGS_LAYOUT[tab])).toHaveLength(13);
    expect(new Set(ALL_ROWS.map((r) => r.id)).size).toBe(41);
    for (const tab of TABS) {
      const ids = new Set(tabRows(tab).map((r) => r.id));
      const strays = tabRows(tab).flatMap((r) => r.dimWhen ?? []).filter((c) => !ids.has(c.id));
      expect(strays).toEqual([]);
    }
  });

  test('the settings without a row: nine of the title and the 81 engine settings', () => {
    const extra = extraDefinitions(DEFINITIONS).map((d) => d.key);
    expect(extra.filter((k) => !k.startsWith('engine_'))).toEqual(
      ['language', 'dlss_rr', 'frame_warp', 'hud_placement', 'hud_scale', 'exposure', 'no_vignette', 'nvapi_cvv', 'first_person']);
    expect(extra).toHaveLength(90);
  });

  test.each([
    ['dlssPreset', { upscaler: 'fsr' }, true],
    ['dlssPreset', { upscaler: 'dlss' }, false],
    ['dlssPreset', {}, false],
    ['frame_generator', {}, true],
    ['frame_generator', { frame_generation: '2x' }, false],
    ['motion_blur_scale', { motion_blur: 'off' }, true],
  ])('%s over %j is dimmed: %s', (id, values, dimmed) => {
    expect(rowState(ALL_ROWS.find((r) => r.id === id)!, context(values)).dimmed).toBe(dimmed);
  });

  test('the console row shows the PS5 Pro preset, and a default value counts as unchanged', () => {
    const consoleRow = ALL_ROWS.find((r) => r.id === 'console')!;
    expect(rowState(consoleRow, context({ picture_preset: 'ps5-pro' }, { console: 'series-x' })))
      .toEqual({ value: 'ps5-pro', isDefault: false, dimmed: false });
    expect(rowState(ALL_ROWS.find((r) => r.id === 'workers')!, context()).isDefault).toBe(true);
    expect(rowState(ALL_ROWS.find((r) => r.id === 'vramBudget')!, context({}, { cardBudget: 4096 })).isDefault).toBe(false);
  });

  test('changed rows are counted per tab, paths never, and the Advanced tab counts the engine settings', () => {
    const ctx = context({ gamma: '12', engine_3: 'low', language: 'fr', resolution: '1920x1080' }, { advanced: ' ', subrenderWorkers: 6 });
    ctx.config.paths.gameDir = '/games/zerath';
    expect(TABS.map((tab) => countModified(tab, ctx))).toEqual([1, 0, 0, 3]);
  });
});
