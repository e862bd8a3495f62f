// Keeps the Play page's looping video playing while it should, whatever WebKitGTK does with it.

// What the backdrop needs of its video element.
export interface LoopVideo {
  currentTime: number;
  readonly duration: number;
  readonly paused: boolean;
  readonly seeking: boolean;
  readonly error: { code: number } | null;
  play(): Promise<void> | undefined | void;
  pause(): void;
  load(): void;
  addEventListener(type: 'timeupdate', listener: () => void): void;
  removeEventListener(type: 'timeupdate', listener: () => void): void;
}

// How often a loop that should play is looked at; a loop standing still is looked at less and
// less often, up to WATCH_MS * MAX_BACKOFF.
export const WATCH_MS = 700;
export const MAX_BACKOFF = 8;
// A loop resumed within this much of its end stands there in WebKitGTK: it starts over instead.
export const END_MARGIN = 0.5;
// Looks at a loop standing still before the still picture is shown over it.
export const STILL_AFTER = 4;

export function nearEnd(video: LoopVideo, t: number): boolean {
  return Number.isFinite(video.duration) && video.duration > 0 && t >= video.duration - END_MARGIN;
}

interface Timers {
  set(fn: () => void, ms: number): unknown;
  clear(id: unknown): void;
}

const realTimers: Timers = {
  set: (fn, ms) => setTimeout(fn, ms),
  clear: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
};

function play(video: LoopVideo) {
  const started = video.play();
  if (started && typeof started.catch === 'function') started.catch(() => {});
}

/**
 * Plays `video` from `from` and keeps it going until the returned function is called.
 * `stuck(true)` when it cannot play (an error, or its time standing still look after look),
 * so the page shows its still picture; `stuck(false)` once it moves again.
 */
export function keepLooping(
  video: LoopVideo,
  from: number,
  stuck: (yes: boolean) => void,
  timers: Timers = realTimers,
): () => void {
  let timer: unknown;
  let last = Number.NaN;
  let standing = 0;

  const watch = () => {
    const t = video.currentTime;
    if (video.error) {
      stuck(true);
      return;
    }
    // A looping video never rests at its very end while it plays.
    const atEnd = Number.isFinite(video.duration) && t >= video.duration - 0.01;
    if (!video.paused && t !== last && !atEnd) {
      standing = 0;
      stuck(false);
    } else {
      standing += 1;
      if (standing >= STILL_AFTER) stuck(true);
      // WebKitGTK holds a muted video it judged out of view paused after play(), and leaves a
      // loop resumed near its end standing at the end with `paused` false: start it again. A
      // seek still under way is left to finish: a loaded machine may take seconds over it.
      // A loop that stays stuck through that has its media loaded afresh, from the beginning.
      if (standing % STILL_AFTER === 0) {
        video.load();
        play(video);
      } else if (!video.seeking) {
        video.pause();
        if (nearEnd(video, t)) video.currentTime = 0;
        play(video);
      }
    }
    last = video.currentTime;
    // Each start again gets longer than the last to take hold, for the same reason.
    const backoff = Math.min(2 ** Math.max(standing - 1, 0), MAX_BACKOFF);
    timer = timers.set(watch, WATCH_MS * backoff);
  };

  // A loop that moves again is seen at once, not at the next look, which may be seconds away.
  const moving = () => {
    if (standing === 0 || video.paused || video.currentTime === last) return;
    standing = 0;
    stuck(false);
    last = video.currentTime;
    timers.clear(timer);
    timer = timers.set(watch, WATCH_MS);
  };
  video.addEventListener('timeupdate', moving);

  // Started once the page has been laid out: a video still out of view would be held.
  timer = timers.set(() => {
    const at = nearEnd(video, from) ? 0 : from;
    if (Math.abs(video.currentTime - at) > 0.05) video.currentTime = at;
    play(video);
    last = video.currentTime;
    timer = timers.set(watch, WATCH_MS);
  }, 0);

  return () => {
    timers.clear(timer);
    video.removeEventListener('timeupdate', moving);
  };
}
