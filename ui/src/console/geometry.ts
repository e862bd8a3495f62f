// Fixed row heights let the log compute which rows to build instead of measuring them.
export const ROW_HEIGHT = 22;
export const LIST_PAD = 10;
export const OVERSCAN = 8;
export const BOTTOM_SLACK = 30;

export function contentHeight(count: number): number {
  return ROW_HEIGHT * count + 2 * LIST_PAD;
}

// The rows [start, end) to build for a scroll position and viewport height.
export function rowWindow(scrollTop: number, height: number, count: number): { start: number; end: number } {
  const top = Math.max(0, scrollTop - LIST_PAD);
  const start = Math.max(0, Math.floor(top / ROW_HEIGHT) - OVERSCAN);
  const end = Math.min(count, Math.ceil((top + height) / ROW_HEIGHT) + OVERSCAN);
  return { start: Math.min(start, end), end };
}

export function atBottom(scrollTop: number, height: number, count: number): boolean {
  return contentHeight(count) - scrollTop - height < BOTTOM_SLACK;
}
