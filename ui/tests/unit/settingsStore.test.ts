// The settings store: batching, the order of saves, the preset undo, the unlocker's roll-back,
// the data folder change, and what flush tells a start that waits for it.
import { describe, expect, test } from 'vitest';
import type { Config, HardwareInfo } from '../../src/backend/types';
import { t } from '../../src/i18n';
import { SettingsStore } from '../../src/stores/settings.svelte';
import { bootstrapInfo } from '../../mock/defaults';
import { HeldCommands, settle } from './commandFakes';
import { FakeClock, installStorage } from './fakes';

const AMD: HardwareInfo = {
  gpu: 'AMD Radeon RX 7800 XT', vendor: 0x1002, series: null, vramBytes: 16 * 1024 ** 3, logicalCores: 16, os: 'Linux', driver: null,
};
const RTX_3070: HardwareInfo = { ...AMD, gpu: 'NVIDIA GeForce RTX 3070', vendor: 0x10de };

function setUp({ dataDir = '/data', heldSettings = true, heldConfig = false } = {}) {
  installStorage();
  const held = new HeldCommands();
  if (!heldConfig) held.auto.set('saveConfig', () => null);
  held.auto.set('checkPath', () => null);
  // the back end answers a settings save with the values as they are after the write
  let onDisk: Record<string, string> = {};
  const write = (_dir: unknown, changes: unknown) => {
    for (const [k, v] of Object.entries(changes as Record<string, string>)) {
      if (v === 'default') delete onDisk[k];
      else onDisk[k] = v;
    }
    return { ...onDisk };
  };
  if (!heldSettings) held.auto.set('saveSettings', write);
  const info = bootstrapInfo();
  info.config.paths.dataDir = dataDir;
  const clock = new FakeClock();
  const store = new SettingsStore(held.commands, info, { setTimer: clock.setTimer });
  const load = async (values: Record<string, string>) => {
    onDisk = { ...values };
    const loading = store.loadValues();
    await held.last('loadSettings').answer({ ...values });
    await loading;
  };
  const savedConfigs = () => held.of('saveConfig').map((c) => c.args[0] as Config);
  return { store, held, clock, load, savedConfigs, disk: () => onDisk };
}

describe('batching and order', () => {
  test('changes within 300 ms of each other go out as one save_settings', async () => {
    const { store, held, clock } = setUp();
    store.setValue('frame_rate', '60');
    clock.advance(100);
    store.setValue('gamma', '12');
    clock.advance(100);
    store.setValue('motion_blur', 'off');
    clock.advance(200);
    store.setValue('reflex', 'boost');
    clock.advance(299);
    await settle();
    expect(held.of('saveSettings')).toHaveLength(0);
    clock.advance(1);
    await settle();
    expect(held.of('saveSettings').map((c) => c.args)).toEqual([
      ['/data', { frame_rate: '60', gamma: '12', motion_blur: 'off', reflex: 'boost' }],
    ]);
    expect(store.values).toEqual({ frame_rate: '60', gamma: '12', motion_blur: 'off', reflex: 'boost' });
  });

  test('a settings save waits for the one before it, and only the last answer replaces the values', async () => {
    const { store, held, clock } = setUp();
    store.setValue('frame_rate', '60');
    clock.advance(300);
    await settle();
    store.setValue('gamma', '12');
    clock.advance(300);
    await settle();
    expect(held.of('saveSettings')).toHaveLength(1);
    expect(store.saving).toBe(true);
    await held.of('saveSettings')[0].answer({ frame_rate: '60' });
    expect(held.of('saveSettings').map((c) => c.args[1])).toEqual([{ frame_rate: '60' }, { gamma: '12' }]);
    // the second change is still shown while its save is on the way
    expect(store.values).toEqual({ frame_rate: '60', gamma: '12' });
    await held.of('saveSettings')[1].answer({ frame_rate: '60', gamma: '12', taa: '0' });
    expect(store.values).toEqual({ frame_rate: '60', gamma: '12', taa: '0' });
    expect(store.saving).toBe(false);
  });

  test('configuration saves go one at a time, each with the configuration as it was changed', async () => {
    const { store, held } = setUp({ heldConfig: true });
    store.setLaunch('hdr', 'on');
    store.setLaunch('skipIntro', true);
    await settle();
    expect(held.of('saveConfig')).toHaveLength(1);
    await held.of('saveConfig')[0].refuse('disk full');
    expect(store.error).toBe('disk full');
    expect(held.of('saveConfig')).toHaveLength(2);
    await held.of('saveConfig')[1].answer();
    const [first, second] = held.of('saveConfig').map((c) => (c.args[0] as Config).launch);
    expect([first.hdr, first.skipIntro, second.hdr, second.skipIntro]).toEqual(['on', false, 'on', true]);
    expect(store.error).toBeNull();
  });

  test('a load that answers while a save is on its way is dropped', async () => {
    const { store, held, clock } = setUp();
    const loading = store.loadValues();
    store.setValue('gamma', '12');
    clock.advance(300);
    await settle();
    await held.last('loadSettings').answer({ gamma: '3' });
    await loading;
    expect(store.values).toEqual({ gamma: '12' });
  });

  test('a value the back end refuses shows what is on disk again', async () => {
    const { store, held, clock } = setUp();
    store.setValue('gamma', '99');
    clock.advance(300);
    await settle();
    await held.last('saveSettings').refuse('Invalid value for gamma');
    expect(store.error).toBe('Invalid value for gamma');
    await held.last('loadSettings').answer({ gamma: '3' });
    expect(store.values).toEqual({ gamma: '3' });
  });
});

describe('presets and switches', () => {
  test('PS5 Pro then Series S puts back only the values the player has not changed since', async () => {
    const { store, load, disk, savedConfigs } = setUp({ heldSettings: false });
    await load({ frame_rate: '60', upscaler: 'off' });
    store.setGraphicsPreset('ps5-pro', AMD);
    expect(store.values).toEqual({
      frame_rate: 'unlimited', upscaler: 'fsr', upscaler_mode: 'quality', frame_generation: '2x', frame_generator: 'fsr',
      picture_preset: 'ps5-pro',
    });
    expect(store.config.launch.console).toBe('series-x');
    expect(store.config.ps5ProReplaced).toEqual({
      before: { upscaler: 'off', upscaler_mode: 'default', frame_generation: 'default', frame_generator: 'default', frame_rate: '60' },
      wrote: { upscaler: 'fsr', upscaler_mode: 'quality', frame_generation: '2x', frame_generator: 'fsr', frame_rate: 'unlimited' },
    });
    store.setValue('frame_generation', '3x');
    store.setGraphicsPreset('series-s', AMD);
    await store.flush();
    expect(disk()).toEqual({ frame_rate: '60', upscaler: 'off', frame_generation: '3x' });
    expect(store.config.launch.console).toBe('series-s');
    expect(savedConfigs().at(-1)!.ps5ProReplaced).toBeNull();
  });

  test('the unlocker switch sends its setting changes at once and returns to off when they fail', async () => {
    const { store, held, load, savedConfigs } = setUp();
    const loading = load({ frame_generation: 'off' });
    await loading;
    store.setMfgUnlocker(true, RTX_3070);
    await settle();
    expect(held.last('saveSettings').args[1]).toEqual({ frame_generator: 'dlss', frame_generation: '2x' });
    expect(store.config.launch.useMfgUnlocker).toBe(true);
    await held.last('saveSettings').refuse('settings.ini is locked');
    expect(store.config.launch.useMfgUnlocker).toBe(false);
    expect(savedConfigs().at(-1)!.launch.useMfgUnlocker).toBe(false);
    expect(held.of('loadSettings')).toHaveLength(2);
  });

  test('switching the unlocker off while only the F1 menu has it on removes that option too', async () => {
    const { store, held, clock, load } = setUp();
    await load({ 'menu_style.mfg_unlocker': '1', frame_generation: '2x', frame_generator: 'dlss' });
    store.setMfgUnlocker(false, RTX_3070);
    clock.advance(300);
    await settle();
    expect(held.last('saveSettings').args[1]).toEqual({ frame_generation: 'off', 'menu_style.mfg_unlocker': 'default' });
  });

  test('a saved unlocker switch stays on', async () => {
    const { store, held, load } = setUp();
    await load({});
    store.setMfgUnlocker(true, RTX_3070);
    await settle();
    await held.last('saveSettings').answer({ frame_generator: 'dlss', frame_generation: '2x' });
    expect(store.config.launch.useMfgUnlocker).toBe(true);
    expect(store.values).toEqual({ frame_generator: 'dlss', frame_generation: '2x' });
  });
});

describe('folders', () => {
  test('a new data folder gets the pending changes written into the old one first, then its own values', async () => {
    const { store, held } = setUp();
    store.setValue('gamma', '12');
    const changing = store.setPath('dataDir', '/new');
    await settle();
    expect(held.last('saveSettings').args).toEqual(['/data', { gamma: '12' }]);
    expect(held.of('loadSettings')).toHaveLength(0);
    await held.last('saveSettings').answer({ gamma: '12' });
    await held.last('loadSettings').answer({ frame_rate: '30' });
    expect(await changing).toBeNull();
    expect(held.last('loadSettings').args).toEqual(['/new']);
    expect(store.config.paths.dataDir).toBe('/new');
    expect(store.values).toEqual({ frame_rate: '30' });
  });

  test('without a data folder a change is dropped with a sentence, and nothing is loaded', async () => {
    const { store, held, clock } = setUp({ dataDir: '' });
    store.setValue('gamma', '12');
    clock.advance(300);
    await settle();
    expect(held.of('saveSettings')).toHaveLength(0);
    expect(store.values).toEqual({});
    expect(store.error).toBe(t('settings.error.no_data_dir'));
    await store.loadValues();
    expect(held.of('loadSettings')).toHaveLength(0);
  });

  test('a refused path keeps the stored one and its refusal until a later path is accepted', async () => {
    const { store, held } = setUp();
    held.auto.set('checkPath', (_key, path) => {
      if (path === '/nowhere') throw new Error('Select the folder containing game_scarlett_master.exe');
      return null;
    });
    expect(await store.setPath('gameDir', '/nowhere')).toBe('Select the folder containing game_scarlett_master.exe');
    expect(store.config.paths.gameDir).toBe('');
    expect(Object.keys(store.pathErrors)).toEqual(['gameDir']);
    expect(await store.setPath('gameDir', '/games/zerath')).toBeNull();
    expect(store.pathErrors).toEqual({});
    expect(store.config.paths.gameDir).toBe('/games/zerath');
  });
});

describe('flush before a start', () => {
  test('answers the text of a failed settings save it sent, so the start can refuse', async () => {
    const { store, held } = setUp();
    store.setValue('gamma', '99');
    const flushing = store.flush();
    await settle();
    await held.last('saveSettings').refuse('Invalid value for gamma');
    await held.last('loadSettings').answer({});
    expect(await flushing).toBe('Invalid value for gamma');
    // nothing pending any more: the next start goes on with what is on disk
    expect(await store.flush()).toBeNull();
  });

  test('waits for a save already on its way and answers its failure too', async () => {
    const { store, held, clock } = setUp();
    store.setValue('gamma', '99');
    clock.advance(300);
    await settle();
    const flushing = store.flush();
    await held.last('saveSettings').refuse('Invalid value for gamma');
    expect(await flushing).toBe('Invalid value for gamma');
  });

  test('a failed configuration save does not hold a start back', async () => {
    const { store, held } = setUp({ heldSettings: false, heldConfig: true });
    store.setLaunch('hdr', 'on');
    store.setValue('gamma', '12');
    const flushing = store.flush();
    await settle();
    await held.last('saveConfig').refuse('disk full');
    expect(await flushing).toBeNull();
    expect(store.error).toBe('disk full');
  });

  test('without a data folder the dropped change refuses the start', async () => {
    const { store } = setUp({ dataDir: '' });
    store.setValue('gamma', '12');
    expect(await store.flush()).toBe(t('settings.error.no_data_dir'));
  });
});

test('resetting the Advanced tab empties the launch options and resets the engine settings, not the folders', async () => {
  installStorage();
  const { store, load, disk } = setUp({ heldSettings: false });
  (store.definitions as unknown[]).push(
    { key: 'taa', advanced: false, launchOnly: false },
    { key: 'tree_quality', advanced: true, launchOnly: false },
    { key: 'exposure', advanced: false, launchOnly: false },
  );
  await load({ taa: '0', tree_quality: 'low', exposure: '+0.25', gamma: '12' });
  store.setLaunch('advanced', 'TAVERIN_LOG=1');
  store.setLaunch('subrenderWorkers', 6);
  store.config.paths.shaderReplace = '/repl';
  await store.resetTab('advanced');
  expect(disk()).toEqual({ gamma: '12' });
  expect([store.config.launch.advanced, store.config.launch.subrenderWorkers, store.config.paths.shaderReplace])
    .toEqual(['', 8, '/repl']);
});
