// The intro's two moments: the interface comes in, then the intro ends. The answer cancels both.
export const INTRO_UI_IN_MS = 1350;
export const INTRO_END_MS = 2300;

export function startIntroTimers(callbacks: { onuiin: () => void; onend: () => void }): () => void {
  const uiin = setTimeout(callbacks.onuiin, INTRO_UI_IN_MS);
  const end = setTimeout(callbacks.onend, INTRO_END_MS);
  return () => {
    clearTimeout(uiin);
    clearTimeout(end);
  };
}
