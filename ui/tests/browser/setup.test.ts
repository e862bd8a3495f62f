// PC Setup in Chromium against the mock back end: the summary, a running fix, the preset fix,
// the runtime files row and the game-files panel.
import { afterAll, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import type { PcCheck } from '../../src/backend/types';
import { setUpAnswers } from '../../mock/defaults';
import { defaultRuntimePackages } from '../../mock/runtimes';
import type { MockAnswer } from '../../mock/shell';
import { closeBrowser, emit, open } from './browser';

afterAll(closeBrowser);

const check = (over: Partial<PcCheck>): PcCheck => ({
  id: 'hags', title: 'Hardware-accelerated GPU scheduling', status: 'ok', detail: 'On.', fix: null, admin: false,
  reboot: false, measured: null, expected: null, ...over,
});
const CHECKS: PcCheck[] = [
  check({ id: 'gpu', title: 'Graphics card', detail: 'NVIDIA GeForce RTX 4070 · 12 GB VRAM' }),
  check({ id: 'preset', title: 'Settings for your VRAM', status: 'warn', detail: 'Recommended for 12 GB: Series X.',
    fix: 'Apply recommended', measured: { text: '{console}', vars: { console: 'Series S' } },
    expected: { text: '{console}', vars: { console: 'Series X' } } }),
  check({ id: 'hags', status: 'warn', detail: 'Turned off: DLSS Frame Generation may not start.', fix: 'Turn on',
    admin: true, reboot: true, measured: { text: 'Off', vars: {} }, expected: { text: 'On or Windows default', vars: {} } }),
];
// Every package stays missing: the start-up installation is refused.
const MISSING: Record<string, MockAnswer> = {
  runtime_status: { value: defaultRuntimePackages() },
  install_runtimes: { error: 'This build has no pinned digest for D3D12Core.dll' },
};

const VERIFIED: Record<string, MockAnswer> = {
  runtime_status: { value: defaultRuntimePackages().map((p) => ({ ...p, status: 'Verified', missing: [] })) },
};

async function openSetup(answers: Record<string, MockAnswer> = {}, runtimes = MISSING) {
  const opened = await open({
    reducedMotion: 'reduce',
    scenario: { answers: { ...setUpAnswers(), prepare_status: { value: { state: 'not_prepared' } },
      pc_checks: { value: CHECKS }, ...runtimes, ...answers } },
  });
  await opened.page.click('#tab-setup');
  await opened.page.locator('[data-check=hags]').waitFor();
  return opened;
}

const summary = (page: Page) => page.locator('[data-testid=setup-summary]').textContent();

describe('PC Setup', () => {
  test('the summary counts two warnings and one compile, and Fix all counts the back end fix and the preset', async () => {
    const { page, context } = await openSetup({}, VERIFIED);
    await page.locator('[data-check=runtimes].ok').waitFor();
    expect((await summary(page))?.trim()).toMatch(/^2 of 5 OK · 2 to fix · 1 to do +· checked at \d\d:\d\d:\d\d$/);
    expect(await page.locator('.setup .acts button').nth(1).textContent()).toContain('Fix all (2)');
    expect(await page.locator('[data-check=hags] .flag').allTextContents()).toEqual(['Admin', 'Restart']);
    await context.close();
  });

  test('while a fix runs every row button and Fix all are disabled; Check again stays', async () => {
    const { page, context } = await openSetup({ pc_fix: { value: 'Hardware-accelerated GPU scheduling turned on. Restart Windows to apply it.', delayMs: 800 } });
    await page.click('[data-check=hags] .end button');
    await expect.poll(() => page.locator('[data-check=preset] .end button').isDisabled()).toBe(true);
    expect(await page.locator('[data-check=shaders] .end button').isDisabled()).toBe(true);
    expect(await page.locator('.setup .acts button').nth(1).isDisabled()).toBe(true);
    expect(await page.locator('.setup .acts button').nth(0).isDisabled()).toBe(false);
    await page.locator('[data-check=hags] [data-testid=check-result]').waitFor();
    expect(await page.locator('[data-check=hags] [data-testid=check-result]').textContent())
      .toBe('Hardware-accelerated GPU scheduling turned on. Restart Windows to apply it.');
    await context.close();
  });

  test('a preset fix followed by an ok row shows Done and its text until Check again', async () => {
    const { page, context } = await openSetup();
    const fixed = CHECKS.map((c) => (c.id === 'preset' ? { ...c, status: 'ok' as const, fix: null } : c));
    await page.evaluate((value) => window.__velmoMock!.setAnswer('pc_checks', { value }), fixed);
    await page.click('[data-check=preset] .end button');
    await page.locator('[data-check=preset].ok').waitFor();
    expect(await page.locator('[data-check=preset] .state').textContent()).toBe('Done');
    expect(await page.locator('[data-check=preset] [data-testid=check-result]').textContent()).toBe('Recommended settings applied.');
    await page.locator('.setup .acts button').nth(0).click();
    await expect.poll(() => page.locator('[data-check=preset] .state').textContent()).toBe('OK');
    expect(await page.locator('[data-check=preset] [data-testid=check-result]').count()).toBe(0);
    await context.close();
  });

  test('a runtime files row with every package missing shows only the copy button', async () => {
    const { page, context } = await openSetup();
    const row = page.locator('[data-check=runtimes]');
    await row.waitFor();
    expect(await row.locator('.folders button').count()).toBe(1);
    expect(await row.locator('[data-testid=copy-runtime-path]').getAttribute('aria-label')).toBe('Copy runtime folder path');
    await context.close();
  });

  test('the game files panel shows the progress it is sent, and Cancel ends the check', async () => {
    const { page, context } = await openSetup({
      check_game_files: { value: { state: 'cancelled', total: 108, problems: [] }, delayMs: 1500 },
    });
    const status = page.locator('[data-testid=game-files-status]');
    await page.click('[data-testid=game-files-action]');
    await expect.poll(() => status.textContent()).toBe('Starting…');
    await emit(page, 'gamefiles-progress', { doneFiles: 12, totalFiles: 108, doneBytes: 1.25 * 2 ** 30, totalBytes: 10 * 2 ** 30, file: 'a.pak' });
    await expect.poll(() => status.textContent()).toBe('12 / 108 files · 1.3 of 10 GB');
    expect(await page.locator('[data-testid=game-files-action]').textContent()).toBe('Cancel');
    await page.click('[data-testid=game-files-action]');
    await expect.poll(() => status.textContent(), { timeout: 5000 }).toBe('The check was canceled.');
    expect(await page.locator('[data-testid=game-files] .bar').count()).toBe(0);
    await context.close();
  });
});
