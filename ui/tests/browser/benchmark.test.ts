// The Benchmark page against the mock back end: a series started, followed in the history and
// stopped; two runs compared; the report image copied and saved as a PNG of 2880 by 1620.
import { afterAll, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { calls, closeBrowser, open } from './browser';
import { setUpAnswers } from '../../mock/defaults';
import { sampleRuns } from '../../mock/benchmark';

afterAll(closeBrowser);

async function toBenchmark(page: Page) {
  await page.locator('.win[data-page="play"]').waitFor();
  await page.click('#tab-benchmark');
  await page.locator('[data-testid="benchmark-page"]').waitFor();
}

const button = (page: Page, name: string) => page.locator('[data-testid="benchmark-page"] button', { hasText: name });
const rows = (page: Page) => page.locator('[data-testid="bench-history"] tbody tr[data-run]');

test('a series starts with the request, is followed while it runs, and a stop ends it', async () => {
  const { page, context, errors } = await open({ scenario: { answers: setUpAnswers(), benchmark: { runMs: 1500, stopMs: 1500 } } });
  await toBenchmark(page);
  await page.locator('[data-testid="bench-empty"]', { hasText: 'No benchmark results yet.' }).waitFor();
  await page.locator('[data-testid="bench-repeats"] button', { hasText: '3' }).click();
  await page.locator('[data-testid="bench-warmup"]').click();
  await button(page, 'Add variant').click();
  await page.locator('[data-testid="bench-field-profile"] button').click();
  await page.locator('[role="option"]', { hasText: 'PS5 Pro' }).click();
  expect(await page.locator('[data-testid="bench-variant"] .bs').textContent()).toContain('PS5 Pro');

  await button(page, 'Start benchmark').click();
  await page.locator('[data-testid="bench-state"]', { hasText: 'Benchmark in progress…' }).waitFor();
  const start = (await calls(page, 'command')).find((c) => c.name === 'start_benchmark');
  expect((start!.args as { request: unknown }).request).toEqual({
    track: 'nevrel-reference', repeats: 3, warmup: true, uncapped: true, note: '',
    variants: [{ resolution: 'current', profile: 'ps5-pro', upscaler: 'current', upscalerMode: 'current', textureDetail: 'current' }],
  });
  expect((start!.args as { config: { paths: { taverinExe: string } } }).config.paths.taverinExe).toBe('/games/velmo/taverin.exe');
  expect(await page.locator('[data-testid="bench-track"] button').isDisabled()).toBe(true);
  expect(await button(page, 'Add variant').isDisabled()).toBe(true);

  // The poll brings the runs in: the warm-up is hidden until asked for.
  await rows(page).first().waitFor({ timeout: 8000 });
  await page.locator('[data-testid="bench-show-warmups"]').click();
  await page.locator('tr[data-run] td', { hasText: 'Current settings · baseline · Warm-up run' }).waitFor();

  await button(page, 'Stop').click();
  await page.locator('[data-testid="bench-state"]', { hasText: 'Stopping…' }).waitFor();
  expect(await button(page, 'Stop').isDisabled()).toBe(true);
  await button(page, 'Start benchmark').waitFor({ timeout: 8000 });
  expect(await rows(page).locator('.stt').allTextContents()).toContain('Cancelled');
  // no run after the stop
  expect(await rows(page).count()).toBeLessThan(8);
  expect((await calls(page, 'command')).filter((c) => c.name === 'stop_benchmark')).toHaveLength(1);
  expect(errors).toEqual([]);
  await context.close();
});

test('without prepared shaders the start waits, and a refused start shows its text', async () => {
  const answers = setUpAnswers();
  answers.prepare_status = { value: { state: 'not_prepared' } };
  const { page, context } = await open({ scenario: { answers } });
  await toBenchmark(page);
  await page.locator('[data-testid="bench-prepare"]', { hasText: 'Finish preparing the shaders to start the benchmark.' }).waitFor();
  expect(await button(page, 'Start benchmark').isDisabled()).toBe(true);
  await context.close();

  const refused = setUpAnswers();
  refused.start_benchmark = { error: 'Another operation is in progress' };
  const second = await open({ scenario: { answers: refused } });
  await toBenchmark(second.page);
  await button(second.page, 'Start benchmark').click();
  await second.page.locator('[data-testid="bench-error"]', { hasText: 'Another operation is in progress' }).waitFor();
  await second.context.close();
});

test('two runs compared side by side, and their report copied and saved as a PNG of 2880 by 1620', async () => {
  const { page, context, errors } = await open({ scenario: { answers: setUpAnswers(), benchmark: { runs: sampleRuns() } } });
  await toBenchmark(page);
  await rows(page).first().waitFor();
  expect(await page.locator('[data-testid="bench-latest"] tbody tr').allTextContents()).toEqual([
    'Current settings · baseline192.4014.218.9', 'Variant 11118.6010.112.7',
  ].map((s) => s.replace('192.40', '192.4').replace('1118.60', '1118.6')));

  const pick = (id: string) => page.locator(`tr[data-run="${id}"] .pick`);
  expect(await pick('run-a1').isDisabled()).toBe(true);
  expect(await pick('run-a1').getAttribute('title')).toBe('Not comparable: the run must be complete and not a warm-up.');
  expect(await button(page, 'Generate report').isDisabled()).toBe(true);
  await pick('run-b1').click();
  expect(await page.locator('[data-testid="bench-compare"]').count()).toBe(0);
  await pick('run-b2').click();
  expect(await pick('run-b2').getAttribute('aria-checked')).toBe('true');
  const compare = page.locator('[data-testid="bench-compare"]');
  await compare.waitFor();
  expect(await compare.locator('[data-testid="bench-delta"] td').allTextContents())
    .toEqual(['FPS change vs first selection', '—', '28.35 %']);
  expect(await compare.locator('tbody tr td:first-child').allTextContents()).toContain('Upscaling mode');
  expect(await page.locator('[data-testid="bench-context"]').count()).toBe(0);

  // The details of a run.
  await page.locator('tr[data-run="run-a1"] button', { hasText: 'Details' }).click();
  const detail = page.locator('[data-testid="bench-detail"]');
  expect(await detail.locator('.err').textContent()).toBe("Nevrel produced no report. See the run's runner-errors.log.");

  await page.evaluate(() => {
    const w = window as unknown as { __clip: ClipboardItem[] };
    Object.defineProperty(navigator, 'clipboard', { value: { write: async (items: ClipboardItem[]) => { w.__clip = items; } } });
  });
  await button(page, 'Generate report').click();
  const dialog = page.locator('[data-testid="bench-report"]');
  await dialog.locator('canvas').waitFor();
  expect(await dialog.locator('canvas').evaluate((c: HTMLCanvasElement) => [c.width, c.height])).toEqual([2880, 1620]);

  await dialog.locator('button', { hasText: 'Copy' }).click();
  await dialog.locator('[data-testid="bench-report-status"]', { hasText: 'Report copied to the clipboard.' }).waitFor();
  // Decoded in the page: the bytes are too many to carry out one by one.
  const copied = await page.evaluate(async () => {
    const items = (window as unknown as { __clip: ClipboardItem[] }).__clip;
    const blob = await items[0].getType('image/png');
    const bitmap = await createImageBitmap(blob);
    return { count: items.length, types: items[0].types, size: [bitmap.width, bitmap.height] };
  });
  expect(copied).toEqual({ count: 1, types: ['image/png'], size: [2880, 1620] });

  await dialog.locator('button', { hasText: 'Save' }).click();
  await page.waitForFunction(() => window.__velmoMock!.calls.some((c) => c.name === 'save_benchmark_report'));
  const saved = await page.evaluate(async () => {
    const call = window.__velmoMock!.calls.find((c) => c.name === 'save_benchmark_report')!;
    const png = new Uint8Array((call.args as { png: number[] }).png);
    const clip = (window as unknown as { __clip: ClipboardItem[] }).__clip;
    const copiedBytes = new Uint8Array(await (await clip[0].getType('image/png')).arrayBuffer());
    const bitmap = await createImageBitmap(new Blob([png], { type: 'image/png' }));
    return {
      size: [bitmap.width, bitmap.height],
      sameAsCopied: png.length === copiedBytes.length && png.every((b, i) => b === copiedBytes[i]),
    };
  });
  expect(saved).toEqual({ size: [2880, 1620], sameAsCopied: true });
  expect(await dialog.count()).toBe(1);

  await dialog.locator('button', { hasText: 'Close' }).click();
  expect(await dialog.count()).toBe(0);
  expect(errors).toEqual([]);
  await context.close();
});
