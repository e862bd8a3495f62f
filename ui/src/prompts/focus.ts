// A modal prompt takes the keyboard when it appears: its primary button gets the focus.
export function focusPrimary(card: HTMLElement): void {
  queueMicrotask(() => card.querySelector<HTMLElement>('.btn.primary')?.focus());
}
