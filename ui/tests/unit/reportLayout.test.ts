// The report image's geometry: card heights, the chart's scale and bars, and type fitting.
import { describe, expect, test } from 'vitest';
import {
  barWidth, barX, cardHeight, cardTop, chartScale, chartValues, fitType, gridLines, PLOT, versionItems, wrapItems,
} from '../../src/benchmark/reportLayout';

describe('cards', () => {
  test('two cards of 284 and three of 184.67 share the band with gaps of 14', () => {
    expect(cardHeight(2)).toBe(284);
    expect(cardHeight(3)).toBeCloseTo(184.67, 2);
    expect(cardTop(1, cardHeight(2))).toBe(136 + 284 + 14);
    expect(cardTop(2, cardHeight(3)) + cardHeight(3)).toBeCloseTo(718, 9);
  });

  test('the versions list the adapter up to its first " (", and nothing without one', () => {
    expect(versionItems('2.1.4', '0.7.2', 'NVIDIA GeForce RTX 4070 (vendor 0x10de)'))
      .toEqual(['Velmo 2.1.4', 'Nevrel 0.7.2', 'NVIDIA GeForce RTX 4070']);
    expect(versionItems('2.1.4', '0.7.2', 'Some GPU')).toEqual(['Velmo 2.1.4', 'Nevrel 0.7.2', 'Some GPU']);
    expect(versionItems('2.1.4', '0.7.2', null)).toEqual(['Velmo 2.1.4', 'Nevrel 0.7.2']);
  });
});

describe('the chart', () => {
  test.each([
    [[42], 10, 50],
    [[80], 10, 80],
    [[80.5], 20, 100],
    [[120], 20, 120],
    [[200], 20, 200],
    [[201], 50, 250],
    [[0.2], 10, 10],
  ])('largest value %j: step %i, top %i', (values, step, top) => {
    expect(chartScale(values)).toEqual({ step, top });
  });

  test('a frame time of 0 has no frame rate and stays out of the scale, so the grid is finite', () => {
    const values = chartValues({ fps_mean: 90, frametime_p95_ms: 0, frametime_p99_ms: 20 });
    expect(values).toEqual([90, null, 50]);
    const scale = chartScale([...values, ...chartValues({ fps_mean: 60, frametime_p95_ms: -3, frametime_p99_ms: NaN })]);
    expect(scale).toEqual({ step: 20, top: 100 });
    const lines = gridLines(scale);
    expect(lines.map((l) => l.value)).toEqual([0, 20, 40, 60, 80, 100]);
    expect(lines[0].y).toBe(PLOT.base);
    expect(lines.at(-1)!.y).toBe(PLOT.top);
  });

  test('bars of three runs are narrower than those of two and centred in their group', () => {
    expect(barWidth(2)).toBe(54);
    expect(barWidth(3)).toBeCloseTo((514 / 3 - 36) / 3, 9);
    const groupWidth = 514 / 3;
    for (const n of [2, 3]) {
      const left = barX(1, 0, n) - (PLOT.left + groupWidth);
      const right = PLOT.left + 2 * groupWidth - (barX(1, n - 1, n) + barWidth(n));
      expect(left).toBeCloseTo(right, 9);
    }
  });
});

describe('wrapping and fitting the type', () => {
  // every character 1 unit wide at 10 px, scaled with the size
  const measureAt = (size: number) => (s: string) => (s.length * size) / 10;

  test('items join with "  ·  " up to the width; an item too wide alone keeps a line of its own', () => {
    const measure = (s: string) => s.length;
    expect(wrapItems(['aaa', 'bbb', 'ccc'], 13, measure)).toEqual(['aaa  ·  bbb', 'ccc']);
    expect(wrapItems(['a'.repeat(20), 'b'], 13, measure)).toEqual(['a'.repeat(20), 'b']);
    expect(wrapItems([], 13, measure)).toEqual([]);
  });

  test('a roomy card keeps 16 px', () => {
    expect(fitType(['Resolution: 2560x1440'], ['Velmo 2.1.4'], 284, measureAt).size).toBe(16);
  });

  test('the first size whose lines fit the card is taken', () => {
    // each item is 50 characters: at 16 px 80 units, so 8 fit in 648; 24 items make 3 lines
    const items = Array.from({ length: 24 }, (_, i) => `${i}`.padEnd(50, 'x'));
    const fitted = fitType(items, ['Velmo 2.1.4'], 184.67, measureAt);
    expect(100 + (fitted.settings.length + fitted.versions.length) * (fitted.size + 6)).toBeLessThanOrEqual(184.67 - 8);
    expect(fitted.size).toBeGreaterThan(11);
    const larger = fitted.size + 1;
    const lines = wrapItems(items, 648, measureAt(larger)).length + 1;
    expect(100 + lines * (larger + 6)).toBeGreaterThan(184.67 - 8);
  });

  test('long settings on a small card stop at 11 px with the lines wrapped at 12', () => {
    const items = Array.from({ length: 6 }, () => 'x'.repeat(700));
    const fitted = fitType(items, ['Velmo 2.1.4', 'Nevrel 0.7.2'], 184.67, measureAt);
    expect(fitted.size).toBe(11);
    expect(fitted.settings).toEqual(wrapItems(items, 648, measureAt(12)));
    expect(fitted.versions).toEqual(wrapItems(['Velmo 2.1.4', 'Nevrel 0.7.2'], 648, measureAt(11)));
  });
});
