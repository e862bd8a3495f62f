import { expect, test } from 'vitest';
import { ValueStore } from '../../src/stores/value.svelte';
import { launchCacheDir, parseLaunchOptions } from '../../src/settings/launchOptions';
import { takeFirstVisit } from '../../src/frame/firstVisit';
import { cubicBezier, durationMs, easingOf } from '../../src/frame/pageChange';
import { installStorage } from './fakes';

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

test('a value store applies only its latest request, and a set outranks a pending refresh', async () => {
  const answers = [deferred<number>(), deferred<number>(), deferred<number>()];
  let asked = 0;
  const store = new ValueStore(() => answers[asked++].promise);
  const first = store.refresh();
  const second = store.refresh();
  answers[1].resolve(2);
  answers[0].resolve(1);
  await Promise.all([first, second]);
  expect(store.current).toBe(2);
  const third = store.refresh();
  store.set(7);
  answers[2].resolve(3);
  await third;
  expect(store.current).toBe(7);
});

test('a failed refresh keeps the old value and reports nothing', async () => {
  let fail = false;
  const store = new ValueStore(async () => {
    if (fail) throw new Error('gone');
    return 'hw';
  });
  await store.refresh();
  fail = true;
  await expect(store.refresh()).resolves.toBeUndefined();
  expect(store.current).toBe('hw');
});

test.each([
  ['TAVERIN_CACHE_DIR=D:\\cache', { TAVERIN_CACHE_DIR: 'D:\\cache' }, []],
  [' TAVERIN_A = 1 ;TAVERIN_B="two words"\r\nTAVERIN_A=3', { TAVERIN_A: '3', TAVERIN_B: 'two words' }, []],
  ["TAVERIN_Q='x'", { TAVERIN_Q: 'x' }, []],
  ['taverin_lower=1;TAVERIN_=1;NOEQUALS;TAVERIN_X=a"b', {}, ['taverin_lower=1', 'TAVERIN_=1', 'NOEQUALS', 'TAVERIN_X=a"b']],
  ['TAVERIN_E=;;', { TAVERIN_E: '' }, []],
  ['TAVERIN_N="', {}, ['TAVERIN_N="']],
])('launch options %j', (text, values, wrong) => {
  const parsed = parseLaunchOptions(text);
  expect(Object.fromEntries(parsed.values)).toEqual(values);
  expect(parsed.wrong).toEqual(wrong);
});

test('the cache folder launch option, empty when absent', () => {
  expect(launchCacheDir('TAVERIN_X=1;TAVERIN_CACHE_DIR= E:/c ')).toBe('E:/c');
  expect(launchCacheDir('TAVERIN_X=1')).toBe('');
});

test('the first visit is taken once; a refusing storage never takes it', () => {
  const storage = installStorage();
  expect(takeFirstVisit()).toBe(true);
  expect(takeFirstVisit()).toBe(false);
  expect(storage.getItem('velmo.setupSeen')).toBe('1');
  installStorage().setItem = () => { throw new Error('denied'); };
  expect(takeFirstVisit()).toBe(false);
});

test.each([
  ['480ms', 480], ['.48s', 480], ['2s', 2000], [' 90ms ', 90], ['480', null], ['', null], ['fast', null], [undefined, null],
])('the duration token %j is %s ms', (written, ms) => {
  expect(durationMs(written)).toBe(ms);
});

test('the easing tokens are read as the style sheet writes them', () => {
  const io = easingOf('cubic-bezier(.77, 0, .175, 1)')!;
  expect(io(0)).toBe(0);
  expect(io(1)).toBe(1);
  expect(easingOf('cubic-bezier(.42, 0, .58, 1)')!(0.5)).toBeCloseTo(0.5, 4);
  expect(io(0.2)).toBeLessThan(0.1);
  expect(cubicBezier(0.23, 1, 0.32, 1)(0.2)).toBeGreaterThan(0.6);
  expect(easingOf('ease-in')).toBeNull();
  expect(easingOf('cubic-bezier(1, 2)')).toBeNull();
});
