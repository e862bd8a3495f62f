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

  test('the tab keys take over their keys: the default action is prevented for them alone', async () => {
    const { page, context } = await open({ reducedMotion: 'reduce' });
    await waitForPage(page, 'play');
    // Tab is the frame's, which sends it on into the page (access.test.ts).
    const prevented = await page.evaluate(() => ['ArrowRight', 'ArrowLeft', 'Home', 'End', 'a', 'Enter'].map((key) => {
      const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
      document.getElementById('tab-play')!.dispatchEvent(e);
      return e.defaultPrevented;
    }));
    expect(prevented).toEqual([true, true, true, true, false, false]);
    await context.close();
  });

  test('the tabs keep their place when going to and from Play', async () => {
    const { page, context } = await open({ reducedMotion: 'reduce' });
    await waitForPage(page, 'play');
    const places = async () => page.locator('[role="tab"]').evaluateAll((tabs) => tabs.map((t) => Math.round(t.getBoundingClientRect().left)));
    const onPlay = await places();
    await page.click('#tab-benchmark');
    await waitForPage(page, 'benchmark');
    expect(await places()).toEqual(onPlay);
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
    // the free width beside the tabs belongs to the bar
    const tabs = await page.locator('.tabs').boundingBox();
    await page.mouse.click(tabs!.x + tabs!.width + 12, tabs!.y + 8);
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

  test.each([[989, false], [990, true]])('a window %i px wide shows the Discord button: %s', async (width, shown) => {
    const { page, context } = await open({ viewport: { width, height: 700 } });
    await waitForPage(page, 'play');
    expect(await page.locator('.top .discord').isVisible()).toBe(shown);
    await context.close();
  });

  test('a late answer to isMaximized is ignored: the newer answer holds', async () => {
    // Asked at once while maximized, that first answer only arrives after the window was restored.
    const { page, context } = await open({ scenario: { window: { maximized: true }, maximizedDelaysMs: [1500] } });
    await waitForPage(page, 'play');
    await page.click('.wc button[data-maximized]');
    await page.locator('.wc button[aria-label="Maximize"]').waitFor();
    await page.waitForFunction(() => window.__velmoMock!.calls.filter((c) => c.name === 'window.isMaximized').length >= 2);
    await page.waitForTimeout(1800);
    expect(await page.locator('.wc button[aria-label="Restore"]').count()).toBe(0);
    expect(await page.locator('.wc button[aria-label="Maximize"]').count()).toBe(1);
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

const profile = { kind: 'profile', done: null, total: null, failed: false, diagnostic: false, reason: null, playedSecs: null, mods: [] };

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
    // the back end's sentence, without the name of the error class that carried it
    expect(await card.locator('.body').textContent()).toBe('Opening the link in your browser: xdg-open is missing');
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
  test('an info notice is held while focus is inside it and times out once focus has left', async () => {
    const { page, context } = await open({ clock: true, scenario: { answers: setUpAnswers() } });
    await page.locator('.win').waitFor();
    // The installed clock runs on by itself: stopped, only the test's own steps move it.
    await page.clock.pauseAt(Date.now() + 1_000);
    await emit(page, 'process-status', { ...profile, active: true, message: 'Starting NVIDIA Shader Profile' });
    await emit(page, 'process-status', { ...profile, active: false, message: 'On.' });
    const card = page.locator('.notice.info[role="status"]');
    await card.waitFor();
    await card.locator('.dismiss').focus();
    await page.clock.runFor(10_000);
    expect(await card.count()).toBe(1);
    await page.focus('#tab-play');
    await page.clock.runFor(5_900);
    expect(await card.count()).toBe(1);
    await page.clock.runFor(200);
    expect(await card.count()).toBe(0);
    await context.close();
  });

  // At zoom 1 the column's place is the style sheet's own.
  test.each([
    ['play', 78, 470],
    ['setup', 196, 262],
    ['console', 234, 470],
  ])('on %s the notice column starts %i px down and is %i px wide', async (id, top, width) => {
    const { page, context } = await open({ viewport: { width: 1040, height: 700 }, reducedMotion: 'reduce' });
    await waitForPage(page, 'play');
    if (id !== 'play') {
      await page.click(`#tab-${id}`);
      await waitForPage(page, id);
    }
    const host = await page.locator('[data-testid="notice-host"]').boundingBox();
    expect(host!.y).toBeCloseTo(top, 0);
    expect(host!.width).toBeCloseTo(width, 0);
    await context.close();
  });

  test.each(['setup', 'play', 'console'])('on %s at the smallest window four long notices stay whole and can all be reached', async (id) => {
    const { page, context } = await open({ viewport: { width: 820, height: 560 }, reducedMotion: 'reduce', languages: 'de-DE' });
    await waitForPage(page, 'play');
    if (id !== 'play') {
      await page.click(`#tab-${id}`);
      await waitForPage(page, id);
    }
    for (let i = 1; i <= 4; i++) {
      await emit(page, 'process-status', { ...profile, active: true, message: 'Starting NVIDIA Shader Profile' });
      await emit(page, 'process-status', {
        ...profile, active: false, failed: true,
        message: `${i}: Das Shader-Profil konnte nicht geschrieben werden, weil der Treiber die Einstellung gerade gesperrt hat`,
      });
    }
    const cards = page.locator('[data-testid="notice-host"] .notice');
    await expect.poll(() => cards.count()).toBe(4);
    const found = await page.evaluate(() => {
      const host = document.querySelector<HTMLElement>('[data-testid="notice-host"]')!;
      const out: string[] = [];
      if (host.getBoundingClientRect().bottom > innerHeight + 0.5) out.push('the column runs past the window');
      for (const card of host.querySelectorAll<HTMLElement>('.notice')) {
        card.scrollIntoView({ block: 'nearest' });
        const c = card.getBoundingClientRect(), h = host.getBoundingClientRect();
        const title = card.querySelector('.title')!.textContent!.slice(0, 2);
        if (c.top < h.top - 0.5 || c.bottom > h.bottom + 0.5) out.push(`${title} cannot be brought into view`);
        if (card.scrollHeight > card.clientHeight + 1) out.push(`${title} is cut`);
      }
      return out;
    });
    expect(found).toEqual([]);
    await context.close();
  });
});

describe('motion', () => {
  test('with motion off every looping animation is paused where it stands', async () => {
    const { page, context } = await open({ scenario: { answers: setUpAnswers() } });
    await waitForPage(page, 'play');
    await page.waitForFunction(() => !document.querySelector('.win.introing'));
    const loops = () => page.evaluate(() => document.getAnimations()
      .filter((a) => a.effect?.getTiming().iterations === Infinity)
      .map((a) => a.playState));
    // the game runs: the console tab's dot blinks, and motion goes off
    await emit(page, 'process-status', { ...profile, kind: 'play', active: true, message: 'Starting Play' });
    await page.locator('[data-testid="live-dot"]').waitFor();
    await page.locator('html[data-motion="off"]').waitFor();
    const states = await loops();
    expect(states.length).toBeGreaterThan(0);
    expect(states.filter((s) => s !== 'paused')).toEqual([]);
    await context.close();
  });
});

describe('page changes', () => {
  test('a press while a page change runs lands on the tab under it, and no view transition is started', async () => {
    const { page, context } = await open();
    await page.click('#tab-benchmark');
    await waitForPage(page, 'benchmark');
    await page.evaluate(() => {
      const w = window as unknown as { __started: number };
      w.__started = 0;
      const doc = document as unknown as Record<string, unknown>;
      const start = doc.startViewTransition as ((...a: unknown[]) => unknown) | undefined;
      if (start) {
        doc.startViewTransition = function (this: Document, ...a: unknown[]) {
          w.__started++;
          return start.apply(this, a);
        };
      }
      document.getElementById('tab-setup')!.click();
    });
    expect(await page.evaluate(() => document.documentElement.hasAttribute('data-vt'))).toBe(true);
    await page.click('#tab-mods');
    await waitForPage(page, 'mods');
    expect(await page.evaluate(() => (window as unknown as { __started: number }).__started)).toBe(0);
    await context.close();
  });
});
