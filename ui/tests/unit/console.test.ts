import { describe, expect, test } from 'vitest';
import type { Kind, LogLine } from '../../src/backend/types';
import { CONSOLE_LIMIT, categoryOf, ConsoleStore } from '../../src/console/store.svelte';
import { atBottom, contentHeight, rowWindow } from '../../src/console/geometry';

const out = (text: string, source: LogLine['source'] = 'stdout'): LogLine => ({ source, text });
const batch = (n: number, from = 0) => Array.from({ length: n }, (_, i) => out(`line ${from + i}`));

describe('categories', () => {
  test.each([
    ['stdout', 'GPU hung: 0x887A0005', 'play', 'errors'],
    ['stdout', 'thread main panicked at src/x.rs', 'play', 'errors'],
    ['stderr', 'Failed to open file', 'play', 'errors'],
    ['stdout', 'the errors view', 'play', 'game'],
    ['stdout', 'value 0x887A00 is short', 'play', 'game'],
    ['stdout', 'PROGRESS 10/200', 'play', 'shaders'],
    ['stdout', 'PROGRESS10/200', 'play', 'game'],
    ['stdout', 'programs  12 translated', null, 'shaders'],
    ['stdout', 'dxil cache warm', 'play', 'shaders'],
    ['launcher', 'Starting Play', 'play', 'launcher'],
    // a shader preparation claims every line without an error word, the launcher's own too
    ['launcher', 'Starting Prepare Shaders', 'shaders', 'shaders'],
    ['stdout', 'hello', 'shaders', 'shaders'],
    ['launcher', 'Prepare Shaders ended: exception in worker', 'shaders', 'errors'],
  ] as const)('%s "%s" during %s is %s', (source, text, kind, category) => {
    expect(categoryOf(out(text, source), kind as Kind | null)).toBe(category);
  });
});

describe('store', () => {
  test('a batch gets one time and the next ids; counts keep launcher lines only under all', () => {
    let now = 1000;
    const store = new ConsoleStore({ now: () => now });
    store.append([out('a'), out('Starting Play', 'launcher'), out('error: x', 'stderr')], 'play');
    now = 2000;
    store.append([out('PROGRESS 1/2')], 'play');
    store.append([], 'play');
    expect(store.lines.map((l) => [l.id, l.at, l.category])).toEqual([
      [1, 1000, 'game'], [2, 1000, 'launcher'], [3, 1000, 'errors'], [4, 2000, 'shaders'],
    ]);
    expect(store.counts).toEqual({ all: 4, game: 1, shaders: 1, errors: 1 });
    store.filter = 'game';
    expect(store.visible.map((l) => l.text)).toEqual(['a']);
    store.filter = 'errors';
    expect(store.visible.map((l) => l.id)).toEqual([3]);
  });

  test('a batch of 8,001 keeps its last 8,000; 10 more on a full list drop the 10 oldest', () => {
    const store = new ConsoleStore({ now: () => 0 });
    store.append(batch(CONSOLE_LIMIT + 1), 'play');
    expect(store.lines.length).toBe(CONSOLE_LIMIT);
    expect(store.lines[0]).toMatchObject({ id: 2, text: 'line 1' });
    expect(store.lines.at(-1)).toMatchObject({ id: 8001, text: 'line 8000' });
    store.append([out('0xDEADBEEF'), ...batch(9, 9000)], 'play');
    expect(store.lines.length).toBe(CONSOLE_LIMIT);
    expect(store.lines[0]).toMatchObject({ id: 12, text: 'line 11' });
    expect(store.lines.at(-1)!.id).toBe(8011);
    expect(store.counts).toEqual({ all: 8000, game: 7999, shaders: 0, errors: 1 });
  });

  test('after clear the ids go on and the counts start from 0', () => {
    const store = new ConsoleStore({ now: () => 0 });
    store.append(batch(3), 'play');
    store.clear();
    expect(store.counts).toEqual({ all: 0, game: 0, shaders: 0, errors: 0 });
    store.append(batch(1), 'play');
    expect(store.lines.map((l) => l.id)).toEqual([4]);
    expect(store.counts.all).toBe(1);
  });

  test('copy writes the visible lines with their clock time and raw source', async () => {
    const written: string[] = [];
    const at = new Date(2026, 0, 2, 9, 5, 7).getTime();
    const store = new ConsoleStore({ now: () => at, clipboard: () => ({ writeText: async (t) => { written.push(t); } }) });
    store.append([out('one'), out('Starting Play', 'launcher'), out('two', 'stderr')], 'play');
    store.filter = 'game';
    await store.copyVisible();
    expect(written).toEqual(['09:05:07 stdout one\n09:05:07 stderr two']);
  });

  test('batches between two frames are appended once, each under its kind; a flood past the cap drops the oldest waiting', () => {
    const frames: Array<() => void> = [];
    const store = new ConsoleStore({ now: () => 0, schedule: (flush) => { frames.push(flush); return () => {}; } });
    let appends = 0;
    const append = store.append;
    store.append = (b, k) => { appends++; append(b, k); };
    store.enqueue([out('a')], 'play');
    store.enqueue([out('b')], 'play');
    store.enqueue([out('c')], 'shaders');
    expect(frames).toHaveLength(1);
    expect(store.lines).toHaveLength(0);
    frames[0]();
    expect(appends).toBe(2);
    expect(store.lines.map((l) => [l.id, l.text, l.category])).toEqual([[1, 'a', 'game'], [2, 'b', 'game'], [3, 'c', 'shaders']]);

    for (let i = 0; i < 40; i++) store.enqueue(batch(500, i * 500), 'play');
    expect(frames).toHaveLength(2);
    frames[1]();
    expect(store.lines).toHaveLength(CONSOLE_LIMIT);
    // 20,000 lines came: the oldest 12,000 waiting were never made, and their ids are not reused
    expect(store.lines[0]).toMatchObject({ id: 12_004, text: 'line 12000' });
    expect(store.lines.at(-1)!.id).toBe(20_003);

    store.enqueue([out('gone')], 'play');
    store.clear();
    store.enqueue([out('after')], 'play');
    frames[2]();
    expect(store.lines.map((l) => [l.id, l.text])).toEqual([[20_005, 'after']]);
  });

  test('a refused clipboard fails the copy', async () => {
    const store = new ConsoleStore({ clipboard: () => ({ writeText: () => Promise.reject(new Error('denied')) }) });
    store.append([out('x')], null);
    await expect(store.copyVisible()).rejects.toThrow('denied');
  });
});

describe('log geometry', () => {
  test.each([
    // scroll, viewport height, lines → first row, end
    [0, 440, 1000, 0, 28],
    [10, 440, 1000, 0, 28],
    [2210, 440, 1000, 92, 128],
    [0, 440, 5, 0, 5],
    [21_990, 440, 1000, 991, 1000],
  ])('at %d in %d px over %d lines, rows %d to %d are built', (scroll, height, count, start, end) => {
    expect(rowWindow(scroll, height, count)).toEqual({ start, end });
  });

  test('the view is at the bottom within 30 px of the end', () => {
    expect(contentHeight(100)).toBe(2220);
    expect(atBottom(2220 - 400 - 29, 400, 100)).toBe(true);
    expect(atBottom(2220 - 400 - 30, 400, 100)).toBe(false);
  });
});
