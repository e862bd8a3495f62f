// Page changes drawn by the frame's own animations. Document view transitions are not used:
// WebKitGTK keeps the snapshots of every one it ran, so the web process grew with each change.
// While a change runs the root element carries `data-vt`; the style sheet times the scene, the
// shade and the Play logo glow by it, the page panel and the scene's still come and go through
// the transitions below, and the logo moves between its two places by its own animation.
import { tick } from 'svelte';
import type { TransitionConfig } from 'svelte/transition';

export const CHANGING = 'data-vt';

export function durationMs(value: string | null | undefined): number | null {
  const m = /^\s*(-?\d*\.?\d+)(ms|s)\s*$/.exec(value ?? '');
  if (!m) return null;
  const n = Number(m[1]);
  return m[2] === 's' ? n * 1000 : n;
}

// cubic-bezier(x1, y1, x2, y2) as a function of time, as the style sheet's easings are written.
export function cubicBezier(x1: number, y1: number, x2: number, y2: number): (t: number) => number {
  const at = (a: number, b: number, s: number) => 3 * a * s * (1 - s) ** 2 + 3 * b * s * s * (1 - s) + s ** 3;
  return (t) => {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    let lo = 0, hi = 1, s = t;
    for (let i = 0; i < 24; i++) {
      const x = at(x1, x2, s);
      if (Math.abs(x - t) < 1e-5) break;
      if (x < t) lo = s; else hi = s;
      s = (lo + hi) / 2;
    }
    return at(y1, y2, s);
  };
}

const EASE_IN = cubicBezier(0.42, 0, 1, 1);

export function easingOf(value: string | null | undefined): ((t: number) => number) | null {
  const m = /^\s*cubic-bezier\(([^)]*)\)\s*$/.exec(value ?? '');
  if (!m) return null;
  const n = m[1].split(',').map(Number);
  return n.length === 4 && n.every(Number.isFinite) ? cubicBezier(n[0], n[1], n[2], n[3]) : null;
}

function token(name: string): string {
  return getComputedStyle(document.documentElement).getPropertyValue(name);
}
const ms = (name: string, fallback: number) => durationMs(token(name)) ?? fallback;
const ease = (name: string) => easingOf(token(name)) ?? ((t: number) => t);

export const isChanging = (): boolean => document.documentElement.hasAttribute(CHANGING);

// The entering page takes no press until it has come in this far: a press that lands while it is
// still all but transparent is not meant for it.
export function enterAt(): number {
  return ms('--dur-page-in-delay', 240) + ms('--dur-page-in', 480) / 3;
}

// A transition outside a page change (the first page, motion off) is none.
const none: TransitionConfig = { duration: 0 };

export function pageIn(node: Element): TransitionConfig {
  if (!isChanging()) return none;
  const el = node as HTMLElement;
  el.style.pointerEvents = 'none';
  setTimeout(() => { el.style.pointerEvents = ''; }, enterAt());
  return {
    delay: ms('--dur-page-in-delay', 240),
    duration: ms('--dur-page-in', 480),
    easing: ease('--ease-out'),
    css: (t, u) => `opacity: ${t}; transform: translateY(${u * 12}px); filter: blur(${u * 4}px);`,
  };
}

export function pageOut(node: Element): TransitionConfig {
  if (!isChanging()) return none;
  (node as HTMLElement).inert = true;
  return {
    duration: ms('--dur-page-out', 180),
    easing: EASE_IN,
    css: (t, u) => `opacity: ${t}; transform: translateY(${-u * 6}px); filter: blur(${u * 3}px);`,
  };
}

// The scene's still: the old one dollies out, the new one dollies in over it.
export function dollyIn(_node: Element): TransitionConfig {
  if (!isChanging()) return none;
  return {
    delay: ms('--dur-dolly-in-delay', 90),
    duration: ms('--dur-dolly-in', 680),
    easing: ease('--ease-out'),
    css: (t, u) => `opacity: ${t}; scale: ${1 + u * 0.1}; filter: blur(${u * 14}px);`,
  };
}

export function dollyOut(_node: Element): TransitionConfig {
  if (!isChanging()) return none;
  return {
    duration: ms('--dur-dolly-out', 460),
    easing: ease('--ease-dolly-out'),
    css: (_t, u) => `scale: ${1 + u * 0.16}; filter: blur(${u * 12}px);`,
  };
}

// How long the last part of a change runs: the Play logo glow's fade, which starts latest.
const GLOW_IN_END_MS = 620 + 520;

function changeLength(): number {
  return Math.max(
    ms('--dur-morph', 760),
    ms('--dur-page-in-delay', 240) + ms('--dur-page-in', 480),
    ms('--dur-dolly-in-delay', 90) + ms('--dur-dolly-in', 680),
    GLOW_IN_END_MS,
  );
}

// Elements marked `data-morph` travel from their old place and size to the new ones.
function places(doc: Document): Map<HTMLElement, DOMRect> {
  const found = new Map<HTMLElement, DOMRect>();
  for (const el of doc.querySelectorAll<HTMLElement>('[data-morph]')) found.set(el, el.getBoundingClientRect());
  return found;
}

function morph(before: Map<HTMLElement, DOMRect>, duration: number, easing: string): Animation[] {
  const moving: Animation[] = [];
  for (const [el, from] of before) {
    if (!el.isConnected) continue;
    const to = el.getBoundingClientRect();
    if (to.width === 0 || to.height === 0) continue;
    const dx = from.left - to.left, dy = from.top - to.top;
    const sx = from.width / to.width, sy = from.height / to.height;
    if (Math.abs(dx) < 0.5 && Math.abs(dy) < 0.5 && Math.abs(sx - 1) < 1e-3 && Math.abs(sy - 1) < 1e-3) continue;
    // The frame's zoom scales the offsets the page reads, not the ones a transform moves by.
    const zoom = Number(getComputedStyle(el.closest('.win') ?? el).zoom) || 1;
    moving.push(el.animate(
      [
        { transformOrigin: '0 0', transform: `translate(${dx / zoom}px, ${dy / zoom}px) scale(${sx}, ${sy})` },
        { transformOrigin: '0 0', transform: 'none' },
      ],
      { duration, easing },
    ));
  }
  return moving;
}

let running: { end: () => void } | null = null;

// Runs `change` as a page change: at once when motion is off, otherwise with the animations
// above. A change that starts while another runs ends the older one first.
export async function changePage(change: () => void, animate: boolean, doc: Document = document): Promise<void> {
  running?.end();
  if (!animate) {
    change();
    return;
  }
  const root = doc.documentElement;
  const before = places(doc);
  root.setAttribute(CHANGING, '');
  change();
  await tick();
  const moving = morph(before, ms('--dur-morph', 760), token('--ease-io').trim() || 'ease-in-out');
  await new Promise<void>((resolve) => {
    const timer = setTimeout(() => self.end(), changeLength());
    const self = {
      end: () => {
        clearTimeout(timer);
        for (const a of moving) a.finish();
        if (running === self) running = null;
        root.removeAttribute(CHANGING);
        resolve();
      },
    };
    running = self;
  });
}
