// The rules that tie launch options and game settings together: pure functions over the values
// map ("default" stands for a key that is not set) and the launch options.
import type { LaunchOptions, Paths, SettingValues } from '../backend/types';
import { canRunDlss, isIntel, isNvidia, isRtx20or30, isRtx40or50, type Hw, type PackageRecord } from './hardware';
import { launchOptionValue } from './launchOptions';

export interface Change {
  key: string;
  value: string;
}

export const valueOrDefault = (values: SettingValues, key: string): string => values[key] ?? 'default';

export function choiceKey(key: string, choice: string): string {
  const normal = choice
    .replace(/^-/, 'minus_')
    .replace(/^\+/, 'plus_')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '');
  return `setting.${key}.choice.${normal}`;
}

export interface ChoiceCap {
  offered: readonly string[];
  top: string;
  variable: string;
}

export const CHOICE_CAPS: Record<string, ChoiceCap> = {
  rt_local_shadows: { offered: ['low'], top: 'default', variable: 'TAVERIN_RT_LOCAL_SHADOWS_ABOVE_RETAIL' },
  global_illumination_quality: { offered: ['low', 'medium', 'high'], top: 'high', variable: 'TAVERIN_RT_GI_ULTRA' },
};

export function activeCap(key: string, launchText: string | null | undefined): ChoiceCap | null {
  const cap = CHOICE_CAPS[key];
  if (!cap) return null;
  return launchOptionValue(launchText, cap.variable) === '1' ? null : cap;
}

export const capAllows = (cap: ChoiceCap | null, value: string): boolean =>
  cap === null || value === 'default' || cap.offered.includes(value);

export const cappedValue = (cap: ChoiceCap | null, value: string): string => (capAllows(cap, value) ? value : cap!.top);

export interface ValueContext {
  values: SettingValues;
  launchText: string | null | undefined;
}

// What shows and counts for a game setting: the stored value under its cap.
export const settingValue = (key: string, ctx: ValueContext): string =>
  cappedValue(activeCap(key, ctx.launchText), valueOrDefault(ctx.values, key));

export const isNeuralOn = (values: SettingValues): boolean => valueOrDefault(values, 'neural_rendering') === 'on';

const frameGenOn = (values: SettingValues): boolean => {
  const fg = valueOrDefault(values, 'frame_generation');
  return fg !== 'default' && fg !== 'off';
};

export const neuralWithFrameGen = (values: SettingValues): boolean => isNeuralOn(values) && frameGenOn(values);

export const xefgLimited = (values: SettingValues, hw: Hw): boolean =>
  valueOrDefault(values, 'frame_generator') === 'xefg' && !isIntel(hw);

export function aboveTwoX(value: string): boolean {
  const m = /^(\d+)x$/i.exec(value);
  return m !== null && Number(m[1]) > 2;
}

// Read on the values before the change; the caller sets the row's own value first.
export function companionChanges(key: string, value: string, values: SettingValues, hw: Hw): Change[] {
  if (key === 'frame_generator' && value === 'xefg' && !isIntel(hw)
    && aboveTwoX(valueOrDefault(values, 'frame_generation'))) {
    return [{ key: 'frame_generation', value: '2x' }];
  }
  return [];
}

export function streamlineHint(values: SettingValues, hw: Hw, packages: readonly PackageRecord[]): boolean {
  const gen = valueOrDefault(values, 'frame_generator');
  return isRtx40or50(hw) && frameGenOn(values) && (gen === 'default' || gen === 'dlss')
    && packages.some((p) => p.id === 'streamline' && p.status === 'Missing');
}

// The Streamline package when this build cannot fetch it, so no hint sends the player to a
// download that could only fail.
export function streamlineUnavailable(packages: readonly PackageRecord[]): boolean {
  return packages.some((p) => p.id === 'streamline' && p.status === 'Missing' && !!p.unavailable);
}

// Launch options the game's F1 menu can set too; the launcher's own value wins unless it is
// at its default.
export const MENU_OPTION_KEYS: Partial<Record<keyof LaunchOptions, string>> = {
  displayMode: 'display_mode',
  streamBudget: 'stream_budget',
  cardBudget: 'card_budget',
  useMfgUnlocker: 'mfg_unlocker',
};

export const MENU_PREFIX = 'menu_style.';
const MENU_MFG = `${MENU_PREFIX}mfg_unlocker`;

export function menuValue(key: string, launch: LaunchOptions, defaultLaunch: LaunchOptions,
  values: SettingValues): string | null {
  const option = MENU_OPTION_KEYS[key as keyof LaunchOptions];
  if (!option) return null;
  const k = key as keyof LaunchOptions;
  if (launch[k] !== defaultLaunch[k]) return null;
  return values[`${MENU_PREFIX}${option}`] ?? null;
}

export const mfgEffective = (launch: LaunchOptions, values: SettingValues): boolean =>
  launch.useMfgUnlocker === true || values[MENU_MFG] === '1';

export interface MfgToggle {
  useMfgUnlocker: boolean;
  settings: Change[];
}

export function mfgToggleChanges(on: boolean, values: SettingValues, hw: Hw): MfgToggle {
  const fg = valueOrDefault(values, 'frame_generation');
  const gen = valueOrDefault(values, 'frame_generator');
  const settings: Change[] = [];
  if (on) {
    if (gen !== 'dlss') settings.push({ key: 'frame_generator', value: 'dlss' });
    if (fg === 'default' || fg === 'off') settings.push({ key: 'frame_generation', value: '2x' });
  } else if (fg !== 'default' && fg !== 'off' && (gen === 'dlss' || (gen === 'default' && isNvidia(hw)))) {
    settings.push({ key: 'frame_generation', value: 'off' });
  }
  return { useMfgUnlocker: on, settings };
}

export const mfgMenuReset = (on: boolean, values: SettingValues): Change | null =>
  !on && MENU_MFG in values ? { key: MENU_MFG, value: 'default' } : null;

export const MFG_DEFAULT_KEY = 'mfgDefaultApplied';

// Applied at most once per browser profile, on the first start that knows the card.
export function mfgDefault(hw: Hw, current: boolean): boolean | null {
  if (!hw?.gpu) return null;
  try {
    if (globalThis.localStorage.getItem(MFG_DEFAULT_KEY) === '1') return null;
    globalThis.localStorage.setItem(MFG_DEFAULT_KEY, '1');
  } catch {
    return null;
  }
  const want = isRtx20or30(hw);
  return want !== current ? want : null;
}

export type GraphicsPreset = 'series-s' | 'series-x' | 'ps5-pro';

export function effectivePreset(launch: LaunchOptions, values: SettingValues): GraphicsPreset {
  if (launch.console === 'series-x' && valueOrDefault(values, 'picture_preset') === 'ps5-pro') return 'ps5-pro';
  return launch.console as GraphicsPreset;
}

// What the PS5 Pro preset writes, in writing order; `dlssPreset` is the launch option.
export function ps5ProPreset(hw: Hw): Array<[string, string]> {
  const dlss = canRunDlss(hw);
  const entries: Array<[string, string]> = [
    ['upscaler', dlss ? 'dlss' : 'fsr'],
    ['upscaler_mode', 'quality'],
    ['frame_generation', '2x'],
    ['frame_generator', isRtx40or50(hw) ? 'dlss' : 'fsr'],
    ['frame_rate', 'unlimited'],
  ];
  if (dlss) entries.push(['dlssPreset', 'K'], ['reflex', 'boost']);
  return entries;
}

export const THEMES = ['sunset', 'ember', 'ocean', 'mono'] as const;
export type ThemeId = (typeof THEMES)[number];

export const THEME_PRESETS: Record<ThemeId, string> = { sunset: 'velmo', ember: 'ember', ocean: 'obsidian', mono: 'zinc' };

export function themeFor(preset: string | null | undefined): ThemeId {
  switch (preset) {
    case 'ember': return 'ember';
    case 'obsidian': return 'ocean';
    case 'zinc':
    case 'chalk': return 'mono';
    default: return 'sunset';
  }
}

export const SAVED_PATHS = ['gameDir', 'taverinExe', 'dataDir', 'cacheDir'] as const;
export type SavedPath = (typeof SAVED_PATHS)[number];

export function pathProblems(paths: Paths, errors: Record<string, string>): SavedPath[] {
  const out: SavedPath[] = [];
  for (const key of ['gameDir', 'taverinExe'] as const) {
    if (paths[key].trim() === '' || key in errors) out.push(key);
  }
  for (const key of ['dataDir', 'cacheDir'] as const) {
    if (key in errors) out.push(key);
  }
  return out;
}

// The set-up test of the Play page and the screen: a saved path is missing or refused.
export const needsSetup = (paths: Paths, savedPathErrors: Record<string, string>): boolean =>
  pathProblems(paths, savedPathErrors).length > 0;
