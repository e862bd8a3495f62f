// Keyboard and geometry rules of the shared controls, kept apart from the components so they
// can be checked without a page.

export interface Choice {
  value: string;
  disabled?: boolean;
}

export interface SegmentedOption extends Choice {
  label: string;
  title?: string;
}

export interface SelectOption {
  value: string;
  label: string;
}

// The option a key moves to in a segmented control: arrows wrap around and skip disabled
// options, Home and End go to the first and last enabled one; null when the key does nothing.
export function segmentedTarget(options: readonly Choice[], from: number, key: string): number | null {
  const enabled = options.map((o, i) => (o.disabled ? -1 : i)).filter((i) => i >= 0);
  if (enabled.length === 0) return null;
  if (key === 'Home') return enabled[0];
  if (key === 'End') return enabled[enabled.length - 1];
  const step = key === 'ArrowRight' || key === 'ArrowDown' ? 1 : key === 'ArrowLeft' || key === 'ArrowUp' ? -1 : 0;
  if (step === 0) return null;
  const n = options.length;
  for (let k = 1; k <= n; k++) {
    const i = (((from + step * k) % n) + n) % n;
    if (!options[i].disabled) return i;
  }
  return null;
}

export interface MenuPlacement {
  above: boolean;
  left: number;
  // the list's top edge when below the button, its bottom edge (from the window's top) when above
  top: number | null;
  bottom: number | null;
  width: number;
  minWidth: number;
  maxWidth: number;
  maxHeight: number;
}

export interface Box {
  left: number;
  top: number;
  bottom: number;
  width: number;
}

const EDGE = 16;
const GAP = 4;
const MIN_HEIGHT = 140;
const MAX_HEIGHT = 260;

// Where a select's list goes, in window pixels divided by the frame's zoom. `button` is the
// button's drawn box, `natural` the list's own width (0 before it exists).
export function placeMenu(button: Box, natural: number, win: { width: number; height: number }, zoom = 1): MenuPlacement {
  const below = win.height - button.bottom - EDGE;
  const spaceAbove = button.top - EDGE;
  const above = below < MIN_HEIGHT && spaceAbove > below;
  const maxWidth = win.width - 2 * EDGE;
  const width = Math.min(Math.max(natural, button.width), maxWidth);
  const left = Math.max(EDGE, Math.min(button.left, win.width - EDGE - width));
  const room = above ? spaceAbove : below;
  const maxHeight = Math.max(MIN_HEIGHT, Math.min(MAX_HEIGHT, room));
  const z = zoom > 0 && Number.isFinite(zoom) ? zoom : 1;
  return {
    above,
    left: left / z,
    top: above ? null : (button.bottom + GAP) / z,
    bottom: above ? (win.height - (button.top - GAP)) / z : null,
    width: width / z,
    minWidth: button.width / z,
    maxWidth: maxWidth / z,
    maxHeight: maxHeight / z,
  };
}

const FOCUSABLE = 'a[href], button, input, select, textarea, [tabindex]';

function reachable(el: HTMLElement, panel: HTMLElement): boolean {
  if ((el as HTMLButtonElement).disabled) return false;
  if (el.getAttribute('tabindex') === '-1') return false;
  if (el instanceof HTMLInputElement && el.type === 'hidden') return false;
  for (let node: HTMLElement | null = el; node && node !== panel; node = node.parentElement) {
    if (node.hidden || node.inert || node.hasAttribute('inert')) return false;
    const style = getComputedStyle(node);
    if (style.display === 'none') return false;
  }
  const style = getComputedStyle(el);
  if (style.visibility === 'hidden' || style.visibility === 'collapse') return false;
  return el.getClientRects().length > 0;
}

export function focusables(panel: HTMLElement): HTMLElement[] {
  return [...panel.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => reachable(el, panel));
}

// The element Tab or Shift+Tab must move to inside a modal panel, or null to let the browser
// move the focus.
export function trapTarget(panel: HTMLElement, active: Element | null, shift: boolean): HTMLElement | null {
  const list = focusables(panel);
  if (list.length === 0) return panel;
  const first = list[0];
  const last = list[list.length - 1];
  const at = active instanceof HTMLElement ? active : null;
  if (shift) {
    if (at === first || at === panel || !at || !panel.contains(at)
      || (at.compareDocumentPosition(first) & Node.DOCUMENT_POSITION_FOLLOWING)) return last;
    return null;
  }
  if (at === panel) return null;
  if (at === last || !at || !panel.contains(at)
    || (at.compareDocumentPosition(last) & Node.DOCUMENT_POSITION_PRECEDING)) return first;
  return null;
}

// The key a press means, the same in every engine: WebKitGTK reports Shift+Tab (the keysym
// ISO_Left_Tab) as "Unidentified", so Tab and Escape are also known by their code and key code.
export function keyOf(e: KeyboardEvent): string {
  if (e.key === 'Tab' || e.code === 'Tab' || e.keyCode === 9) return 'Tab';
  if (e.key === 'Escape' || e.key === 'Esc' || e.code === 'Escape' || e.keyCode === 27) return 'Escape';
  return e.key;
}

export const isTab = (e: KeyboardEvent): boolean => keyOf(e) === 'Tab';
export const isEscape = (e: KeyboardEvent): boolean => keyOf(e) === 'Escape';
