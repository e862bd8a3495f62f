import { describe, expect, test } from 'vitest';
import type { HardwareInfo, LaunchOptions, SettingValues } from '../../src/backend/types';
import { DEFAULT_LAUNCH } from '../../mock/defaults';
import { findRow } from '../../src/settings/layout';
import {
  chooseOption, DRAWER_ROWS, drawerDimmed, drawerOptions, drawerRows, drawerValue, frameGenDisabled, optionLabel,
  rtxSeries, type DrawerData, type DrawerId,
} from '../../src/play/quick';
import { createTexts } from '../../src/i18n/texts.svelte';
import { TEXTS } from '../../src/i18n/tables';

const { t, tId } = createTexts(TEXTS, {});
const NVIDIA: HardwareInfo = { gpu: 'NVIDIA GeForce RTX 4070', vendor: 4318, series: null, vramBytes: 12 * 2 ** 30, logicalCores: 8, os: 'Linux', driver: '1' };
const row = (id: DrawerId) => DRAWER_ROWS.find((r) => r.id === id)!;
const data = (values: SettingValues, launch: Partial<LaunchOptions> = {}): DrawerData =>
  ({ launch: { ...DEFAULT_LAUNCH, ...launch }, values, definitions: [] });

describe('drawer rows', () => {
  test('the seven rows come from the layout, and a missing one stops the script with its id', () => {
    expect(DRAWER_ROWS.map((r) => r.id)).toEqual(['console', 'resolution', 'upscaler', 'upscaler_mode', 'frame_generation', 'frame_generator', 'frame_rate']);
    expect(() => drawerRows((id) => (id === 'upscaler_mode' ? undefined : findRow(id))))
      .toThrow('quick settings: no layout row "upscaler_mode"');
  });

  test('with the upscaler off the mode row is dimmed; frame generation at its default shows Off and dims the generator', () => {
    const d = data({ upscaler: 'off' });
    expect(drawerDimmed(row('upscaler_mode'), d)).toBe(true);
    expect(drawerValue(row('frame_generation'), d)).toBe('off');
    expect(drawerDimmed(row('frame_generator'), d)).toBe(true);
    expect(drawerDimmed(row('frame_generator'), data({ frame_generation: '2x' }))).toBe(false);
    expect(drawerDimmed(row('upscaler_mode'), data({ upscaler: 'dlss' }))).toBe(false);
  });

  test('PS5 Pro counts as the preset of Series X with the ps5-pro picture', () => {
    expect(drawerValue(row('console'), data({ picture_preset: 'ps5-pro' }, { console: 'series-x' }))).toBe('ps5-pro');
    expect(drawerValue(row('console'), data({ picture_preset: 'ps5-pro' }, { console: 'series-s' }))).toBe('series-s');
  });

  test.each([
    ['resolution', '3000x2000', [], ['default', '3840x2160', '5120x1440', '3440x1440', '2560x1440', '1920x1080', '1664x936', '1280x720', '3000x2000']],
    ['resolution', '2560x1440', ['2560x1440', '1920x1080'], ['default', '2560x1440', '1920x1080']],
    ['upscaler', 'dittosr', [], ['default', 'off', 'dlss', 'fsr', 'dittosr']],
    ['frame_generation', 'off', [], ['off', '2x', '3x', '4x']],
  ] as const)('%s at %s offers its options and the current value last', (id, current, choices, expected) => {
    const definitions = choices.length ? [{ key: 'resolution', label: '', description: '', choices: [...choices], defaultDetail: null, advanced: false, launchOnly: true }] : [];
    expect(drawerOptions(id, current, definitions)).toEqual(expected);
  });

  test.each([
    ['resolution', 'default', 'Auto (desktop)'],
    ['resolution', '3000X2000', '3000 × 2000'],
    ['resolution', 'huge', 'huge'],
    ['console', 'ps5-pro', 'PS5 Pro'],
    ['upscaler', 'default', 'Auto'],
    ['upscaler', 'dittosr', 'DittoSR'],
    ['upscaler_mode', 'ultra quality', 'Ultra quality'],
    ['frame_generation', '4x', '4×'],
    ['frame_generation', '8x', '8×'],
    ['frame_generator', 'xefg', 'XeFG'],
    ['frame_rate', 'unlimited', 'Unlimited'],
    ['frame_rate', 'smooth', 'Smooth'],
  ] as const)('%s %s is labelled %s', (id, value, label) => {
    expect(optionLabel(id, value, t, tId)).toBe(label);
  });

  test('XeFG on an NVIDIA card disables 3× and 4×, and choosing it at 4× also sets 2×', () => {
    const values: SettingValues = { frame_generation: '4x', frame_generator: 'dlss' };
    const calls: string[] = [];
    const target = {
      config: { launch: { ...DEFAULT_LAUNCH } },
      values,
      setGraphicsPreset: (p: string) => calls.push(`preset ${p}`),
      setLaunch: (k: string, v: unknown) => calls.push(`launch ${k}=${v}`),
      setValue: (k: string, v: string) => calls.push(`${k}=${v}`),
    };
    chooseOption(row('frame_generator'), 'xefg', target, NVIDIA);
    expect(calls).toEqual(['frame_generator=xefg', 'frame_generation=2x']);
    const xefg = { frame_generator: 'xefg' };
    expect(['off', '2x', '3x', '4x'].map((v) => frameGenDisabled(v, xefg, NVIDIA))).toEqual([false, false, true, true]);
    expect(frameGenDisabled('4x', xefg, { ...NVIDIA, gpu: 'Intel Arc A770', vendor: 0x8086 })).toBe(false);
    chooseOption(row('resolution'), '1920x1080', target, NVIDIA);
    chooseOption(row('console'), 'ps5-pro', target, NVIDIA);
    expect(calls.slice(2)).toEqual(['launch resolution=1920x1080', 'preset ps5-pro']);
  });

  test.each([
    ['NVIDIA GeForce RTX 3080', null, '30'],
    ['NVIDIA GeForce RTX 2060 SUPER', null, '20'],
    ['NVIDIA GeForce RTX 4090', null, null],
    ['', 30, '30'],
  ] as const)('the unlocker card for %s (series %s) names RTX %s', (gpu, series, expected) => {
    expect(rtxSeries({ ...NVIDIA, gpu, series })).toBe(expected);
  });
});
