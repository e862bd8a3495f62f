// The Benchmark page's rules: which runs can be chosen and why not, the latest series' means,
// the comparison, the summaries of variants, and the history polled only while busy.
import { afterEach, describe, expect, test, vi } from 'vitest';
import type { HistoryRun } from '../../src/backend/types';
import { i18n } from '../../src/i18n';
import {
  chosenRuns, contextDiffers, differingRows, formatFigure, fpsDelta, latestSeries, newVariant, pickState,
  reportSet, reportSettings, settingKeyOf, statusText, summaryText, togglePick, trackLabel, visibleRuns,
} from '../../src/benchmark/model';
import { BenchmarkSeries } from '../../src/benchmark/series.svelte';
import { mockRun } from '../../mock/benchmark';

const run = (id: string, over: Partial<HistoryRun> = {}) => mockRun({ id, ...over });
const fps = (fps_mean: number, p95 = 10, p99 = 12) => ({ fps_mean, frametime_p95_ms: p95, frametime_p99_ms: p99 });

afterEach(() => i18n.setLang('en'));

describe('choosing runs to compare', () => {
  const a = run('a');
  const b = run('b');
  const c = run('c');
  const d = run('d');
  const other = run('o', { trackHash: 'ffff' });

  test.each([
    ['a failed run', run('x', { status: 'failed' }), [], 'benchmark.notComparable'],
    ['a warm-up', run('x', { warmup: true, repeat: 0 }), [], 'benchmark.notComparable'],
    ['a run without a track hash', run('x', { trackHash: null }), [], 'benchmark.notComparable'],
    ['a run without a summary', run('x', { summary: null }), [], 'benchmark.notComparable'],
    ['a fourth run', d, ['a', 'b', 'c'], 'benchmark.selectionFull'],
    ['a run on another track', other, ['a'], 'benchmark.otherTrack'],
    // not comparable is said before full
    ['a failed run when three are chosen', run('x', { status: 'failed' }), ['a', 'b', 'c'], 'benchmark.notComparable'],
  ])('%s cannot be chosen', (_, candidate, ids, reason) => {
    const reference = chosenRuns([a, b, c, d, other], ids)[0];
    expect(pickState(candidate, ids, reference)).toEqual({ chosen: false, allowed: false, reason });
    expect(togglePick(ids, candidate, reference)).toEqual(ids);
  });

  test('the first choice takes any track; a chosen run can always be let go', () => {
    expect(togglePick([], other, undefined)).toEqual(['o']);
    expect(togglePick(['a', 'b'], b, a)).toEqual(['a']);
    expect(pickState(a, ['a', 'b', 'c'], a)).toEqual({ chosen: true, allowed: true, reason: null });
  });

  test('a vanished run is skipped but keeps its place among the three', () => {
    const runs = [a, b, d];
    const ids = ['gone', 'a', 'b'];
    expect(chosenRuns(runs, ids).map((r) => r.id)).toEqual(['a', 'b']);
    expect(pickState(d, ids, a).reason).toBe('benchmark.selectionFull');
  });

  test.each([
    ['one run', [a], null],
    ['two comparable runs on one track', [a, b], ['a', 'b']],
    ['three', [a, b, c], ['a', 'b', 'c']],
    ['a run on another track', [a, other], null],
    ['a run that is no longer comparable', [a, run('x', { status: 'cancelled' })], null],
  ])('the report set of %s', (_, chosen, ids) => {
    expect(reportSet(chosen)?.map((r) => r.id) ?? null).toEqual(ids);
  });
});

describe('the latest series', () => {
  test('means per configuration over the comparable runs of the newest batch, in variant order', () => {
    const runs = [
      run('w', { batch: 'new', warmup: true, repeat: 0, summary: fps(10) }),
      run('v1', { batch: 'new', variant: 1, summary: fps(120, 8, 9) }),
      run('b2', { batch: 'new', repeat: 2, summary: fps(90, 11, 13) }),
      run('b1', { batch: 'new', repeat: 1, summary: fps(100, 9, 15) }),
      run('f', { batch: 'new', status: 'failed', summary: fps(1) }),
      run('old', { batch: 'old', summary: fps(50) }),
    ];
    expect(latestSeries(runs)).toEqual([
      { variant: 0, count: 2, mean: fps(95, 10, 14) },
      { variant: 1, count: 1, mean: fps(120, 8, 9) },
    ]);
  });

  test('the batch is that of the newest run that is not a warm-up, even with nothing to show', () => {
    const runs = [run('w', { batch: 'warm', warmup: true }), run('r', { batch: 'new', status: 'running', summary: null }),
      run('old', { batch: 'old' })];
    expect(latestSeries(runs)).toEqual([]);
    expect(latestSeries([])).toEqual([]);
  });

  test('warm-ups are hidden until asked for', () => {
    const runs = [run('w', { warmup: true }), run('r')];
    expect(visibleRuns(runs, false).map((r) => r.id)).toEqual(['r']);
    expect(visibleRuns(runs, true).map((r) => r.id)).toEqual(['w', 'r']);
  });
});

describe('the comparison', () => {
  const reference = run('a', { summary: fps(80) });

  test.each([
    ['a faster run', run('b', { summary: fps(100) }), 25],
    ['a slower run', run('b', { summary: fps(60) }), -25],
    ['a run without a summary', run('b', { summary: null }), null],
    ['the reference itself', reference, null],
  ])('the FPS change of %s', (_, other, delta) => {
    expect(fpsDelta(other, reference)).toBe(delta);
  });

  test('against a reference of 0 FPS the change is infinite and written as the locale writes it', () => {
    const delta = fpsDelta(run('b', { summary: fps(50) }), run('a', { summary: fps(0) }));
    expect(delta).toBe(Infinity);
    expect(formatFigure(delta!)).toBe('∞');
    expect(formatFigure(12.3456)).toBe('12.35');
    i18n.setLang('de');
    expect(formatFigure(12.3456)).toBe('12,35');
  });

  test('the context warning: a missing adapter, another adapter, warm-up state or tool version', () => {
    const same = run('b');
    expect(contextDiffers([run('a'), same])).toBe(false);
    expect(contextDiffers([run('a', { adapter: null }), run('b', { adapter: null })])).toBe(true);
    expect(contextDiffers([run('a'), run('b', { adapter: 'AMD Radeon RX 7800 XT (vendor 0x1002)' })])).toBe(true);
    expect(contextDiffers([run('a'), run('b', { warmed: true })])).toBe(true);
    expect(contextDiffers([run('a'), run('b', { nevrel: '0.7.3' })])).toBe(true);
  });

  test('the settings rows shown are those that differ from the reference, a missing value included', () => {
    const a = run('a', { settings: { resolution: '1920x1080', upscaler: 'dlss', hdr: 'on' } });
    const b = run('b', { settings: { resolution: '2560x1440', upscaler: 'dlss', hdr: 'on', reflex: 'on' } });
    expect(differingRows([a, b]).map(([key]) => key)).toEqual(['resolution', 'reflex']);
  });
});

describe('texts of runs and variants', () => {
  const current = { resolution: '1920x1080', profile: 'series-x', upscaler: 'dlss', upscaler_mode: 'quality' };

  test('the summary of a variant takes the current values for "current" and leaves the mode out when upscaling is off', () => {
    expect(summaryText(null, current)).toBe(
      'Resolution: 1920 × 1080 · Graphics preset: Series X · Upscaler: DLSS · Upscaling mode: Quality · Texture detail: Default');
    expect(summaryText({ ...newVariant(), upscaler: 'off', profile: 'ps5-pro' }, current))
      .toBe('Resolution: 1920 × 1080 · Graphics preset: PS5 Pro · Upscaler: Off · Texture detail: Default');
    // "current" while the current upscaler is off: the row stays in the form, the mode leaves the summary
    expect(summaryText(newVariant(), { ...current, upscaler: 'off' }))
      .toBe('Resolution: 1920 × 1080 · Graphics preset: Series X · Upscaler: Off · Texture detail: Default');
  });

  test('track labels, status texts and setting keys', () => {
    expect(trackLabel('nevrel-reference')).toBe('Nevrel Reference');
    expect(trackLabel('night-avenue-2')).toBe('Night Avenue 2');
    expect(['complete', 'running', 'weird'].map(statusText)).toEqual(['Complete', 'Benchmark in progress…', 'Interrupted']);
    expect(['upscalerMode', 'textureDetail', 'resolution'].map(settingKeyOf)).toEqual(['upscaler_mode', 'texture_detail', 'resolution']);
  });

  // The setting tables' own choice texts where they have one.
  test('the report settings: six rows, "default" for a missing value, the French colon', () => {
    const r = run('a', { settings: { resolution: '2560x1440', profile: 'series-s' } });
    expect(reportSettings(r)).toEqual(['Resolution: 2560 × 1440', 'Graphics preset: Series S', 'Upscaler: Default',
      'Upscaling mode: Default (Performance)', 'Texture detail: Default', 'FPS cap: Default']);
    i18n.setLang('fr');
    expect(reportSettings(r)[0]).toBe('Résolution : 2560 × 1440');
  });
});

describe('the series on the page', () => {
  function commands(active: () => boolean) {
    return {
      benchmarkHistory: vi.fn(async () => ({ active: active(), runs: [] })),
      startBenchmark: vi.fn(() => new Promise<null>(() => {})),
      stopBenchmark: vi.fn(async () => null),
      openLink: vi.fn(async () => null),
    };
  }

  afterEach(() => vi.useRealTimers());

  test('the history is polled every 2.5 s only while a series is busy', async () => {
    vi.useFakeTimers();
    let active = false;
    const c = commands(() => active);
    const series = new BenchmarkSeries(c);
    const unwatch = series.watch();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(c.benchmarkHistory).not.toHaveBeenCalled();

    // a series the back end runs (the page was opened during it)
    active = true;
    await series.refresh();
    c.benchmarkHistory.mockClear();
    await vi.advanceTimersByTimeAsync(2_499);
    expect(c.benchmarkHistory).toHaveBeenCalledTimes(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(c.benchmarkHistory).toHaveBeenCalledTimes(1);
    active = false;
    await vi.advanceTimersByTimeAsync(2_500);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(c.benchmarkHistory).toHaveBeenCalledTimes(2);

    // while the start call is pending, even before any history says active
    void series.start({} as never, { track: 'nevrel-reference', repeats: 1, warmup: false, uncapped: true, note: '', variants: [] });
    expect(series.busy).toBe(true);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(c.benchmarkHistory).toHaveBeenCalledTimes(4);
    unwatch();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(c.benchmarkHistory).toHaveBeenCalledTimes(4);
  });

  test('stopping lasts until a history says idle; a failed stop enables Stop again with its text', async () => {
    let active = true;
    const c = commands(() => active);
    const series = new BenchmarkSeries(c);
    await series.refresh();
    await series.stop();
    expect(series.stopping).toBe(true);
    await series.refresh();
    expect(series.stopping).toBe(true);
    active = false;
    await series.refresh();
    expect(series.stopping).toBe(false);

    c.stopBenchmark.mockRejectedValueOnce(new Error('no'));
    await series.stop();
    expect({ stopping: series.stopping, error: series.error }).toEqual({ stopping: false, error: 'no' });
  });

  test('a refused start shows its text, clears starting and reads the history again', async () => {
    const c = commands(() => false);
    c.startBenchmark.mockRejectedValueOnce(new Error('Prepare the shaders before starting Nevrel.'));
    const series = new BenchmarkSeries(c);
    await series.start({} as never, { track: 'nevrel-reference', repeats: 1, warmup: false, uncapped: true, note: '', variants: [] });
    expect(series.error).toBe('Prepare the shaders before starting Nevrel.');
    expect(series.starting).toBe(false);
    expect(c.benchmarkHistory).toHaveBeenCalledTimes(1);
  });
});

test('the page offers the tracks of the build data whose id is set, the reference first', async () => {
  const { BENCHMARK_TRACKS } = await import('../../src/benchmark/tracks');
  expect(BENCHMARK_TRACKS[0]).toBe('nevrel-reference');
  expect(BENCHMARK_TRACKS).not.toContain('not set');
});
