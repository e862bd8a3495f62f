import { flushSync } from 'svelte';
import { describe, expect, test } from 'vitest';
import { MotionStore, type MotionEnvironment } from '../../src/stores/motion.svelte';
import { FakeClock, flushPromises } from './fakes';

// A motion environment whose window facts, events and answers the test controls.
function environment(clock: FakeClock) {
  const listeners = new Map<string, Set<() => void>>();
  const reducedHandlers = new Set<() => void>();
  const focusHandlers = new Set<(f: boolean) => void>();
  const resizeHandlers = new Set<() => void>();
  const facts = { visible: true, focused: true, minimized: false, reduced: false };
  const pendingMinimized: Array<(m: boolean) => void> = [];
  let answerMinimizedLater = false;
  const env: MotionEnvironment = {
    now: () => clock.now,
    setTimer: clock.setTimer,
    listen(_target, event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler as () => void);
      listeners.set(event, set);
      return () => set.delete(handler as () => void);
    },
    visible: () => facts.visible,
    focused: async () => facts.focused,
    onFocusChanged: async (h) => {
      focusHandlers.add(h);
      return () => focusHandlers.delete(h);
    },
    reducedMotion: () => ({
      get matches() { return facts.reduced; },
      onChange: (h) => {
        reducedHandlers.add(h);
        return () => reducedHandlers.delete(h);
      },
    }),
    minimized: () => answerMinimizedLater
      ? new Promise((resolve) => pendingMinimized.push(resolve))
      : Promise.resolve(facts.minimized),
    onResized: async (h) => {
      resizeHandlers.add(h);
      return () => resizeHandlers.delete(h);
    },
  };
  return {
    env,
    facts,
    input: (name = 'pointermove') => listeners.get(name)?.forEach((h) => h()),
    setVisible(v: boolean) {
      facts.visible = v;
      listeners.get('visibilitychange')?.forEach((h) => h());
    },
    focus(f: boolean) {
      facts.focused = f;
      focusHandlers.forEach((h) => h(f));
    },
    reduce(r: boolean) {
      facts.reduced = r;
      reducedHandlers.forEach((h) => h());
    },
    resize: () => resizeHandlers.forEach((h) => h()),
    holdMinimizedAnswers: () => { answerMinimizedLater = true; },
    pendingMinimized,
    listenerCount: () => [...listeners.values()].reduce((n, s) => n + s.size, 0) + reducedHandlers.size
      + focusHandlers.size + resizeHandlers.size,
  };
}

async function created(playing = () => false) {
  const clock = new FakeClock();
  const ctl = environment(clock);
  const motion = new MotionStore(ctl.env, playing);
  await flushPromises();
  flushSync();
  return { clock, ctl, motion };
}

describe('animation follows the player and the window', () => {
  test('two minutes without input stop it 1 ms after the limit; the next input starts it at once', async () => {
    const { clock, ctl, motion } = await created();
    clock.advance(120_000);
    expect(motion.animate).toBe(true);
    clock.advance(1);
    expect(motion.animate).toBe(false);
    ctl.input();
    expect(motion.animate).toBe(true);
    clock.advance(120_001);
    expect(motion.animate).toBe(false);
  });

  test('input within the limit keeps it going past the first timer', async () => {
    const { clock, ctl, motion } = await created();
    clock.advance(100_000);
    ctl.input('keydown');
    clock.advance(30_000);
    expect(motion.animate).toBe(true);
    clock.advance(90_001);
    expect(motion.animate).toBe(false);
  });

  test('losing focus: seen at once false, animation for 30 s more', async () => {
    const { clock, ctl, motion } = await created();
    ctl.focus(false);
    expect(motion.seen).toBe(false);
    clock.advance(30_000);
    expect(motion.animate).toBe(true);
    clock.advance(1);
    expect(motion.animate).toBe(false);
    ctl.focus(true);
    expect(motion.animate).toBe(true);
    expect(motion.seen).toBe(true);
  });

  test('a hidden document or a minimized window stops it and cancels the timers', async () => {
    const { clock, ctl, motion } = await created();
    ctl.setVisible(false);
    expect([motion.animate, motion.seen, clock.pending]).toEqual([false, false, 0]);
    ctl.setVisible(true);
    expect(motion.animate).toBe(true);
    ctl.facts.minimized = true;
    ctl.resize();
    await flushPromises();
    expect([motion.animate, motion.seen, clock.pending]).toEqual([false, false, 0]);
  });

  test('reduced motion stops it and the intro, whatever else holds', async () => {
    const { ctl, motion } = await created();
    expect(motion.intro).toBe(true);
    ctl.reduce(true);
    expect([motion.animate, motion.intro]).toEqual([false, false]);
    ctl.reduce(false);
    expect([motion.animate, motion.intro]).toEqual([true, true]);
  });

  test('a game that plays stops it, and it comes back when the game ends', async () => {
    let playing = $state(false);
    const { motion } = await created(() => playing);
    playing = true;
    flushSync();
    expect(motion.animate).toBe(false);
    playing = false;
    flushSync();
    expect(motion.animate).toBe(true);
  });
});

describe('answers that arrive late', () => {
  test('only the latest minimized question counts', async () => {
    const clock = new FakeClock();
    const ctl = environment(clock);
    ctl.holdMinimizedAnswers();
    const motion = new MotionStore(ctl.env, () => false);
    await flushPromises();
    ctl.resize();
    const [first, second] = ctl.pendingMinimized;
    second(false);
    first(true);
    await flushPromises();
    expect(motion.seen).toBe(true);
  });

  test('a focus answer asked before a focus change is dropped', async () => {
    const clock = new FakeClock();
    const ctl = environment(clock);
    let answer!: (f: boolean) => void;
    ctl.env.focused = () => new Promise((resolve) => { answer = resolve; });
    const motion = new MotionStore(ctl.env, () => false);
    await flushPromises();
    ctl.focus(false);
    answer(true);
    await flushPromises();
    expect(motion.seen).toBe(false);
  });

  test('destroy removes every listener, also subscriptions that complete afterwards', async () => {
    const clock = new FakeClock();
    const ctl = environment(clock);
    const motion = new MotionStore(ctl.env, () => false);
    motion.destroy();
    await flushPromises();
    expect(ctl.listenerCount()).toBe(0);
    expect(clock.pending).toBe(0);
  });
});
