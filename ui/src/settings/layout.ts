// The settings layout: four tabs of sections and rows, each row naming what it edits and with
// which control, and the rules that read a row's value, its default flag and its dimming.
import type { Config, LaunchOptions, Paths, SettingDefinition, SettingValues } from '../backend/types';
import { effectivePreset, settingValue, type ThemeId } from './rules';

export type TabId = 'graphics' | 'upscaling' | 'paths' | 'advanced';
export const TABS: readonly TabId[] = ['graphics', 'upscaling', 'paths', 'advanced'];

export type RowSource =
  | { kind: 'setting'; key: string }
  | { kind: 'launch'; key: keyof LaunchOptions }
  | { kind: 'path'; key: keyof Paths }
  | { kind: 'app'; key: 'language' | 'theme' | 'uiSize' }
  | { kind: 'action'; key: 'shortcuts' | 'nvProfile' | 'clearCache' };

export type Control = 'segmented' | 'select' | 'switch' | 'slider' | 'number' | 'text' | 'path' | 'themes' | 'button';

export interface RowOption {
  value: string;
  // text key; without one the value itself is shown
  label?: string;
}

export interface DimCondition {
  id: string;
  is: string | readonly string[];
}

export interface Row {
  id: string;
  source: RowSource;
  control: Control;
  label: string;
  hint?: string;
  off?: string;
  dimWhen?: readonly DimCondition[];
  range?: { min: number; max: number; step: number };
  options?: readonly RowOption[];
}

export interface Section {
  id: string;
  title: string;
  rows: readonly Row[];
}

type RowExtras = Partial<Pick<Row, 'dimWhen' | 'range'>>;

function settingRow(id: string, key: string, control: Control, extras: RowExtras = {}): Row {
  const row: Row = { id, source: { kind: 'setting', key }, control, label: `setting.${key}.label`, hint: `setting.${key}.hint`, ...extras };
  if (extras.dimWhen) row.off = `setting.${key}.off`;
  return row;
}

// A row of the launcher's own: its keys sit under settings.<tab>.<id>.
function ownRow(tab: TabId, id: string, source: RowSource, control: Control,
  more: { hint?: boolean; off?: boolean; options?: Array<string | [string, string | null]>; dimWhen?: DimCondition[] } = {}): Row {
  const base = `settings.${tab}.${id}`;
  const row: Row = { id, source, control, label: `${base}.label` };
  if (more.hint) row.hint = `${base}.hint`;
  if (more.off) row.off = `${base}.off`;
  if (more.dimWhen) row.dimWhen = more.dimWhen;
  if (more.options) {
    row.options = more.options.map((o) => {
      if (typeof o === 'string') return { value: o, label: `${base}.option.${o}` };
      const [value, label] = o;
      return label === null ? { value } : { value, label: `${base}.option.${label}` };
    });
  }
  return row;
}

const launch = (key: keyof LaunchOptions): RowSource => ({ kind: 'launch', key });
const path = (key: keyof Paths): RowSource => ({ kind: 'path', key });
const section = (tab: TabId, id: string, rows: Row[]): Section => ({ id, title: `settings.${tab}.section.${id}`, rows });
const bare = (values: string[]): Array<[string, null]> => values.map((v) => [v, null]);

export const SETTINGS_LAYOUT: Record<TabId, readonly Section[]> = {
  graphics: [
    section('graphics', 'display', [
      ownRow('graphics', 'console', launch('console'), 'segmented', {
        hint: true, options: [['series-s', 'series_s'], ['series-x', 'series_x'], ['ps5-pro', 'ps5_pro']],
      }),
      ownRow('graphics', 'displayMode', launch('displayMode'), 'segmented', { hint: true, options: ['default', 'borderless', 'windowed'] }),
      ownRow('graphics', 'hdr', launch('hdr'), 'segmented', { hint: true, options: ['off', 'on'] }),
      ownRow('graphics', 'resolution', launch('resolution'), 'select', {
        options: ['default', '3840x2160', '5120x1440', '3440x1440', '2560x1440', '1920x1080', '1664x936', '1280x720'],
      }),
      settingRow('frame_rate', 'frame_rate', 'segmented'),
    ]),
    section('graphics', 'image', [
      settingRow('texture_detail', 'texture_detail', 'segmented'),
      settingRow('gamma', 'gamma', 'slider', { range: { min: 0, max: 30, step: 1 } }),
    ]),
    section('graphics', 'post_processing', [
      settingRow('motion_blur', 'motion_blur', 'segmented'),
      settingRow('motion_blur_limit', 'motion_blur_limit', 'slider',
        { range: { min: 4, max: 32, step: 1 }, dimWhen: [{ id: 'motion_blur', is: 'off' }] }),
      settingRow('motion_blur_scale', 'motion_blur_scale', 'slider',
        { range: { min: 0.25, max: 2, step: 0.25 }, dimWhen: [{ id: 'motion_blur', is: 'off' }] }),
    ]),
  ],
  upscaling: [
    section('upscaling', 'upscaling', [
      settingRow('upscaler', 'upscaler', 'segmented'),
      settingRow('upscaler_mode', 'upscaler_mode', 'select', { dimWhen: [{ id: 'upscaler', is: 'off' }] }),
      settingRow('upscaler_sharpening', 'upscaler_sharpening', 'slider',
        { range: { min: 0, max: 1, step: 0.1 }, dimWhen: [{ id: 'upscaler', is: 'off' }] }),
      ownRow('upscaling', 'dlssPreset', launch('dlssPreset'), 'select', {
        off: true,
        dimWhen: [{ id: 'upscaler', is: ['off', 'fsr'] }],
        options: [['default', 'default'], ...bare(['M', 'L', 'K', 'J', 'E', 'D', 'C', 'B', 'A'])],
      }),
    ]),
    section('upscaling', 'frame_generation', [
      settingRow('frame_generation', 'frame_generation', 'segmented'),
      settingRow('frame_generator', 'frame_generator', 'segmented', { dimWhen: [{ id: 'frame_generation', is: ['default', 'off'] }] }),
      ownRow('upscaling', 'useMfgUnlocker', launch('useMfgUnlocker'), 'switch', { hint: true }),
      settingRow('reflex', 'reflex', 'segmented'),
    ]),
  ],
  paths: [
    section('paths', 'language', [
      ownRow('paths', 'language', { kind: 'app', key: 'language' }, 'select', {
        options: [['', 'auto'], 'en', 'fr', 'es', 'pt', 'de', 'ru'],
      }),
      ownRow('paths', 'skipIntro', launch('skipIntro'), 'switch'),
    ]),
    section('paths', 'in_game', [settingRow('trainer', 'trainer', 'segmented')]),
    section('paths', 'appearance', [
      ownRow('paths', 'uiSize', { kind: 'app', key: 'uiSize' }, 'segmented', { options: ['auto', '90', '100', '115', '130'] }),
      ownRow('paths', 'theme', { kind: 'app', key: 'theme' }, 'themes', { hint: true }),
    ]),
    section('paths', 'folders', [
      ownRow('paths', 'gameDir', path('gameDir'), 'path'),
      ownRow('paths', 'coreDir', path('taverinExe'), 'path', { hint: true }),
      ownRow('paths', 'dataDir', path('dataDir'), 'path'),
      ownRow('paths', 'cacheDir', path('cacheDir'), 'path'),
      ownRow('paths', 'shortcuts', { kind: 'action', key: 'shortcuts' }, 'button', { hint: true }),
    ]),
    section('paths', 'driver', [
      ownRow('paths', 'nvProfile', { kind: 'action', key: 'nvProfile' }, 'button', { hint: true }),
      ownRow('paths', 'clearCache', { kind: 'action', key: 'clearCache' }, 'button', { hint: true }),
    ]),
  ],
  advanced: [
    section('advanced', 'engine', [
      ownRow('advanced', 'workers', launch('subrenderWorkers'), 'select', { options: bare(['5', '6', '7', '8']) }),
      settingRow('taa', 'taa', 'segmented'),
      settingRow('sync_interval', 'sync_interval', 'segmented'),
      settingRow('renderScale', 'scaling_mode', 'select'),
      ownRow('advanced', 'textureSharpness', launch('textureSharpness'), 'segmented', {
        hint: true, options: [['default', 'default'], ['auto-soft', 'auto_soft'], ['auto', 'auto']],
      }),
      ownRow('advanced', 'streamBudget', launch('streamBudget'), 'number'),
      ownRow('advanced', 'vramBudget', launch('cardBudget'), 'number'),
      ownRow('advanced', 'dsCache', launch('dstorageCacheGb'), 'number'),
    ]),
    section('advanced', 'overrides', [
      ownRow('advanced', 'mfgDll', launch('mfgUnlocker'), 'path'),
      ownRow('advanced', 'replDir', path('shaderReplace'), 'path'),
    ]),
    section('advanced', 'launch_options', [ownRow('advanced', 'raw', launch('advanced'), 'text', { hint: true })]),
  ],
};

export const tabRows = (tab: TabId): Row[] => SETTINGS_LAYOUT[tab].flatMap((s) => s.rows);
export const ALL_ROWS: readonly Row[] = TABS.flatMap(tabRows);

export function findRow(id: string): Row | undefined {
  return ALL_ROWS.find((r) => r.id === id);
}

export const EXCLUDED_SETTINGS: readonly string[] = [
  'neural_rendering', 'neural_intensity', 'neural_tone', 'neural_structure', 'neural_skin', 'neural_style', 'picture_preset',
];

const LAYOUT_KEYS = new Set(ALL_ROWS.filter((r) => r.source.kind === 'setting' || r.source.kind === 'launch').map((r) => r.source.key as string));

// The settings the layout has no row for; the Advanced tab lists them after its own rows.
export const extraDefinitions = (definitions: readonly SettingDefinition[]): SettingDefinition[] =>
  definitions.filter((d) => !EXCLUDED_SETTINGS.includes(d.key) && !LAYOUT_KEYS.has(d.key));

export interface RowContext {
  config: Config;
  values: SettingValues;
  definitions: readonly SettingDefinition[];
  defaultLaunch: LaunchOptions;
  app: { language: string; theme: ThemeId; uiSize: number | 'auto' };
}

export type RowValueType = string | number | boolean;

export interface RowValue {
  value: RowValueType;
  isDefault: boolean;
}

export interface RowState extends RowValue {
  dimmed: boolean;
}

export function rowValue(row: Row, ctx: RowContext): RowValue {
  const { source } = row;
  switch (source.kind) {
    case 'setting': {
      const value = settingValue(source.key, { values: ctx.values, launchText: ctx.config.launch.advanced });
      return { value, isDefault: value === 'default' };
    }
    case 'launch': {
      const launchOptions = ctx.config.launch;
      if (source.key === 'console') {
        const value = effectivePreset(launchOptions, ctx.values);
        return { value, isDefault: value === ctx.defaultLaunch.console };
      }
      if (source.key === 'advanced') {
        const value = launchOptions.advanced ?? '';
        return { value, isDefault: value.trim() === '' };
      }
      const raw = launchOptions[source.key];
      return { value: raw ?? '', isDefault: raw === ctx.defaultLaunch[source.key] };
    }
    case 'app':
      if (source.key === 'language') return { value: ctx.app.language, isDefault: ctx.app.language === '' };
      if (source.key === 'theme') return { value: ctx.app.theme, isDefault: ctx.app.theme === 'sunset' };
      return ctx.app.uiSize === 'auto'
        ? { value: 'auto', isDefault: true }
        : { value: String(Math.round(ctx.app.uiSize * 100)), isDefault: false };
    case 'path':
      return { value: ctx.config.paths[source.key] ?? '', isDefault: true };
    case 'action':
      return { value: '', isDefault: true };
  }
}

export function isDimmed(row: Row, valueOf: (id: string) => string): boolean {
  if (!row.dimWhen) return false;
  return row.dimWhen.some((c) => {
    const value = valueOf(c.id);
    return typeof c.is === 'string' ? value === c.is : c.is.includes(value);
  });
}

function tabOf(row: Row): TabId {
  return TABS.find((tab) => tabRows(tab).includes(row)) ?? 'graphics';
}

export function rowState(row: Row, ctx: RowContext): RowState {
  const rows = tabRows(tabOf(row));
  const valueOf = (id: string) => {
    const other = rows.find((r) => r.id === id);
    return other ? String(rowValue(other, ctx).value) : '';
  };
  return { ...rowValue(row, ctx), dimmed: isDimmed(row, valueOf) };
}

export function countModified(tab: TabId, ctx: RowContext): number {
  let count = tabRows(tab).filter((r) => r.source.kind !== 'app' && !rowValue(r, ctx).isDefault).length;
  if (tab === 'advanced') {
    const launchText = ctx.config.launch.advanced;
    count += extraDefinitions(ctx.definitions)
      .filter((d) => !d.launchOnly && settingValue(d.key, { values: ctx.values, launchText }) !== 'default').length;
  }
  return count;
}
