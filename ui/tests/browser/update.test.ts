import { afterAll, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { calls, closeBrowser, open } from './browser';

afterAll(closeBrowser);

const UNREACHABLE = '[github-unreachable] GitHub cannot be reached: Could not connect to server';
const MIB = 1_048_576;

const versionButton = (page: Page) => page.locator('[data-testid="version-button"]');
const card = (page: Page) => page.locator('[data-testid="update-card"]');
const progressText = (page: Page) => page.locator('[data-testid="update-progress-text"]');
// The installed clock runs on by itself; the timed tests stop it and move it by hand.
const stopClock = async (page: Page) => page.clock.pauseAt(await page.evaluate(() => Date.now() + 1_000));

describe('the version button', () => {
  test('a manual check that finds nothing says "Up to date" for 3 s, then the version again', async () => {
    const { page, context, errors } = await open({ clock: true });
    const button = versionButton(page);
    await expect.poll(() => button.textContent()).toBe('v2.1.4');
    await stopClock(page);
    await button.click();
    await expect.poll(() => button.textContent()).toBe('Up to date');
    await page.clock.runFor(2_900);
    expect(await button.textContent()).toBe('Up to date');
    await page.clock.runFor(200);
    await expect.poll(() => button.textContent()).toBe('v2.1.4');
    // the start-up check and the manual one
    expect((await calls(page, 'command')).filter((c) => c.name === 'check_update')).toHaveLength(2);
    expect(errors).toEqual([]);
    await context.close();
  });

  test('a failed start-up check shows nothing; a failed manual check says so in the page’s words', async () => {
    const { page, context } = await open({ scenario: { answers: { check_update: { error: UNREACHABLE } } } });
    const button = versionButton(page);
    await expect.poll(async () => (await calls(page, 'command')).some((c) => c.name === 'check_update')).toBe(true);
    expect(await page.locator('.notice').count()).toBe(0);
    await button.click();
    const notice = page.locator('.notice.error', { hasText: 'Could not check for updates' });
    await notice.waitFor();
    expect(await notice.textContent()).toContain("GitHub, where Velmo's versions are published, cannot be reached.");
    expect(await notice.textContent()).not.toContain('[github-unreachable]');
    expect(await button.textContent()).toBe('v2.1.4');
    await context.close();
  });
});

describe('the update pill', () => {
  test('the card shows the size, then every stage of the install, and stays open while installing', async () => {
    const scenario = { update: { latest: '2.1.5', assetSize: 40 * MIB, stepMs: 300 } };
    const { page, context, errors } = await open({ scenario, clock: true });
    const pill = page.locator('[data-testid="update-pill"]');
    await pill.waitFor();
    await stopClock(page);
    expect(await pill.textContent()).toContain('Update 2.1.5');
    expect(await pill.getAttribute('aria-expanded')).toBe('false');
    await pill.click();
    await card(page).waitFor();
    expect(await pill.getAttribute('aria-expanded')).toBe('true');
    expect(await card(page).getAttribute('role')).toBe('dialog');
    expect(await card(page).getByRole('heading').textContent()).toBe('Velmo 2.1.5');
    expect(await card(page).textContent()).toContain('40 MB · checked with SHA-256');

    await card(page).getByRole('button', { name: 'Update and restart' }).click();
    await expect.poll(() => progressText(page).textContent()).toBe('Preparing the update…');
    const fill = card(page).locator('.bar .fill');
    const seen: Array<[string | null, string | null]> = [];
    for (let step = 0; step < 8; step++) {
      await page.clock.runFor(300);
      seen.push([await progressText(page).textContent(), await fill.evaluate((e) => (e as HTMLElement).style.width)]);
      if (step === 2) {
        // neither Escape nor a press outside closes the card while installing
        await page.keyboard.press('Escape');
        await page.mouse.click(300, 500);
        expect(await card(page).count()).toBe(1);
      }
    }
    expect(seen).toEqual([
      ['Downloading · 1 of 40 MB', '0%'],
      ['Downloading · 10 of 40 MB', '25%'],
      ['Downloading · 20 of 40 MB', '50%'],
      ['Downloading · 30 of 40 MB', '75%'],
      ['Downloading · 40 of 40 MB', '100%'],
      ['Verifying the download…', '100%'],
      ['Installing…', '100%'],
      ['Restarting…', '100%'],
    ]);
    const install = (await calls(page, 'command')).find((c) => c.name === 'install_update');
    expect(install?.args).toEqual({ taverinExe: '' });
    expect(errors).toEqual([]);
    await context.close();
  });

  test('a failed install says so, keeps the pill and gives back the buttons; then Escape and an outside press close the card', async () => {
    const failWith = '[github-unreachable] GitHub cannot be reached: timeout';
    const scenario = { update: { latest: '2.1.5', stepMs: 20, failWith } };
    const { page, context } = await open({ scenario });
    const pill = page.locator('[data-testid="update-pill"]');
    await pill.click();
    await card(page).getByRole('button', { name: 'Update and restart' }).click();
    const notice = page.locator('.notice.error', { hasText: 'The update failed' });
    await notice.waitFor();
    expect(await notice.textContent()).toContain('Nothing was installed.');
    await card(page).getByRole('button', { name: 'Later' }).waitFor();
    expect(await progressText(page).count()).toBe(0);

    await page.keyboard.press('Escape');
    await expect.poll(() => card(page).count()).toBe(0);
    await pill.click();
    await card(page).waitFor();
    // a press on the pill itself toggles rather than counting as outside
    await pill.click();
    await expect.poll(() => card(page).count()).toBe(0);
    await pill.click();
    await page.mouse.click(300, 500);
    await expect.poll(() => card(page).count()).toBe(0);
    await pill.click();
    await card(page).getByRole('button', { name: 'Later' }).click();
    await expect.poll(() => card(page).count()).toBe(0);
    expect(await pill.count()).toBe(1);
    await context.close();
  });

  test('the card fits its text in German and Russian', async () => {
    for (const language of ['de', 'ru']) {
      const scenario = { update: { latest: '2.1.5', assetSize: 48 * MIB } };
      const { page, context } = await open({ scenario, languages: language });
      await page.locator('[data-testid="update-pill"]').click();
      await card(page).waitFor();
      const overflow = await card(page).evaluate((c) => {
        const box = c.getBoundingClientRect();
        return [...c.querySelectorAll('button, h2, p')].filter((e) => {
          const r = e.getBoundingClientRect();
          return r.left < box.left || r.right > box.right || e.scrollWidth > e.clientWidth + 1;
        }).map((e) => e.textContent);
      });
      expect(overflow).toEqual([]);
      await context.close();
    }
  });
});
