// The page's "Saved" flash: rows call it after a change; outside the page it does nothing.
import { getContext, setContext } from 'svelte';

export type Touch = (now?: boolean) => void;

const TOUCH = 'settings.touch';

export const provideTouch = (touch: Touch): void => {
  setContext(TOUCH, touch);
};

export const useTouch = (): Touch => getContext<Touch | undefined>(TOUCH) ?? (() => {});
