// The Benchmark page's rules as pure functions over the history and the page's choices: which
// runs may be compared, the latest series' means, the comparison table and the texts of a run.
import type { BenchmarkSummary, BenchmarkVariant, HistoryRun, LaunchOptions, SettingValues } from '../backend/types';
import { LANGUAGE_LOCALES, i18n, numberFormat, t, tId } from '../i18n';
import { choiceKey, effectivePreset } from '../settings/rules';

export const MAX_CHOSEN = 3;
export const MAX_VARIANTS = 3;
export const REPEAT_CHOICES = [1, 3, 5] as const;
export const POLL_MS = 2500;

export type VariantField = keyof BenchmarkVariant;

export interface FieldSpec {
  field: VariantField;
  key: string;
  label: string;
  choices: readonly string[];
}

// The setting key of a field: camelCase written in snake_case.
export const settingKeyOf = (field: string): string => field.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);

const field = (name: VariantField, label: string, choices: readonly string[]): FieldSpec =>
  ({ field: name, key: settingKeyOf(name), label, choices });

export const VARIANT_FIELDS: readonly FieldSpec[] = [
  field('resolution', 'benchmark.resolution',
    ['1280x720', '1664x936', '1920x1080', '2560x1440', '3440x1440', '5120x1440', '3840x2160']),
  field('profile', 'benchmark.profile', ['series-s', 'series-x', 'ps5-pro']),
  field('upscaler', 'benchmark.upscaler', ['off', 'dlss', 'fsr']),
  field('upscalerMode', 'benchmark.mode',
    ['native', 'ultra quality', 'quality', 'balanced', 'performance', 'ultra performance']),
  field('textureDetail', 'benchmark.textures', ['default', 'full', '1 level down', '2 levels down']),
];

// The settings a run shows, in order; the report image takes the first six.
export const SETTINGS_ROWS: ReadonlyArray<readonly [string, string]> = [
  ['resolution', 'benchmark.resolution'],
  ['profile', 'benchmark.profile'],
  ['upscaler', 'benchmark.upscaler'],
  ['upscaler_mode', 'benchmark.mode'],
  ['texture_detail', 'benchmark.textures'],
  ['frame_rate', 'benchmark.cap'],
  ['reflex', 'benchmark.reflex'],
  ['dlss_preset', 'benchmark.dlssPreset'],
  ['hdr', 'benchmark.hdr'],
];
export const REPORT_ROWS = SETTINGS_ROWS.slice(0, 6);

export const newVariant = (): BenchmarkVariant =>
  ({ resolution: 'current', profile: 'current', upscaler: 'current', upscalerMode: 'current', textureDetail: 'current' });

export function trackLabel(id: string): string {
  if (id === 'nevrel-reference') return 'Nevrel Reference';
  return id.split('-').map((part) => part.charAt(0).toUpperCase() + part.slice(1)).join(' ');
}

const STATUSES = ['running', 'complete', 'failed', 'contaminated', 'cancelled', 'interrupted'];

export const statusText = (status: string): string =>
  t(`benchmark.${STATUSES.includes(status) ? status : 'interrupted'}`);

const PROFILES: Record<string, string> = { 'series-s': 'Series S', 'series-x': 'Series X', 'ps5-pro': 'PS5 Pro' };

export function valueLabel(key: string, value: string): string {
  if (key === 'profile') return PROFILES[value] ?? value;
  const fallback = value === 'default' ? t('benchmark.defaultValue') : value.charAt(0).toUpperCase() + value.slice(1);
  return tId(choiceKey(key, value), fallback);
}

export const configLabel = (variant: number): string =>
  (variant === 0 ? t('benchmark.current') : t('benchmark.variant', { index: variant }));

// At most two fraction digits in the language's own way; an infinite change is written as the
// locale writes infinity.
export const formatFigure = (value: number): string => numberFormat({ maximumFractionDigits: 2 }).format(value);

export const formatStarted = (started: number): string =>
  new Intl.DateTimeFormat(LANGUAGE_LOCALES[i18n.lang], { dateStyle: 'short', timeStyle: 'short' })
    .format(new Date(started * 1000));

// The game settings as they stand, with the graphics preset and the resolution of the launch options.
export function currentValues(values: SettingValues, launch: LaunchOptions): SettingValues {
  return { ...values, profile: effectivePreset(launch, values), resolution: launch.resolution };
}

// What a field of a variant stands for: its own value, or the current one for "current".
export function fieldValue(spec: FieldSpec, variant: BenchmarkVariant | null, current: SettingValues): string {
  const own = variant?.[spec.field] ?? 'current';
  return own !== 'current' ? own : (current[spec.key] ?? 'default');
}

// The summary of a variant, or of the baseline for null: each value after what it is.
export function summaryText(variant: BenchmarkVariant | null, current: SettingValues): string {
  const upscaler = fieldValue(VARIANT_FIELDS[2], variant, current);
  return VARIANT_FIELDS
    .filter((spec) => !(spec.field === 'upscalerMode' && upscaler === 'off'))
    .map((spec) => t('benchmark.summary.pair', { label: t(spec.label), value: valueLabel(spec.key, fieldValue(spec, variant, current)) }))
    .join(' · ');
}

export const isComparable = (run: HistoryRun): boolean =>
  run.status === 'complete' && !run.warmup && !!run.trackHash && run.summary !== null;

// The chosen ids that are still in the history, in the order chosen; the first is the reference.
export function chosenRuns(runs: readonly HistoryRun[], ids: readonly string[]): HistoryRun[] {
  const byId = new Map(runs.map((r) => [r.id, r]));
  return ids.flatMap((id) => byId.get(id) ?? []);
}

export interface PickState {
  chosen: boolean;
  allowed: boolean;
  // the text key of why the run cannot be chosen
  reason: string | null;
}

// A run that has vanished from the history still takes one of the three places.
export function pickState(run: HistoryRun, ids: readonly string[], reference: HistoryRun | undefined): PickState {
  if (ids.includes(run.id)) return { chosen: true, allowed: true, reason: null };
  if (!isComparable(run)) return { chosen: false, allowed: false, reason: 'benchmark.notComparable' };
  if (ids.length >= MAX_CHOSEN) return { chosen: false, allowed: false, reason: 'benchmark.selectionFull' };
  if (reference && reference.trackHash !== run.trackHash) {
    return { chosen: false, allowed: false, reason: 'benchmark.otherTrack' };
  }
  return { chosen: false, allowed: true, reason: null };
}

export function togglePick(ids: readonly string[], run: HistoryRun, reference: HistoryRun | undefined): string[] {
  if (ids.includes(run.id)) return ids.filter((id) => id !== run.id);
  return pickState(run, ids, reference).allowed ? [...ids, run.id] : [...ids];
}

// Two or three chosen runs that can be drawn side by side, or null.
export function reportSet(chosen: readonly HistoryRun[]): HistoryRun[] | null {
  if (chosen.length < 2) return null;
  const hash = chosen[0].trackHash;
  return chosen.every((r) => isComparable(r) && r.trackHash === hash) ? [...chosen] : null;
}

export interface SeriesGroup {
  variant: number;
  count: number;
  mean: BenchmarkSummary;
}

// The means per configuration of the newest series, counted over its comparable runs.
export function latestSeries(runs: readonly HistoryRun[]): SeriesGroup[] {
  const batch = runs.find((r) => !r.warmup)?.batch;
  if (batch === undefined) return [];
  const groups = new Map<number, HistoryRun[]>();
  for (const run of runs) {
    if (run.batch !== batch || !isComparable(run)) continue;
    groups.set(run.variant, [...(groups.get(run.variant) ?? []), run]);
  }
  const mean = (list: HistoryRun[], pick: (s: BenchmarkSummary) => number) =>
    list.reduce((sum, r) => sum + pick(r.summary as BenchmarkSummary), 0) / list.length;
  return [...groups.entries()].sort(([a], [b]) => a - b).map(([variant, list]) => ({
    variant,
    count: list.length,
    mean: {
      fps_mean: mean(list, (s) => s.fps_mean),
      frametime_p95_ms: mean(list, (s) => s.frametime_p95_ms),
      frametime_p99_ms: mean(list, (s) => s.frametime_p99_ms),
    },
  }));
}

export const visibleRuns = (runs: readonly HistoryRun[], showWarmups: boolean): HistoryRun[] =>
  (showWarmups ? [...runs] : runs.filter((r) => !r.warmup));

// The change in mean FPS against the reference, in per cent; null for the reference itself
// or where either run has no summary.
export function fpsDelta(run: HistoryRun, reference: HistoryRun): number | null {
  if (run === reference || !run.summary || !reference.summary) return null;
  return (run.summary.fps_mean / reference.summary.fps_mean - 1) * 100;
}

export function contextDiffers(chosen: readonly HistoryRun[]): boolean {
  const [reference] = chosen;
  if (!reference) return false;
  return chosen.some((r) => !r.adapter || r.adapter !== reference.adapter || r.warmed !== reference.warmed
    || r.nevrel !== reference.nevrel);
}

// The settings rows on which some chosen run differs from the reference, a missing value included.
export function differingRows(chosen: readonly HistoryRun[]): Array<readonly [string, string]> {
  const [reference] = chosen;
  if (!reference) return [];
  return SETTINGS_ROWS.filter(([key]) => chosen.some((r) => r.settings[key] !== reference.settings[key]));
}

// "Label: value" for the report image, with the French space before the colon.
export function reportSettings(run: HistoryRun): string[] {
  const colon = i18n.lang === 'fr' ? ' : ' : ': ';
  return REPORT_ROWS.map(([key, label]) => `${t(label)}${colon}${valueLabel(key, run.settings[key] ?? 'default')}`);
}
