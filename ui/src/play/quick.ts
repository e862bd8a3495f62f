// The quick-settings drawer's rows: seven rows of the settings layout, their values, options
// and labels, and what choosing an option changes.
import type { HardwareInfo, LaunchOptions, SettingDefinition, SettingValues } from '../backend/types';
import { cardName, isIntel, type Hw } from '../settings/hardware';
import { findRow, isDimmed, type Row } from '../settings/layout';
import { aboveTwoX, choiceKey, companionChanges, effectivePreset, valueOrDefault, type GraphicsPreset } from '../settings/rules';

export const DRAWER_IDS = ['console', 'resolution', 'upscaler', 'upscaler_mode', 'frame_generation', 'frame_generator', 'frame_rate'] as const;
export type DrawerId = (typeof DRAWER_IDS)[number];

export function drawerRows(find: (id: string) => Row | undefined = findRow): Row[] {
  return DRAWER_IDS.map((id) => {
    const row = find(id);
    if (!row) throw new Error(`quick settings: no layout row "${id}"`);
    return row;
  });
}

// Taken when the script loads: a layout without one of the seven rows stops it here.
export const DRAWER_ROWS: readonly Row[] = drawerRows();

export interface DrawerData {
  launch: LaunchOptions;
  values: SettingValues;
  definitions: readonly SettingDefinition[];
}

export function drawerValue(row: Row, data: DrawerData): string {
  const { source } = row;
  if (source.kind === 'launch') {
    if (source.key === 'console') return effectivePreset(data.launch, data.values);
    const v = data.launch[source.key];
    return v === null || v === undefined ? '' : String(v);
  }
  if (source.kind === 'setting') {
    const v = valueOrDefault(data.values, source.key);
    return source.key === 'frame_generation' && v === 'default' ? 'off' : v;
  }
  return '';
}

const FALLBACK_RESOLUTIONS = ['3840x2160', '5120x1440', '3440x1440', '2560x1440', '1920x1080', '1664x936', '1280x720'];

const FIXED_OPTIONS: Partial<Record<DrawerId, string[]>> = {
  console: ['series-s', 'series-x', 'ps5-pro'],
  upscaler: ['default', 'off', 'dlss', 'fsr'],
  upscaler_mode: ['default', 'native', 'ultra quality', 'quality', 'balanced', 'performance', 'ultra performance'],
  frame_generation: ['off', '2x', '3x', '4x'],
  frame_generator: ['default', 'dlss', 'fsr'],
  frame_rate: ['default', '30', '40', '60', 'unlimited'],
};

export function drawerOptions(id: DrawerId, current: string, definitions: readonly SettingDefinition[]): string[] {
  let list: string[];
  if (id === 'resolution') {
    const choices = definitions.find((d) => d.key === 'resolution')?.choices ?? [];
    list = ['default', ...(choices.length ? choices : FALLBACK_RESOLUTIONS)];
  } else {
    list = [...(FIXED_OPTIONS[id] ?? [])];
  }
  if (current !== '' && !list.includes(current)) list.push(current);
  return list;
}

const PRESET_LABELS: Record<string, string> = { 'series-s': 'Series S', 'series-x': 'Series X', 'ps5-pro': 'PS5 Pro' };
const NAMED: Record<string, string> = { dlss: 'DLSS', fsr: 'FSR', dittosr: 'DittoSR', mvfg: 'MVFG', ditto: 'DittoSR', xefg: 'XeFG' };
const SIZE = /^\s*(\d+)\s*x\s*(\d+)\s*$/i;

export type Lookup = (key: string, fallback: string) => string;

export function optionLabel(id: DrawerId, value: string, t: (key: string) => string, tId: Lookup): string {
  if (id === 'console') return PRESET_LABELS[value] ?? value;
  if (id === 'resolution') {
    if (value === 'default') return t('drawer.resolution.auto');
    const size = SIZE.exec(value);
    return size ? `${size[1]} × ${size[2]}` : value;
  }
  if (value === 'default') return t('play.summary.auto');
  const digits = /^(\d+)x$/i.exec(value);
  const fallback = NAMED[value] ?? (digits ? `${digits[1]}×` : value.charAt(0).toUpperCase() + value.slice(1));
  return tId(choiceKey(id, value), fallback);
}

export function drawerDimmed(row: Row, data: DrawerData): boolean {
  return isDimmed(row, (id) => {
    const other = DRAWER_ROWS.find((r) => r.id === id);
    return other ? drawerValue(other, data) : '';
  });
}

// XeFG on a card that is not Intel's runs at 2× at most.
export const frameGenDisabled = (value: string, values: SettingValues, hw: Hw): boolean =>
  valueOrDefault(values, 'frame_generator') === 'xefg' && !isIntel(hw) && aboveTwoX(value);

export function rtxSeries(hw: Hw): string | null {
  const m = /rtx\s*(20|30)\d0/i.exec(cardName(hw));
  return m ? m[1] : null;
}

export interface DrawerTarget {
  readonly config: { launch: LaunchOptions };
  readonly values: SettingValues;
  setGraphicsPreset(preset: GraphicsPreset, hw: HardwareInfo | null): void;
  setLaunch<K extends keyof LaunchOptions>(key: K, value: LaunchOptions[K]): void;
  setValue(key: string, value: string): void;
}

export function chooseOption(row: Row, value: string, settings: DrawerTarget, hw: HardwareInfo | null): void {
  const { source } = row;
  if (source.kind === 'launch' && source.key === 'console') {
    settings.setGraphicsPreset(value as GraphicsPreset, hw);
  } else if (source.kind === 'launch') {
    if (typeof settings.config.launch[source.key] === 'string') settings.setLaunch(source.key, value as never);
  } else if (source.kind === 'setting') {
    const companions = companionChanges(source.key, value, settings.values, hw);
    settings.setValue(source.key, value);
    for (const change of companions) settings.setValue(change.key, change.value);
  }
}
