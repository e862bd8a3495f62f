// A modal card (prompt, drawer, dialog) holds the keyboard while it shows: everything else in the
// window is inert, Tab and Shift+Tab go round inside the card, Escape gives its "no" answer where
// it has one, and when it goes the focus returns to where it was, or to the page.
import { focusables, isEscape, isTab, trapTarget } from './keys';

export interface HoldOptions {
  // What Escape does; without it Escape is left to other handlers.
  escape?: () => void;
  // The element that takes the focus when the card shows; the card itself when none.
  initial?: (card: HTMLElement) => HTMLElement | null | undefined;
  // Elements that stay live for the pointer beside the card (the window's own buttons).
  spare?: string;
}

interface Hold {
  card: HTMLElement;
  options: HoldOptions;
}

// Only the card shown last answers keys: a dialog opened from a drawer is above it.
const holds: Hold[] = [];

function onKey(e: KeyboardEvent) {
  const top = holds[holds.length - 1];
  if (!top || e.defaultPrevented) return;
  if (isTab(e)) {
    const target = trapTarget(top.card, document.activeElement, e.shiftKey);
    if (!target) return;
    e.preventDefault();
    target.focus();
  } else if (isEscape(e) && top.options.escape) {
    e.preventDefault();
    top.options.escape();
  }
}

function quiet(el: Element, spare: string | undefined, changed: HTMLElement[]) {
  if (!(el instanceof HTMLElement) || el.inert || el.tagName === 'SCRIPT' || el.tagName === 'STYLE') return;
  if (spare && el.matches(spare)) return;
  if (spare && el.querySelector(spare)) {
    for (const child of el.children) quiet(child, spare, changed);
    return;
  }
  el.inert = true;
  changed.push(el);
}

// Makes inert every element beside the card's branch, up to the body, but the spared ones;
// answers those it changed.
function quietRest(card: HTMLElement, spare: string | undefined): HTMLElement[] {
  const changed: HTMLElement[] = [];
  for (let node: HTMLElement = card; node.parentElement && node !== document.body; node = node.parentElement) {
    for (const sibling of node.parentElement.children) {
      if (sibling !== node) quiet(sibling, spare, changed);
    }
  }
  return changed;
}

function canTake(el: Element | null): el is HTMLElement {
  return el instanceof HTMLElement && el.isConnected && el !== document.body && !el.closest('[inert]');
}

// Gives the keyboard to the page shown: its heading (a new page is announced by its name) or its
// first control (the page a prompt covered); the other when it has none.
export function focusPage(win: Element | null, first: 'heading' | 'control' = 'control'): boolean {
  const panel = win?.querySelector<HTMLElement>('.page');
  if (!panel || panel.closest('[inert]')) return false;
  // A page that is leaving stays a moment beside the new one, inert: its heading is not the one.
  const heading = () => [...panel.querySelectorAll<HTMLElement>('h1, h2')].find((h) => !h.closest('[inert]'));
  const control = () => focusables(panel)[0];
  const target = first === 'heading' ? (heading() ?? control()) : (control() ?? heading());
  if (!target) return false;
  if (target.tabIndex < 0 && !target.hasAttribute('tabindex')) target.setAttribute('tabindex', '-1');
  target.focus({ preventScroll: true });
  return document.activeElement === target;
}

// Holds the keyboard for `card` until the answer is called.
export function holdKeyboard(card: HTMLElement, options: HoldOptions = {}): () => void {
  const opener = document.activeElement;
  const hold: Hold = { card, options };
  let quieted: HTMLElement[] = [];
  if (holds.length === 0) window.addEventListener('keydown', onKey);
  holds.push(hold);
  // Once the card stands where it is shown: a card moved to the window's root moves after it
  // was made.
  queueMicrotask(() => {
    if (!holds.includes(hold)) return;
    quieted = quietRest(card, options.spare);
    const first = options.initial?.(card) ?? card;
    first.focus({ preventScroll: true });
  });
  const win = card.closest('.win');
  return () => {
    const at = holds.indexOf(hold);
    if (at < 0) return;
    holds.splice(at, 1);
    if (holds.length === 0) window.removeEventListener('keydown', onKey);
    for (const el of quieted) el.inert = false;
    const inside = card.contains(document.activeElement) || !canTake(document.activeElement);
    if (!inside) return;
    if (canTake(opener) && !card.contains(opener)) {
      opener.focus({ preventScroll: true });
      if (document.activeElement === opener) return;
    }
    focusPage(win);
  };
}

// The same as an attachment: `{@attach modal({ escape })}`.
export function modal(options: HoldOptions = {}) {
  return (card: HTMLElement) => holdKeyboard(card, options);
}

export const primaryButton = (card: HTMLElement) => card.querySelector<HTMLElement>('.btn.primary');
