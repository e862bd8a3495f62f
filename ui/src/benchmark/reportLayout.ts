// The report image's geometry, in layout units of a 1440 by 810 image: pure functions over
// numbers, so every figure can be checked without a canvas.
import type { BenchmarkSummary } from '../backend/types';

export const WIDTH = 1440;
export const HEIGHT = 810;
export const PIXEL_RATIO = 2;
export const MARGIN = 52;
export const RUN_COLOURS = ['#ff84ad', '#6394ff', '#ffc46b'];
export const EXTRA_COLOUR = '#fff7fa';

export const BAND_TOP = 136;
export const BAND_BOTTOM = 718;
export const CARD_GAP = 14;
export const CARD_WIDTH = 700;
export const TEXT_X = 78;
export const TEXT_WIDTH = 648;

export const PANEL_X = MARGIN + CARD_WIDTH + 40;
export const PANEL_WIDTH = WIDTH - MARGIN - PANEL_X;
export const PLOT = { left: 850, top: 184, base: 662, width: 514 } as const;

export const runColour = (i: number): string => RUN_COLOURS[i] ?? EXTRA_COLOUR;

export const cardHeight = (n: number): number =>
  (BAND_BOTTOM - BAND_TOP - CARD_GAP * (n - 1)) / Math.max(n, 1);

export const cardTop = (j: number, height: number): number => BAND_TOP + j * (height + CARD_GAP);

// Mean FPS and the two frame times as frame rates. A frame time of 0 (or anything not a
// positive number) has no frame rate: it is null, drawn as no bar and kept out of the scale.
export function chartValues(summary: BenchmarkSummary): Array<number | null> {
  const rate = (ms: number) => (Number.isFinite(ms) && ms > 0 ? 1000 / ms : null);
  const fps = Number.isFinite(summary.fps_mean) ? Math.max(0, summary.fps_mean) : null;
  return [fps, rate(summary.frametime_p95_ms), rate(summary.frametime_p99_ms)];
}

export interface Scale {
  step: number;
  top: number;
}

export function chartScale(values: ReadonlyArray<number | null>): Scale {
  const largest = Math.max(1, ...values.filter((v): v is number => v !== null));
  const step = largest > 200 ? 50 : largest > 80 ? 20 : 10;
  return { step, top: Math.ceil(largest / step) * step };
}

export const valueY = (value: number, top: number): number => PLOT.base - ((PLOT.base - PLOT.top) * value) / top;

export function gridLines(scale: Scale): Array<{ value: number; y: number }> {
  const lines: Array<{ value: number; y: number }> = [];
  for (let v = 0; v <= scale.top; v += scale.step) lines.push({ value: v, y: valueY(v, scale.top) });
  return lines;
}

export const GROUP_WIDTH = PLOT.width / 3;

export function barWidth(n: number): number {
  return Math.min(54, (GROUP_WIDTH - 36) / n);
}

// The left edge of bar i of n in group g.
export function barX(g: number, i: number, n: number): number {
  const w = barWidth(n);
  const start = PLOT.left + g * GROUP_WIDTH + (GROUP_WIDTH - w * n - 6 * (n - 1)) / 2;
  return start + i * (w + 6);
}

export const barHeight = (value: number, top: number): number => ((PLOT.base - PLOT.top) * value) / top;

export const SEPARATOR = '  ·  ';

// Joins the items into lines no wider than `width` where it can: an item too wide alone keeps
// a line of its own.
export function wrapItems(items: readonly string[], width: number, measure: (text: string) => number): string[] {
  const lines: string[] = [];
  let line = '';
  for (const item of items) {
    const joined = line === '' ? item : line + SEPARATOR + item;
    if (line !== '' && measure(joined) > width) {
      lines.push(line);
      line = item;
    } else {
      line = joined;
    }
  }
  if (line !== '') lines.push(line);
  return lines;
}

export interface FittedType {
  size: number;
  settings: string[];
  versions: string[];
}

// The largest type from 16 px down to 12 px at which a card's lines fit its height; when none
// does, the lines wrapped at 12 px are drawn at 11 px and the type shrinks no further.
export function fitType(
  settings: readonly string[],
  versions: readonly string[],
  height: number,
  measureAt: (size: number) => (text: string) => number,
): FittedType {
  let last: FittedType = { size: 11, settings: [...settings], versions: [...versions] };
  for (let s = 16; s > 11; s--) {
    const fitted = {
      size: s,
      settings: wrapItems(settings, TEXT_WIDTH, measureAt(s)),
      versions: wrapItems(versions, TEXT_WIDTH, measureAt(s - 1)),
    };
    if (100 + (fitted.settings.length + fitted.versions.length) * (s + 6) <= height - 8) return fitted;
    last = fitted;
  }
  return { ...last, size: 11 };
}

export function versionItems(velmo: string, nevrel: string, adapter: string | null): string[] {
  const items = [`Velmo ${velmo}`, `Nevrel ${nevrel}`];
  if (adapter) {
    const cut = adapter.indexOf(' (');
    items.push(cut >= 0 ? adapter.slice(0, cut) : adapter);
  }
  return items;
}
