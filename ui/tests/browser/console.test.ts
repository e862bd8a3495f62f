import { afterAll, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { closeBrowser, emit, open } from './browser';

afterAll(closeBrowser);

async function toConsole(page: Page) {
  await page.locator('.win[data-page="play"]').waitFor();
  await page.click('#tab-console');
  await page.locator('[data-testid="console-page"]').waitFor();
}

const lines = (n: number) => Array.from({ length: n }, (_, i) => ({ source: 'stdout', text: `line ${i}` }));

test('an 8,001-line batch keeps 8,000, and the log builds only the rows in view plus 16', async () => {
  const { page, context, errors } = await open({ viewport: { width: 1280, height: 800 } });
  await toConsole(page);
  await emit(page, 'process-log', lines(8001));
  await page.locator('[data-testid="console-summary"]', { hasText: '8,000 lines' }).waitFor();
  const log = page.locator('[data-testid="console-log"]');
  const inView = async () => {
    const height = await log.evaluate((el) => el.clientHeight);
    return Math.ceil(height / 22) + 1;
  };
  // following: the newest line is the last row built, the first one is long gone
  await page.locator('[data-testid="log-row"]', { hasText: 'line 8000' }).waitFor();
  expect(await page.locator('[data-testid="log-row"]', { hasText: /^.*line 0$/ }).count()).toBe(0);
  const built = await page.locator('[data-testid="log-row"]').count();
  expect(built).toBeLessThanOrEqual(await inView() + 16);
  expect(built).toBeGreaterThan(16);
  // scrolled to the middle, the rows around the position are built and no more
  await log.evaluate((el) => { el.scrollTop = 22 * 4000; });
  await page.locator('[data-testid="log-row"][data-id="4002"]').waitFor();
  expect(await page.locator('[data-testid="log-row"]').count()).toBeLessThanOrEqual(await inView() + 16);
  expect(errors).toEqual([]);
  await context.close();
});

test('new lines while scrolled up keep the view and offer the jump; the jump follows again', async () => {
  const { page, context } = await open();
  await toConsole(page);
  await emit(page, 'process-log', lines(200));
  const log = page.locator('[data-testid="console-log"]');
  await page.locator('[data-testid="log-row"]', { hasText: 'line 199' }).waitFor();
  await log.evaluate((el) => { el.scrollTop = 0; el.dispatchEvent(new Event('scroll')); });
  const jump = page.locator('.jump button');
  await jump.waitFor();
  await emit(page, 'process-log', [{ source: 'stdout', text: 'newest' }]);
  expect(await log.evaluate((el) => el.scrollTop)).toBe(0);
  await jump.click();
  await page.locator('[data-testid="log-row"]', { hasText: 'newest' }).waitFor();
  await jump.waitFor({ state: 'detached' });
  await emit(page, 'process-log', [{ source: 'stdout', text: 'after the jump' }]);
  await page.locator('[data-testid="log-row"]', { hasText: 'after the jump' }).waitFor();
  await context.close();
});

test('Copy writes “HH:MM:SS source text” of the shown lines and says Copied; a refusal is a notice', async () => {
  const { page, context } = await open();
  await toConsole(page);
  await page.evaluate(() => {
    const w = window as unknown as { copied: string[] };
    w.copied = [];
    navigator.clipboard.writeText = async (text: string) => { w.copied.push(text); };
  });
  await emit(page, 'process-status', { kind: 'play', active: true, message: 'Starting Play', done: null, total: null, failed: false, diagnostic: false, reason: null, playedSecs: null, mods: [] });
  await emit(page, 'process-log', [
    { source: 'launcher', text: 'Starting Play' }, { source: 'stdout', text: 'hello' }, { source: 'stderr', text: 'warn: slow' },
  ]);
  await page.click('.pills [data-filter="game"]');
  await page.getByRole('button', { name: 'Copy' }).click();
  await page.getByRole('button', { name: 'Copied' }).waitFor();
  const copied = await page.evaluate(() => (window as unknown as { copied: string[] }).copied);
  expect(copied).toHaveLength(1);
  expect(copied[0]).toMatch(/^\d\d:\d\d:\d\d stdout hello\n\d\d:\d\d:\d\d stderr warn: slow$/);

  await page.evaluate(() => { navigator.clipboard.writeText = () => Promise.reject(new Error('Write permission denied.')); });
  await page.getByRole('button', { name: 'Copied' }).waitFor({ state: 'detached', timeout: 3000 });
  await page.getByRole('button', { name: 'Copy' }).click();
  const notice = page.locator('.notice', { hasText: 'Could not copy the log' });
  await notice.waitFor();
  expect(await notice.textContent()).toContain('Write permission denied.');
  await context.close();
});

test('with the Errors filter and no error lines the view is empty while the summary counts all', async () => {
  const { page, context } = await open();
  await toConsole(page);
  await emit(page, 'process-log', lines(3));
  await page.click('.pills [data-filter="errors"]');
  await page.locator('[data-testid="console-log"]', { hasText: 'Nothing here yet.' }).waitFor();
  expect(await page.locator('[data-testid="console-summary"]').textContent()).toBe('3 lines');
  expect(await page.locator('.pills [data-filter="all"]').getAttribute('aria-pressed')).toBe('false');
  await context.close();
});

test('Open logs folder asks the back end, and a failure is a notice with its text', async () => {
  const { page, context } = await open({ scenario: { answers: { open_logs: { error: 'Opening the logs folder: xdg-open was not found' } } } });
  await toConsole(page);
  await page.getByRole('button', { name: 'Open logs folder' }).click();
  const notice = page.locator('.notice', { hasText: 'Could not open the logs folder.' });
  await notice.waitFor();
  expect(await notice.textContent()).toContain('xdg-open was not found');
  await context.close();
});
