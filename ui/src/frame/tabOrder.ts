// Tab follows what the window shows, not the order of its markup: the tab strip, then the page
// shown, then the rest of the title bar, then the notices, and round again. Inside each part the
// markup's order holds.
import { focusables, isTab } from '../controls/keys';

const PARTS = ['.top .tabs-slot', '.page', '.top .right', '[data-testid="notice-host"]'];

function next(win: HTMLElement, e: KeyboardEvent): HTMLElement | null {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement)) return null;
  const parts = PARTS.map((css) => win.querySelector<HTMLElement>(css));
  const at = parts.findIndex((part) => part?.contains(active));
  if (at < 0) return null;
  const own = focusables(parts[at]!);
  const edge = e.shiftKey ? own[0] : own[own.length - 1];
  if (own.length > 0 && active !== edge && own.includes(active)) return null;
  // Past the last part the window starts again at the first, as a desktop window does.
  const step = e.shiftKey ? -1 : 1;
  for (let k = 1; k < parts.length; k++) {
    const part = parts[(at + step * k + parts.length) % parts.length];
    if (!part || part.closest('[inert]')) continue;
    const list = focusables(part);
    if (list.length > 0) return e.shiftKey ? list[list.length - 1] : list[0];
  }
  return null;
}

// Attached to the window element; traps of modal cards answer first.
export function tabOrder(win: HTMLElement) {
  const onKey = (e: KeyboardEvent) => {
    if (e.defaultPrevented || !isTab(e) || e.altKey || e.ctrlKey || e.metaKey) return;
    const target = next(win, e);
    if (!target) return;
    e.preventDefault();
    target.focus();
  };
  win.addEventListener('keydown', onKey);
  return () => win.removeEventListener('keydown', onKey);
}
