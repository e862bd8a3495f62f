// Seconds of the current game session, ticking only while someone reads them on screen.
import { untrack } from 'svelte';
import { createSubscriber } from 'svelte/reactivity';

export interface SessionClockOptions {
  playing: () => boolean;
  seen: () => boolean;
  now?: () => number;
  every?: (handler: () => void, ms: number) => () => void;
}

const realEvery = (handler: () => void, ms: number) => {
  const id = setInterval(handler, ms);
  return () => clearInterval(id);
};

export class SessionClock {
  #start = $state<number | null>(null);
  #now: () => number;
  #seen: () => boolean;
  #subscribe: () => void;
  #stopWatch: () => void;
  #stopTicker: (() => void) | null = null;

  constructor({ playing, seen, now = Date.now, every = realEvery }: SessionClockOptions) {
    this.#now = now;
    this.#seen = seen;
    this.#subscribe = createSubscriber((update) => {
      const stop = every(update, 1000);
      this.#stopTicker = stop;
      return () => {
        stop();
        if (this.#stopTicker === stop) this.#stopTicker = null;
      };
    });
    let wasPlaying = false;
    this.#stopWatch = $effect.root(() => {
      $effect(() => {
        const isPlaying = playing();
        untrack(() => {
          if (isPlaying && !wasPlaying) this.#start = this.#now();
          else if (!isPlaying) this.#start = null;
          wasPlaying = isPlaying;
        });
      });
    });
  }

  get secs(): number | null {
    if (this.#start === null || !this.#seen()) return null;
    this.#subscribe();
    return Math.floor((this.#now() - this.#start) / 1000);
  }

  // The same count while the window is out of sight, without subscribing to the ticker.
  peek = (): number | null => {
    const start = this.#start;
    if (start === null) return null;
    return Math.floor((this.#now() - start) / 1000);
  };

  destroy = (): void => {
    this.#stopWatch();
    this.#stopTicker?.();
    this.#stopTicker = null;
  };
}
