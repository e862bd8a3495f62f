// One-shot timers behind a seam, so stores can be driven by a test clock.
export type Cancel = () => void;
export type SetTimer = (handler: () => void, ms: number) => Cancel;

export const realTimer: SetTimer = (handler, ms) => {
  const id = setTimeout(handler, ms);
  return () => clearTimeout(id);
};
