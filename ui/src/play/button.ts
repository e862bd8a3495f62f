// The PLAY button's labels, modes and outline, as functions of the screen.
import type { Screen } from '../stores/contracts';

const LABEL_KEYS: Record<Screen, string> = {
  'first-run': 'play.button.first_run',
  'update-ready': 'play.button.update_ready',
  ready: 'play.button.ready',
  'first-start': 'play.button.first_start',
  'new-driver': 'play.button.new_driver',
  'may-compile': 'play.button.may_compile',
  failed: 'play.button.failed',
  'compiling-shaders': 'play.button.compiling_shaders',
  'compiling-pipelines': 'play.button.compiling_pipelines',
  starting: 'play.button.starting',
  playing: 'play.button.playing',
  stopping: 'play.button.stopping',
};

export const buttonLabelKey = (screen: Screen): string => LABEL_KEYS[screen];

export interface ButtonMode {
  compiling: boolean;
  stops: boolean;
  idle: boolean;
  disabled: boolean;
  busy: boolean;
}

export function buttonMode(screen: Screen, disabled: boolean): ButtonMode {
  const compiling = screen === 'compiling-shaders' || screen === 'compiling-pipelines';
  const stops = compiling || screen === 'starting' || screen === 'playing';
  return {
    compiling,
    stops,
    idle: !stops && screen !== 'stopping',
    disabled: disabled || screen === 'first-run' || screen === 'stopping',
    busy: compiling || screen === 'starting',
  };
}

export interface ButtonText {
  progress: number;
  label: string;
  // what the hidden sizer holds, so the button keeps the width of its widest label
  sizer: string;
}

export function buttonText(screen: Screen, progress: number | null,
  t: (key: string, values?: Record<string, unknown>) => string): ButtonText {
  const { compiling } = buttonMode(screen, false);
  const known = compiling && progress !== null && Number.isFinite(progress);
  const p = known ? Math.min(1, Math.max(0, progress!)) : 0;
  const key = buttonLabelKey(screen);
  const label = compiling && !known ? t('ui.play.compiling') : t(key, { pct: Math.round(p * 100) });
  return { progress: p, label, sizer: known ? t(key, { pct: 100 }) : label };
}

// A click that would stop counts only 500 ms after the click that started: a double click on
// PLAY does not become PLAY then STOP.
export const STOP_GUARD_MS = 500;

export class ClickGuard {
  #lastPlay = -Infinity;
  #now: () => number;
  constructor(now: () => number = () => performance.now()) {
    this.#now = now;
  }

  click(stops: boolean, onplay: () => void, onstop: () => void): void {
    const now = this.#now();
    if (stops) {
      if (now - this.#lastPlay >= STOP_GUARD_MS) onstop();
      return;
    }
    this.#lastPlay = now;
    onplay();
  }
}

export const BOX_W = 320;
export const BOX_H = 76;
export const CHAMFER = 16;

const round2 = (n: number) => Math.round(n * 100) / 100;

export const chamferAt = (inset: number): number => round2(CHAMFER - inset * (2 - Math.SQRT2));

// The outline's corners at an inset: top-left and bottom-right cut by the chamfer.
export function outlinePoints(inset: number): Array<[number, number]> {
  const c = chamferAt(inset);
  const t = inset;
  const pts: Array<[number, number]> = [
    [t + c, t], [BOX_W - t, t], [BOX_W - t, BOX_H - t - c], [BOX_W - t - c, BOX_H - t], [t, BOX_H - t], [t, t + c],
  ];
  return pts.map(([x, y]) => [round2(x), round2(y)]);
}

export const outlinePath = (inset: number): string =>
  `M${outlinePoints(inset).map(([x, y]) => `${x} ${y}`).join('L')}Z`;

export const outlinePolygon = (inset: number): string =>
  `polygon(${outlinePoints(inset).map(([x, y]) => `${round2((x / BOX_W) * 100)}% ${round2((y / BOX_H) * 100)}%`).join(', ')})`;

export function perimeter(inset: number): number {
  const pts = outlinePoints(inset);
  let sum = 0;
  for (let i = 0; i < pts.length; i++) {
    const [x1, y1] = pts[i];
    const [x2, y2] = pts[(i + 1) % pts.length];
    sum += Math.hypot(x2 - x1, y2 - y1);
  }
  return sum;
}

export const EDGE_INSET = 0.75;
export const GRADIENT_STOPS = [0, 0.18, 0.36, 0.55, 0.73, 0.9, 1];

// The running light: one band per edge of the outline, holding a track that the style sheet
// moves by one lap. A dash on every track shows only inside its own band, so the light turns
// the corners; the last edge carries a second dash a lap later, so it wraps. All of it only
// translates, which the compositor does without painting. The bands clip square at the corners
// (a mitred clip path over a moving layer is drawn out of place by WebKitGTK); under a dash
// 1.5 units thick the difference does not show.
export const RING_BAND = 14;
export const RING_DASH = 0.07;

export interface RingEdge {
  left: number;
  top: number;
  width: number;
  angle: number;
  before: number;
}

export interface Ring {
  lap: number;
  dash: number;
  edges: RingEdge[];
}

const r2 = (v: number) => Math.round(v * 100) / 100;

export function ringGeometry(width: number, height: number): Ring {
  const sx = width / BOX_W, sy = height / BOX_H;
  const pts = outlinePoints(EDGE_INSET).map(([x, y]) => [x * sx, y * sy] as const);
  let before = 0;
  const edges = pts.map(([x, y], i) => {
    const [qx, qy] = pts[(i + 1) % pts.length];
    const length = Math.hypot(qx - x, qy - y);
    const edge: RingEdge = {
      left: r2(x),
      top: r2(y - RING_BAND),
      width: r2(length),
      angle: r2((Math.atan2(qy - y, qx - x) * 180) / Math.PI),
      before: r2(before),
    };
    before += length;
    return edge;
  });
  return { lap: r2(before), dash: r2(before * RING_DASH), edges };
}
