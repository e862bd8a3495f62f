import { expect, test } from 'vitest';
import { computeZoom, limitedZoom, UiScaleStore } from '../../src/stores/uiscale.svelte';
import { installStorage } from './fakes';

test.each([
  // width, height, setting, zoom, limited
  [1300, 800, 1.5, 800 / 700, 800 / 700],
  [2080, 1400, 'auto', 1.5, null],
  [832, 560, 'auto', 0.8, null],
  [1040, 700, 'auto', 1, null],
  [1300, 800, 1, 1, null],
  [3000, 3000, 0.5, 0.85, null],
  [1300, 800, 9, 800 / 700, 800 / 700],
  [0, 700, 'auto', 0.85, null],
  [Number.NaN, 700, 1.2, 0.85, 0.85],
  [1300, 800, Number.NaN, 800 / 700, null],
] as const)('%d×%d at %s: zoom %d, limited %s', (w, h, setting, zoom, limited) => {
  expect(computeZoom(w, h, setting)).toBeCloseTo(zoom, 6);
  const got = limitedZoom(w, h, setting);
  if (limited === null) expect(got).toBeNull();
  else expect(got).toBeCloseTo(limited, 6);
});

test.each([
  [{ 'velmo.uiScale': '1.25' }, 1.25],
  [{ 'velmo.uiScale': '0' }, 'auto'],
  [{ 'velmo.uiScale': '-1' }, 'auto'],
  [{ 'velmo.uiScale': 'big' }, 'auto'],
  [{ 'velmo.uiScale': 'Infinity' }, 'auto'],
  [{ 'velmo.uiScale': '' }, 'auto'],
  [{}, 'auto'],
])('stored %o reads as %s', (stored, setting) => {
  installStorage(stored);
  expect(new UiScaleStore().setting).toBe(setting);
});

test('set stores the size as text, and an unreadable storage means auto', () => {
  const storage = installStorage();
  const scale = new UiScaleStore();
  scale.set(1.1);
  expect(storage.getItem('velmo.uiScale')).toBe('1.1');
  scale.set('auto');
  expect(storage.getItem('velmo.uiScale')).toBe('auto');
  storage.getItem = () => { throw new Error('denied'); };
  expect(new UiScaleStore().setting).toBe('auto');
});
