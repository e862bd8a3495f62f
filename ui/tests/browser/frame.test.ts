import { afterAll, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { bootstrapInfo } from '../../mock/defaults';
import { calls, closeBrowser, emit, open } from './browser';
import { setUpAnswers } from '../../mock/defaults';
import { defaultRuntimePackages } from '../../mock/runtimes';

afterAll(closeBrowser);

const selectedTab = (page: Page) => page.locator('[role="tab"][aria-selected="true"]').getAttribute('id');
const focusedTab = (page: Page) => page.evaluate(() => document.activeElement?.id);

async function waitForPage(page: Page, id: string) {
  await page.locator(`.win[data-page="${id}"]`).waitFor();
  await page.locator(`#panel-${id}[role="tabpanel"][aria-labelledby="tab-${id}"]`).waitFor();
}

describe('tabs', () => {
  test('a click switches the page; the current tab alone is reachable by Tab and controls the panel', async () => {
    const { page, context } = await open();
    await waitForPage(page, 'play');
    await page.click('#tab-benchmark');
    await waitForPage(page, 'benchmark');
    expect(await selectedTab(page)).toBe('tab-benchmark');
    expect(await page.getAttribute('#tab-benchmark', 'tabindex')).toBe('0');
    expect(await page.getAttribute('#tab-benchmark', 'aria-controls')).toBe('panel-benchmark');
    expect(await page.getAttribute('#tab-play', 'tabindex')).toBe('-1');
    expect(await page.getAttribute('#tab-play', 'aria-controls')).toBeNull();
    // the page's backdrop follows, and the play loop is hidden away from Play
    expect(await page.locator('.still.benchmark').count()).toBe(1);
    expect(await page.locator('video.bgv.away').count()).toBe(1);
    await context.close();
  });

  // With motion on the page changes inside a view transition, after the key handler has returned.
  test.each(['reduce', 'no-preference'] as const)('with motion %s, arrow keys wrap around, Home and End jump, and focus follows the selected tab', async (reducedMotion) => {
    const { page, context } = await open({ reducedMotion });
    await waitForPage(page, 'play');
    await page.focus('#tab-play');
    const steps: Array<[string, string]> = [
      ['ArrowLeft', 'console'], ['ArrowRight', 'play'], ['End', 'console'], ['Home', 'play'], ['ArrowRight', 'benchmark'],
    ];
    for (const [key, id] of steps) {
      await page.keyboard.press(key);
      await waitForPage(page, id);
      expect(await focusedTab(page)).toBe(`tab-${id}`);
    }
    await page.keyboard.press('a');
    expect(await selectedTab(page)).toBe('tab-benchmark');
    await context.close();
  });

  test('PC Setup opens by itself on the first start, and only then', async () => {
    // Without motion the frame navigates at once, so the page is settled when the frame is shown.
    const { page, context } = await open({ storage: {}, reducedMotion: 'reduce', scenario: { answers: setUpAnswers() } });
    await waitForPage(page, 'setup');
    expect(await page.evaluate(() => localStorage.getItem('velmo.setupSeen'))).toBe('1');
    await page.reload();
    await page.waitForFunction(() => performance.getEntriesByName('velmo:frame-shown').length > 0);
    expect(await page.getAttribute('.win', 'data-page')).toBe('play');
    await context.close();
  });
});

describe('title bar', () => {
  test('the window buttons drive the window, and maximize turns into restore', async () => {
    const { page, context } = await open();
    await waitForPage(page, 'play');
    await page.click('.wc button[aria-label="Minimize"]');
    await page.click('.wc button[aria-label="Maximize"]');
    await page.locator('.wc button[aria-label="Restore"]').waitFor();
    await page.click('.wc button.x');
    const ops = (await calls(page, 'shell')).map((c) => c.name).filter((n) => !n.startsWith('window.is'));
    expect(ops).toEqual(['window.minimize', 'window.toggleMaximize', 'window.close']);
    await context.close();
  });

  test('a press on the bar moves the window; a press on a tab or button inside does not', async () => {
    const { page, context } = await open();
    await waitForPage(page, 'play');
    const drags = async () => (await calls(page, 'shell')).filter((c) => c.name === 'window.startDragging').length;
    const bar = await page.locator('header.top').boundingBox();
    await page.mouse.click(bar!.x + bar!.width * .6, bar!.y + 8);
    expect(await drags()).toBe(1);
    await page.click('[data-testid="status-chip"]');
    expect(await drags()).toBe(2);
    await page.click('#tab-mods');
    await page.click('.wc button[aria-label="Minimize"]');
    expect(await drags()).toBe(2);
    await context.close();
  });

  test('the status chip reads Ready with tone ok, and only tells screen readers its words', async () => {
    const { page, context } = await open({ scenario: { answers: setUpAnswers() } });
    const chip = page.locator('[data-testid="status-chip"]');
    await chip.waitFor();
    expect(await chip.getAttribute('data-tone')).toBe('ok');
    expect(await chip.locator('.words').getAttribute('aria-hidden')).toBe('true');
    expect(await chip.locator('[role="status"]').textContent()).toBe('Ready');
    expect(await chip.locator('.dot.loop').count()).toBe(0);
    await context.close();
  });

  test('the frame is laid out at the base size and zoomed to fill the window', async () => {
    const { page, context } = await open({ viewport: { width: 1300, height: 800 } });
    const frame = page.locator('.win');
    await frame.waitFor();
    const style = await frame.evaluate((el) => ({ w: el.style.width, h: el.style.height, z: Number(el.style.zoom) }));
    expect(style.w).toBe('1137.5px');
    expect(style.h).toBe('700px');
    expect(style.z).toBeCloseTo(800 / 700, 5);
    expect(await page.evaluate(() => document.scrollingElement!.scrollHeight <= innerHeight)).toBe(true);
    await context.close();
  });
});

describe('notices', () => {
  test('a build without a community link shows no Discord button', async () => {
    const { page, context } = await open({
      scenario: { answers: { bootstrap: { value: bootstrapInfo({ links: ['nvidia-driver'] }) } } },
    });
    await page.locator('.win').waitFor();
    expect(await page.locator('.top .discord').count()).toBe(0);
    await context.close();
  });

  test('a failing Discord link shows an error notice that stays until dismissed', async () => {
    const { page, context } = await open({
      clock: true,
      scenario: { answers: { open_link: { error: 'Opening the link in your browser: xdg-open is missing' } } },
    });
    await page.click('.top .discord');
    const card = page.locator('.notice.error[role="alert"]');
    await card.waitFor();
    expect(await card.locator('.title').textContent()).toBe('Could not open Discord');
    expect(await card.locator('.body').textContent()).toBe(
      'BackendError: Opening the link in your browser: xdg-open is missing');
    await page.clock.runFor(60_000);
    expect(await card.count()).toBe(1);
    await card.locator('.dismiss').click();
    expect(await card.count()).toBe(0);
    await context.close();
  });

  test('the end of a shader-profile run is an info notice that times out, held while the pointer is on it', async () => {
    // Every runtime in place: no installation's notice of its own comes in between.
    const runtimes = { packages: defaultRuntimePackages().map((p) => ({ ...p, status: 'Verified' as const, missing: [] })) };
    const { page, context } = await open({ clock: true, scenario: { answers: setUpAnswers(), runtimes } });
    await page.locator('.win').waitFor();
    // From here the page's time moves only by runFor: the notice's seconds never pass while the
    // test waits for the card or moves the pointer, however slow the machine is.
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    const status = { kind: 'profile', done: null, total: null, failed: false, diagnostic: false, reason: null, playedSecs: null, mods: [] };
    await emit(page, 'process-status', { ...status, active: true, message: 'Starting NVIDIA Shader Profile' });
    await emit(page, 'process-status', { ...status, active: false, message: 'On.' });
    const card = page.locator('.notice.info[role="status"]');
    await card.waitFor();
    expect(await card.locator('.title').textContent()).toBe('On.');
    await card.hover();
    await page.clock.runFor(10_000);
    expect(await card.count()).toBe(1);
    await page.mouse.move(5, 400);
    await page.clock.runFor(5_900);
    expect(await card.count()).toBe(1);
    await page.clock.runFor(200);
    expect(await card.count()).toBe(0);
    await context.close();
  });
});

describe('page transitions', () => {
  test('a press at the very start of a transition still lands on the tab under it', async () => {
    const { page, context } = await open();
    await page.click('#tab-benchmark');
    await waitForPage(page, 'benchmark');
    // Between two pages past Play the tabs stay in place, so the press may be replayed at once.
    const replayed = await page.evaluate(async () => {
      const mods = document.getElementById('tab-mods')!;
      const box = mods.getBoundingClientRect();
      const at = { clientX: box.left + box.width / 2, clientY: box.top + box.height / 2, bubbles: true };
      let clicks = 0;
      mods.addEventListener('click', () => clicks++);
      document.getElementById('tab-setup')!.click();
      // the press arrives before the transition has recorded anything
      document.documentElement.dispatchEvent(new PointerEvent('pointerdown', at));
      // the click comes once the transition's update has shown the new page
      const frame = document.querySelector('.win')!;
      while (frame.getAttribute('data-page') !== 'setup') await new Promise((r) => requestAnimationFrame(r));
      await new Promise((r) => setTimeout(r, 0));
      document.documentElement.dispatchEvent(new MouseEvent('click', at));
      return clicks;
    });
    expect(replayed).toBe(1);
    await waitForPage(page, 'mods');
    await context.close();
  });
});
