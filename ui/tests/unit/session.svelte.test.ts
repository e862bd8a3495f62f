import { flushSync } from 'svelte';
import { expect, test } from 'vitest';
import { SessionClock } from '../../src/stores/session.svelte';
import { FakeClock } from './fakes';

function setup() {
  const clock = new FakeClock();
  const state = $state({ playing: false, seen: true });
  const tickers: Array<() => void> = [];
  const session = new SessionClock({
    playing: () => state.playing,
    seen: () => state.seen,
    now: () => clock.now,
    every: (fn) => {
      tickers.push(fn);
      return () => tickers.splice(tickers.indexOf(fn), 1);
    },
  });
  flushSync();
  return { clock, state, session, tickers };
}

test('counts whole seconds of play while seen; peek keeps counting while unseen', () => {
  const { clock, state, session } = setup();
  expect(session.secs).toBeNull();
  state.playing = true;
  flushSync();
  clock.advance(725_400);
  expect(session.secs).toBe(725);
  state.seen = false;
  expect(session.secs).toBeNull();
  expect(session.peek()).toBe(725);
  state.playing = false;
  flushSync();
  expect(session.peek()).toBeNull();
});

test('the ticker runs only while a reader on screen is subscribed', () => {
  const { clock, state, session, tickers } = setup();
  state.playing = true;
  flushSync();
  const seen: Array<number | null> = [];
  const stop = $effect.root(() => {
    $effect(() => {
      seen.push(session.secs);
    });
  });
  flushSync();
  expect(tickers).toHaveLength(1);
  clock.advance(1000);
  tickers[0]();
  flushSync();
  expect(seen).toEqual([0, 1]);
  stop();
  flushSync();
  expect(tickers).toHaveLength(0);
  session.destroy();
});
