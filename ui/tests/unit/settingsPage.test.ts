// The Settings page's rules over the back end's real definitions: search, the untested groups,
// sliders, number fields, capped options, the recommendation line and the DLSS 5 section.
import { afterEach, describe, expect, test, vi } from 'vitest';
import type { HardwareInfo, SettingDefinition } from '../../src/backend/types';
import { i18n } from '../../src/i18n';
import { adviceFor } from '../../src/play/advice';
import { rowState, type Row, type RowContext } from '../../src/settings/layout';
import {
  createShortcutsWithNotice, definitionOf, definitionRow, dlss5View, extraRows, groupUntested, nearestChoice,
  parseNumberInput, recommendedSummary, rowHint, rowLabel, searchSettings, settingRowOptions, showsFrameWarp,
  sliderDefault, sliderPosition, sliderText, untestedDefinitions,
} from '../../src/settings/page';
import { DEFAULT_LAUNCH, bootstrapInfo } from '../../mock/defaults';
import DEFINITIONS from '../../mock/definitions.json';

const defs = DEFINITIONS as SettingDefinition[];
const def = (key: string) => defs.find((d) => d.key === key)!;
const card = (gpu: string, vramGb = 8): HardwareInfo => ({
  gpu, vendor: /radeon/i.test(gpu) ? 0x1002 : 0x10de, series: null, vramBytes: vramGb * 2 ** 30, logicalCores: 8, os: 'Linux', driver: null,
});

afterEach(() => i18n.setLang('en'));

describe('searching the settings', () => {
  const search = (query: string) => searchSettings(query, (row: Row) => rowLabel(row, definitionOf(row, defs)),
    (row: Row) => rowHint(row, definitionOf(row, defs)), { advanced: extraRows(defs) });
  const found = (query: string) => search(query).map((g) => [g.tab, g.rows.map((r) => rowLabel(r, definitionOf(r, defs)))]);

  test.each([
    ['blur', 'en', [['graphics', ['Motion blur', 'Motion blur limit', 'Motion blur strength']]]],
    ['  BLUR ', 'en', [['graphics', ['Motion blur', 'Motion blur limit', 'Motion blur strength']]]],
    // accents fold away; the Upscaler is found by its hint
    ['résolution', 'en', [['graphics', ['Resolution']], ['upscaling', ['Upscaler']],
      ['advanced', ['Lens flare resolution divider', 'Full-resolution volumetrics']]]],
  ] as const)('%j in %s', (query, lang, expected) => {
    i18n.setLang(lang);
    expect(found(query)).toEqual(expected);
  });

  test('accented and plain letters match alike in the current language', () => {
    i18n.setLang('fr');
    const plain = found('resolution');
    expect(found('RÉSOLUTION')).toEqual(plain);
    expect(plain[0]).toEqual(['graphics', ['Résolution']]);
  });

  test('the untested settings are found on the Advanced tab, by their name only', () => {
    expect(found('tinted')).toEqual([['advanced', ['Tinted shadows']]]);
  });

  test.each(['motion_blur_scale', 'scaling_mode', 'rt_local_shadows', '   '])('%j finds nothing', (query) => {
    expect(search(query)).toEqual([]);
  });

  test('a hint is searched too', () => {
    expect(found('sofa')).toEqual([['advanced', ['HUD scale']]]);
  });
});

describe('the untested settings', () => {
  test('fall into five groups in display order, 23, 15, 9, 11 and 23 rows, with no Other group', () => {
    const groups = groupUntested(untestedDefinitions(defs));
    expect(groups.map((g) => [g.id, g.keys.length])).toEqual([
      ['world', 23], ['shadows', 15], ['lighting', 9], ['water', 11], ['detail', 23],
    ]);
    // keys keep the back end's order inside a group
    expect(groups[0].keys.slice(0, 3)).toEqual(['desired_fps', 'graphics_quality_preset', 'particle_quality']);
  });

  test('a key no prefix takes goes to Other, shown last', () => {
    const groups = groupUntested([def('water_quality'), { ...def('water_quality'), key: 'mystery_knob' }]);
    expect(groups.map((g) => [g.id, g.keys])).toEqual([['water', ['water_quality']], ['other', ['mystery_knob']]]);
  });

  test('an on-off setting is a segmented row, any other a list', () => {
    expect(definitionRow(def('map_msaa')).control).toBe('segmented');
    expect(definitionRow(def('tree_quality'))).toMatchObject({ control: 'select', label: 'setting.tree_quality.label' });
  });
});

describe('sliders', () => {
  test('gamma stands at 15 by default and reads 2.40; released at 16 it saves 16', () => {
    expect(sliderDefault(def('gamma'))).toBe(15);
    expect(sliderPosition('default', def('gamma'), { min: 0, max: 30, step: 1 })).toBe(15);
    expect(sliderText('gamma', 15)).toBe('2.40');
    expect(nearestChoice(16, def('gamma'))).toBe('16');
  });

  test.each([
    [0, 'off'], [0.25, '0.2'], [0.26, '0.3'], [0.94, '0.9'], [5, '1'],
  ])('sharpening released at %d saves %s', (n, saved) => {
    expect(nearestChoice(n, def('upscaler_sharpening'))).toBe(saved);
  });

  test('the defaults the descriptions and details give', () => {
    expect([sliderDefault(def('motion_blur_limit')), sliderDefault(def('motion_blur_scale')),
      sliderDefault(def('upscaler_sharpening'))]).toEqual([16, 1, 0]);
    expect(sliderPosition('off', def('upscaler_sharpening'), undefined)).toBe(0);
    expect([sliderText('motion_blur_scale', 1.5), sliderText('upscaler_sharpening', 0), sliderText('upscaler_sharpening', 0.3)])
      .toEqual(['1.50×', 'Off', '0.3']);
  });
});

describe('number fields', () => {
  test.each([
    ['12.5', null], ['0', null], ['abc', null], ['-3', null], ['1e30', null], ['Infinity', null],
    ['', { ok: true, value: null }], ['  ', { ok: true, value: null }], ['1e3', { ok: true, value: 1000 }],
    [' 512 ', { ok: true, value: 512 }],
  ] as const)('the stream budget takes %j as %j', (text, expected) => {
    expect(parseNumberInput(text, 1)).toEqual(expected ?? { ok: false });
  });

  test('the DirectStorage cache takes 0', () => {
    expect(parseNumberInput('0', 0)).toEqual({ ok: true, value: 0 });
  });
});

describe('options of a setting row', () => {
  const ctx = (values: Record<string, string>, advanced = ''): RowContext => {
    const info = bootstrapInfo();
    return {
      config: { ...info.config, launch: { ...DEFAULT_LAUNCH, advanced } }, values, definitions: defs,
      defaultLaunch: DEFAULT_LAUNCH, app: { language: '', theme: 'sunset', uiSize: 'auto' },
    };
  };

  test('a stored ultra under its cap shows high and offers only Auto, low, medium and high', () => {
    const row = definitionRow(def('global_illumination_quality'));
    const c = ctx({ global_illumination_quality: 'ultra' });
    expect(rowState(row, c)).toMatchObject({ value: 'high', isDefault: false });
    expect(settingRowOptions('global_illumination_quality', defs, 'high', '', false).map((o) => o.label))
      .toEqual(['Auto', 'Low', 'Medium', 'High']);
    // the launch option that lifts the cap brings ultra back
    expect(settingRowOptions('global_illumination_quality', defs, 'ultra', 'TAVERIN_RT_GI_ULTRA=1', false).map((o) => o.value))
      .toEqual(['default', 'low', 'medium', 'high', 'ultra']);
  });

  test('with XeFG limited, 3× to 6× stay listed but disabled with the reason', () => {
    const options = settingRowOptions('frame_generation', defs, '2x', '', true);
    expect(options.filter((o) => o.disabled).map((o) => o.label)).toEqual(['3×', '4×', '5×', '6×']);
    expect(options.find((o) => o.value === '4x')!.title).toMatch(/^Intel XeSS frame generation runs at 2×/);
    expect(settingRowOptions('frame_generation', defs, '2x', '', false).some((o) => o.disabled)).toBe(false);
  });

  test('a stored value the definition does not list is offered last', () => {
    expect(settingRowOptions('taa', defs, '7', '', false).map((o) => [o.value, o.label]))
      .toEqual([['default', 'Auto'], ['0', 'Off'], ['1', 'Low'], ['2', 'High'], ['7', '7']]);
  });
});

describe('the recommendation', () => {
  test('on a 12 GB RTX card it reads as one line', () => {
    expect(recommendedSummary(adviceFor(card('NVIDIA GeForce RTX 4070', 12))!))
      .toBe('Series X · DLSS Quality (K by default) · FG DLSS 2× · Reflex');
  });

  test('on a 6 GB Radeon it names the textures and FSR without the DLSS default', () => {
    expect(recommendedSummary(adviceFor(card('AMD Radeon RX 5600 XT', 6))!))
      .toBe('Series S · Textures −2 levels · FSR Quality · FG FSR 2×');
  });
});

describe('the DLSS 5 section', () => {
  test('an RTX 5080 gets the native texts and the link to NVIDIA’s release', () => {
    const view = dlss5View(card('NVIDIA GeForce RTX 5080', 16), 'Missing', 'default')!;
    expect(view).toMatchObject({
      native: true, packageId: 'dlss-nr', callout: 'dlss-nr-callout', sourceLink: true, remove: false,
      state: "NVIDIA's DLSS 5 DLL is not installed.", download: 'Download (557 MB)',
    });
    expect(dlss5View(card('NVIDIA GeForce RTX 5080', 16), 'Missing', 'on')!.state).toBe("DLSS 5 needs NVIDIA's DLL: download it to use it.");
    expect(dlss5View(card('NVIDIA GeForce RTX 5080', 16), 'Verified', 'on')).toMatchObject({
      state: "NVIDIA's DLSS 5 DLL is installed and verified.", size: null, download: null, remove: true,
    });
  });

  test('an RTX 3080 gets the compatibility texts without that link', () => {
    const view = dlss5View(card('NVIDIA GeForce RTX 3080', 10), 'Installed', 'default')!;
    expect(view).toMatchObject({
      native: false, packageId: 'dlss-nr-compat', callout: 'dlss-nr-compat-callout', sourceLink: false, remove: true,
      state: 'The compatibility build on disk is not the verified one: download it again.',
      download: 'Download the compatibility build (745 MB)',
    });
  });

  test('a package this build cannot fetch is named as such, with no download; one present is not offered again', () => {
    const rtx5080 = card('NVIDIA GeForce RTX 5080', 16);
    expect(dlss5View(rtx5080, 'Missing', 'on', 'NVIDIA DLSS 5 Neural Rendering')).toMatchObject({
      state: "NVIDIA's DLSS 5 DLL is not installed.", size: null, download: null, remove: false,
      unavailable: 'Not available in this build: NVIDIA DLSS 5 Neural Rendering',
    });
    expect(dlss5View(rtx5080, 'Present', 'on')).toMatchObject({
      state: 'Present, not verifiable in this build.', size: null, download: null, remove: true, unavailable: null,
    });
  });

  test('a Radeon has neither the DLSS 5 nor the Frame Warp section', () => {
    expect(dlss5View(card('AMD Radeon RX 7900 XTX', 24), 'Missing', 'default')).toBeNull();
    expect(showsFrameWarp(card('AMD Radeon RX 7900 XTX', 24), 'Missing')).toBe(false);
    expect(showsFrameWarp(card('NVIDIA GeForce RTX 3080', 10), 'Missing')).toBe(true);
    expect(showsFrameWarp(card('NVIDIA GeForce RTX 3080', 10), null)).toBe(false);
  });
});

describe('creating shortcuts', () => {
  test('success, a missing desktop and failure each raise a notice under one key, naming this system\'s menu', async () => {
    const notices: unknown[] = [];
    const ok = await createShortcutsWithNotice({
      createShortcuts: async () => ({ links: ['/d/Velmo.desktop', '/m/Velmo.desktop'], missingDesktop: null }),
    }, (n) => notices.push(n));
    const menuOnly = await createShortcutsWithNotice({
      createShortcuts: async () => ({ links: ['/m/Velmo.desktop'], missingDesktop: '/home/p/Desktop' }),
    }, (n) => notices.push(n));
    const failed = await createShortcutsWithNotice({
      createShortcuts: async () => { throw 'The applications folder is not set'; },
    }, (n) => notices.push(n));
    expect([ok, menuOnly, failed]).toEqual([true, true, false]);
    expect(notices).toEqual([
      { tone: 'info', title: 'Shortcuts created on the desktop and in the applications menu', key: 'shortcuts' },
      { tone: 'warn', title: 'Shortcut created in the applications menu only',
        body: 'There is no desktop folder (/home/p/Desktop), so the desktop shortcut was left out.', key: 'shortcuts' },
      { tone: 'error', title: 'The shortcuts could not be created', body: 'The applications folder is not set', key: 'shortcuts' },
    ]);
    vi.stubGlobal('navigator', { userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)' });
    try {
      await createShortcutsWithNotice({ createShortcuts: async () => ({ links: [], missingDesktop: null }) }, (n) => notices.push(n));
    } finally {
      vi.unstubAllGlobals();
    }
    expect(notices.at(-1)).toEqual({ tone: 'info', title: 'Shortcuts created on the Desktop and in the Start menu', key: 'shortcuts' });
  });
});
