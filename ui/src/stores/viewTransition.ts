// Page changes inside a document view transition. A press that lands while the old and new
// pages cross-fade is replayed on the control under the pointer once it is safe to do so.
import { tick } from 'svelte';

export const INTERACTIVE_SELECTOR =
  'button, [role="tab"], [role="button"], [role="switch"], [role="radio"], [role="checkbox"], a[href], input, label, select, textarea';

type Rects = Map<Element, DOMRect[]>;

export function durationMs(value: string | null | undefined): number | null {
  const m = /^\s*(-?\d*\.?\d+)(ms|s)\s*$/.exec(value ?? '');
  if (!m) return null;
  const n = Number(m[1]);
  return m[2] === 's' ? n * 1000 : n;
}

export interface ReplayInput {
  inMoved: boolean;
  sameBox: boolean;
  inEntering: boolean;
  elapsed: number;
  travel: number | null;
  enterAt: number | null;
}

export function shouldReplayClick({ inMoved, sameBox, inEntering, elapsed, travel, enterAt }: ReplayInput): boolean {
  if (inMoved && !sameBox && (travel === null || elapsed < travel)) return false;
  if (!inEntering) return true;
  return enterAt !== null && elapsed >= enterAt;
}

// Filled in place: a press that arrives before the transition's update has run arms the replay
// with these maps, and its click reads what was recorded in the meantime.
function record(doc: Document, rects: Rects): void {
  rects.clear();
  for (const box of doc.querySelectorAll('[data-vt-moves]')) {
    rects.set(box, [box.getBoundingClientRect()]);
    for (const control of box.querySelectorAll(INTERACTIVE_SELECTOR)) {
      rects.set(control, [control.getBoundingClientRect()]);
    }
  }
}

const moved = (a: DOMRect, b: DOMRect) =>
  Math.abs(a.left - b.left) > 1 || Math.abs(a.top - b.top) > 1 ||
  Math.abs(a.right - b.right) > 1 || Math.abs(a.bottom - b.bottom) > 1;

const contains = (r: DOMRect | undefined, x: number, y: number) =>
  !!r && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;

function replayClick(doc: Document, x: number, y: number, elapsed: number, before: Rects, after: Rects) {
  const root = doc.documentElement;
  const style = getComputedStyle(root);
  const travel = durationMs(style.getPropertyValue('--dur-morph'));
  const delay = durationMs(style.getPropertyValue('--dur-page-in-delay'));
  const pageIn = durationMs(style.getPropertyValue('--dur-page-in'));
  const enterAt = delay !== null && pageIn !== null ? delay + pageIn / 3 : null;

  const stopBoth = () => {
    doc.removeEventListener('click', onClick, true);
    doc.removeEventListener('pointerdown', onPress, true);
  };
  const onPress = () => stopBoth();
  const onClick = (e: MouseEvent) => {
    stopBoth();
    const target = e.target instanceof Element ? e.target : null;
    if (target?.closest(INTERACTIVE_SELECTOR)) return;
    const control = doc.elementFromPoint(x, y)?.closest(INTERACTIVE_SELECTOR) ?? null;
    if (!control) return;
    const underClick = doc.elementFromPoint(e.clientX, e.clientY)?.closest(INTERACTIVE_SELECTOR) ?? null;
    if (underClick !== control) return;
    const box = control.closest('[data-vt-moves]');
    const boxBefore = box ? before.get(box)?.[0] : undefined;
    const boxAfter = box ? after.get(box)?.[0] : undefined;
    const inMoved = !!box && (!boxBefore || !boxAfter || moved(boxBefore, boxAfter));
    const sameBox = contains(before.get(control)?.[0], x, y) && contains(after.get(control)?.[0], x, y);
    const inEntering = !!control.closest('[data-vt-enters]');
    if (!shouldReplayClick({ inMoved, sameBox, inEntering, elapsed, travel, enterAt })) return;
    e.stopPropagation();
    e.preventDefault();
    if (control instanceof HTMLElement) {
      if (control.matches('input, select, textarea')) control.focus();
      control.click();
    }
  };
  doc.addEventListener('click', onClick, true);
  doc.addEventListener('pointerdown', onPress, true);
}

interface ViewTransitionLike {
  ready: Promise<void>;
  finished: Promise<void>;
  skipTransition(): void;
}

export async function runViewTransition(change: () => void | Promise<void>, doc: Document = document): Promise<void> {
  const start = (doc as Document & { startViewTransition?: (cb: () => Promise<void>) => ViewTransitionLike })
    .startViewTransition;
  if (typeof start !== 'function') {
    await change();
    return;
  }
  const before: Rects = new Map();
  const after: Rects = new Map();
  const transition = start.call(doc, async () => {
    record(doc, before);
    await change();
    await tick();
    record(doc, after);
  });
  let readyAt: number | null = null;
  transition.ready.then(() => { readyAt = performance.now(); }, () => {});
  const onPress = (e: PointerEvent) => {
    const elapsed = readyAt === null ? 0 : performance.now() - readyAt;
    transition.skipTransition();
    replayClick(doc, e.clientX, e.clientY, elapsed, before, after);
  };
  doc.addEventListener('pointerdown', onPress, { capture: true, once: true });
  try {
    await transition.finished;
  } finally {
    doc.removeEventListener('pointerdown', onPress, { capture: true });
  }
}
