// What the Play page says: headline, failure notice, next-start summary and the bold values
// of the under-line, as functions of the run and the settings.
import type { RunState, Screen } from '../stores/contracts';
import { crashKey, crashReason } from '../stores/runState';
import { asSentence } from '../i18n/format';

export type Phase = 'unknown' | 'wait' | 'enter' | 'none';

type T = (key: string, values?: Record<string, unknown>) => string;

const HEADLINES: Record<Screen, string> = {
  ready: 'play.headline.ready',
  'update-ready': 'play.headline.ready',
  failed: 'play.headline.ready',
  'may-compile': 'play.headline.ready',
  'first-start': 'play.headline.not_ready',
  'new-driver': 'play.headline.not_ready',
  'compiling-shaders': 'play.headline.not_ready',
  'compiling-pipelines': 'play.headline.not_ready',
  starting: 'play.headline.starting',
  stopping: 'play.headline.stopping',
  playing: 'play.headline.playing',
  'first-run': 'play.headline.welcome',
};

export const headlineKey = (screen: Screen): string => HEADLINES[screen];

export const IDLE_SCREENS: ReadonlySet<Screen> = new Set<Screen>(
  ['ready', 'update-ready', 'failed', 'first-start', 'new-driver', 'may-compile']);

// The parenthesised "(Not)" fades as the compile goes on: 1 → 0.4 over all steps.
export function notOpacity(step: { index: number; fraction: number } | null, steps: number): number {
  if (!step || steps <= 0) return 1;
  return 1 - (0.6 * (step.index + step.fraction)) / steps;
}

const MARK = '\u0001';

// A text with one value in bold: the placeholder is filled with a mark and the text split
// there, so the value is never read as markup.
export function boldParts(t: T, key: string, name: string, bold: string, values: Record<string, unknown> = {}):
  { before: string; bold: string; after: string } {
  const text = t(key, { ...values, [name]: MARK });
  const at = text.indexOf(MARK);
  if (at < 0) return { before: text, bold: '', after: '' };
  return { before: text.slice(0, at), bold, after: text.slice(at + 1) };
}

export type Failed = Extract<RunState, { kind: 'failed' }>;

const PATH_FRAGMENT = 'is not set. Choose it in Settings → Game & Paths';

export const needsPath = (run: Failed): boolean => run.refused === true && run.message.includes(PATH_FRAGMENT);

export interface FailureTexts {
  t: T;
  tn: (key: string, count: number, values?: Record<string, unknown>) => string;
  tBackend: (english: string) => string;
  has: (key: string) => boolean;
}

export function failureTitle(run: Failed, { t }: Pick<FailureTexts, 't'>): string {
  if (run.refused) return t(run.processKind === 'shaders' ? 'play.notice.compile_refused' : 'play.notice.start_refused');
  return t('play.notice.crashed');
}

export function failureBody(run: Failed, reachedPlaying: boolean, { t, tn, tBackend, has }: FailureTexts): string {
  if (run.refused && run.message.trim() === '') return t('play.notice.start_refused_unknown');
  const parts: string[] = [];
  const reason = crashReason(run.reason);
  if (reason === 'other' && run.message !== '') parts.push(tBackend(run.message));
  else {
    const key = crashKey(run.processKind, reason);
    parts.push(has(key) ? t(key) : run.message);
  }
  if (!run.refused && reachedPlaying && run.playedSecs !== null && run.playedSecs >= 60) {
    parts.push(tn('play.notice.after_minutes', Math.floor(run.playedSecs / 60)));
  }
  if (run.mods && run.mods.length > 0) parts.push(t('play.notice.mods_loaded', { mods: run.mods.join(', ') }));
  // A sentence of the back end's that ends without a stop gets one before the next sentence.
  const shown = parts.filter((p) => p !== '');
  return shown.map((p, i) => (i < shown.length - 1 ? asSentence(p) : p)).join(' ');
}

const PRESET_NAMES: Record<string, string> = { 'series-s': 'Series S', 'series-x': 'Series X', 'ps5-pro': 'PS5 Pro' };
export const presetName = (preset: string): string => PRESET_NAMES[preset] ?? preset;

const SIZE = /^\s*(\d+)\s*[x×]\s*(\d+)\s*$/i;

export function resolutionSummary(value: string, auto: string): string {
  const size = SIZE.exec(value);
  if (size) return `${size[2]}p`;
  const plain = value.trim().toLowerCase();
  if (plain === '' || plain === 'default' || plain === 'auto') return auto;
  return value;
}

export const capitalised = (value: string): string => (value ? value[0].toUpperCase() + value.slice(1) : value);

export const UPSCALER_FALLBACKS: Record<string, string> = { dlss: 'DLSS', fsr: 'FSR', dittosr: 'DittoSR' };

// `label(key, value, fallback)` gives a setting's choice label: its text, else the fallback.
export type ChoiceLabel = (key: string, value: string, fallback: string) => string;

export interface SummaryInput {
  preset: string;
  resolution: string;
  upscaler: string;
  mode: string;
  frameGeneration: string | undefined;
}

export function nextStartSummary(input: SummaryInput, auto: string, label: ChoiceLabel): string {
  const parts = [presetName(input.preset), resolutionSummary(input.resolution, auto)];
  if (input.upscaler === 'off') parts.push(label('upscaler_mode', 'native', 'Native'));
  else {
    const up = input.upscaler === 'default' ? auto
      : label('upscaler', input.upscaler, UPSCALER_FALLBACKS[input.upscaler] ?? capitalised(input.upscaler));
    const mode = input.mode === 'default' ? auto : label('upscaler_mode', input.mode, capitalised(input.mode));
    parts.push(up === auto && mode === auto ? auto : `${up} ${mode}`);
  }
  const fg = input.frameGeneration;
  if (fg !== undefined && fg !== 'default' && fg !== 'off') parts.push(`FG ${fg.replace(/x$/, '×')}`);
  return parts.join(' · ');
}
