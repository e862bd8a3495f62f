import { describe, expect, test } from 'vitest';
import { END_MARGIN, MAX_BACKOFF, STILL_AFTER, WATCH_MS, keepLooping, type LoopVideo } from '../../src/frame/loop';

// A video whose clock the test moves; `stuckAtEnd` plays WebKitGTK's loop that, resumed near its
// end, stands at the end with `paused` false instead of wrapping round.
class FakeVideo implements LoopVideo {
  currentTime = 0;
  duration = 8.5;
  paused = true;
  seeking = false;
  loads = 0;
  error: { code: number } | null = null;
  stuckAtEnd = false;
  frozen = false;
  plays = 0;
  play() {
    this.plays += 1;
    this.paused = false;
    return Promise.resolve();
  }
  pause() {
    this.paused = true;
  }
  load() {
    this.loads += 1;
    this.currentTime = 0;
    this.paused = true;
  }
  listeners = new Set<() => void>();
  addEventListener(_type: 'timeupdate', listener: () => void) {
    this.listeners.add(listener);
  }
  removeEventListener(_type: 'timeupdate', listener: () => void) {
    this.listeners.delete(listener);
  }
  advance(seconds: number) {
    if (this.paused || this.frozen) return;
    const t = this.currentTime + seconds;
    if (t < this.duration) this.currentTime = t;
    else this.currentTime = this.stuckAtEnd ? this.duration : t % this.duration;
  }
}

// Timers the test runs by hand, each after the video has played for its delay.
function manualTimers(video: FakeVideo) {
  let pending: { fn: () => void; ms: number } | null = null;
  return {
    timers: {
      set: (fn: () => void, ms: number) => (pending = { fn, ms }),
      clear: () => (pending = null),
    },
    tick(times = 1) {
      for (let i = 0; i < times && pending; i += 1) {
        const { fn, ms } = pending;
        pending = null;
        video.advance(ms / 1000);
        fn();
      }
    },
    get pending() {
      return pending;
    },
  };
}

function start(video: FakeVideo, from: number) {
  const states: boolean[] = [];
  const clock = manualTimers(video);
  const stop = keepLooping(video, from, (yes) => states.push(yes), clock.timers);
  return { clock, states, stop };
}

describe('the play loop', () => {
  test.each([
    ['goes on from where it was paused', 3.2, 3.2],
    ['starts over when it was paused within its last moments', 8.5 - END_MARGIN / 2, 0],
    ['starts over when it was paused at its very end', 8.5, 0],
  ])('%s', (_name, from, expected) => {
    const video = new FakeVideo();
    video.stuckAtEnd = true;
    const { clock } = start(video, from);
    clock.tick();
    expect(video.currentTime).toBe(expected);
    expect(video.paused).toBe(false);
  });

  test('a loop standing at its end while it should play is started again from the beginning', () => {
    const video = new FakeVideo();
    video.stuckAtEnd = true;
    const { clock, states } = start(video, 7);
    clock.tick(4); // 7, 7.7, 8.4, then standing at 8.5
    expect(video.currentTime).toBe(0);
    expect(video.paused).toBe(false);
    clock.tick(2);
    expect(video.currentTime).toBeCloseTo((2 * WATCH_MS) / 1000);
    expect(states).not.toContain(true);
  });

  test('a loop whose time stands still is started again less and less often, then loaded afresh under its still picture', () => {
    const video = new FakeVideo();
    video.frozen = true;
    const { clock, states } = start(video, 1);
    const waits: number[] = [];
    for (let i = 0; i < STILL_AFTER; i += 1) {
      clock.tick();
      waits.push(clock.pending!.ms);
    }
    expect(waits).toEqual([1, 1, 2, 4].map((n) => n * WATCH_MS));
    expect(states).not.toContain(true);
    expect(video.loads).toBe(0);
    clock.tick();
    expect(states.at(-1)).toBe(true);
    expect(video.loads).toBe(1);
    expect(video.paused).toBe(false);
    clock.tick(3);
    expect(clock.pending!.ms).toBe(MAX_BACKOFF * WATCH_MS);
    // Moving again, it is seen at its first time update, not at the next look.
    video.frozen = false;
    video.currentTime += 0.25;
    for (const l of video.listeners) l();
    expect(states.at(-1)).toBe(false);
    expect(clock.pending!.ms).toBe(WATCH_MS);
  });

  test('a seek still under way is left to finish', () => {
    const video = new FakeVideo();
    video.frozen = true;
    const { clock } = start(video, 8.4);
    clock.tick();
    video.seeking = true;
    const plays = video.plays;
    clock.tick(2);
    expect(video.plays).toBe(plays);
    expect(video.paused).toBe(false);
  });

  test('a loop with an error shows the still picture and is no longer looked at', () => {
    const video = new FakeVideo();
    const { clock, states } = start(video, 0);
    clock.tick();
    video.error = { code: 4 };
    clock.tick();
    expect(states.at(-1)).toBe(true);
    expect(clock.pending).toBeNull();
  });

  test('once stopped it is no longer looked at', () => {
    const video = new FakeVideo();
    const { clock, stop } = start(video, 0);
    clock.tick(2);
    stop();
    expect(clock.pending).toBeNull();
    expect(video.listeners.size).toBe(0);
  });
});
