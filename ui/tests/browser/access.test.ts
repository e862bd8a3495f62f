// Every page, prompt, drawer and dialog checked by axe-core against WCAG 2.1 A and AA and by the
// pixel contrast check (contrast.ts), in English and in Russian, and what a player who only uses
// the keyboard meets.
import { afterAll, describe, expect, test } from 'vitest';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { Page } from 'playwright-core';
import { sampleRuns } from '../../mock/benchmark';
import { bootstrapInfo, setUpAnswers } from '../../mock/defaults';
import type { MockAnswer } from '../../mock/shell';
import { calls, closeBrowser, emit, open } from './browser';
import { shortfalls, type Shortfall } from './contrast';

afterAll(closeBrowser);

const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

interface Found {
  rule: string;
  nodes: string[];
}

// Waits for every animation that ends to have ended, so colours are read as they stay.
export async function still(page: Page) {
  await page.waitForFunction(() => document.getAnimations().every((a) => {
    const end = a.effect?.getComputedTiming().endTime;
    return a.playState !== 'running' || end === Infinity;
  }));
}

// The rules broken in the window as it is now, each with the elements that break it.
async function violations(page: Page): Promise<Found[]> {
  await still(page);
  // Evaluated through the driver, which the page's script policy does not govern.
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(AXE);
  return page.evaluate(async (tags) => {
    const axe = (window as unknown as { axe: { run: (ctx: unknown, o: unknown) => Promise<{ violations: { id: string; nodes: { target: string[]; failureSummary?: string }[] }[] }> } }).axe;
    const result = await axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] });
    return result.violations.map((v) => ({
      rule: v.id,
      nodes: v.nodes.map((n) => `${n.target.join(' ')}: ${n.failureSummary ?? ''}`),
    }));
  }, TAGS);
}

function answers(language: string, over: (info: ReturnType<typeof bootstrapInfo>) => void = () => {}): Record<string, MockAnswer> {
  const base = setUpAnswers();
  const info = (base.bootstrap as { value: ReturnType<typeof bootstrapInfo> }).value;
  info.config.language = language;
  info.config.shortcutsAsked = true;
  info.config.savesOffered = true;
  over(info);
  return base;
}

async function settle(page: Page) {
  await page.locator('.win:not(.introing)').waitFor();
  await page.waitForFunction(() => !document.documentElement.hasAttribute('data-vt'));
}

async function toPage(page: Page, id: string) {
  await page.locator(`#tab-${id}`).click();
  await page.locator(`.win[data-page="${id}"] .page[data-for="${id}"]`).waitFor();
  await settle(page);
}

describe.each(['en', 'ru'])('axe finds nothing to mend (%s)', (language) => {
  test('on every page and every Settings tab, with a notice, the drawer, the update card and the report', async () => {
    const { page, context, errors } = await open({
      scenario: {
        answers: { ...answers(language), start_process: { error: 'The core refused' }, create_shortcuts: { error: 'No Desktop' } },
        update: { latest: '2.1.5', assetSize: 40 * 1_048_576 },
        benchmark: { runs: sampleRuns() },
      },
      reducedMotion: 'reduce',
    });
    await settle(page);
    const seen: Record<string, Found[]> = {};
    const faint: Record<string, Shortfall[]> = {};
    const check = async (name: string) => {
      seen[name] = await violations(page);
      faint[name] = await shortfalls(page);
    };
    await check('play');
    await page.locator('[data-testid="play-button"]').click();
    await page.locator('[data-testid="failure-notice"]').waitFor();
    await check('play with a notice');

    await page.locator('[data-testid="under-line"] .lnk').click();
    await page.locator('.drawer.open').waitFor();
    await check('quick settings');
    await page.keyboard.press('Escape');
    await page.locator('.drawer:not(.open)').waitFor({ state: 'attached' });

    await page.locator('[data-testid="update-pill"]').click();
    await page.locator('[data-testid="update-card"]').waitFor();
    await check('update card');
    await page.keyboard.press('Escape');

    for (const id of ['benchmark', 'setup', 'mods', 'console']) {
      await toPage(page, id);
      if (id === 'benchmark') await page.locator('tr[data-run="run-b1"]').waitFor();
      await check(id);
      if (id !== 'benchmark') continue;
      await page.locator('tr[data-run="run-b1"] .pick').click();
      await page.locator('tr[data-run="run-b2"] .pick').click();
      await page.locator('[data-testid="bench-compare"]').waitFor();
      await check('benchmark comparison');
      await page.locator('.gen .btn.primary').click();
      await page.locator('[data-testid="bench-report"] canvas').waitFor();
      await check('benchmark report');
      await page.keyboard.press('Escape');
      await page.locator('[data-testid="bench-report"]').waitFor({ state: 'detached' });
    }
    await toPage(page, 'settings');
    for (const tab of ['graphics', 'upscaling', 'paths', 'advanced']) {
      await page.locator(`[data-testid="settings-tab-${tab}"]`).click();
      await check(`settings ${tab}`);
    }
    // the lasting notice of a failed shortcut creation, over Settings
    await page.locator('[data-testid="settings-tab-paths"]').click();
    await page.locator('[data-testid="create-shortcuts"] button').click();
    await page.locator('.notice.error').waitFor();
    await check('settings with a notice');

    expect(seen).toEqual(Object.fromEntries(Object.keys(seen).map((k) => [k, []])));
    expect(faint).toEqual(Object.fromEntries(Object.keys(faint).map((k) => [k, []])));
    expect(errors).toEqual([]);
    await context.close();
  }, 180_000);

  test('on the first-run form, the shortcuts question and each self-install prompt', async () => {
    const seen: Record<string, Found[]> = {};
    const faint: Record<string, Shortfall[]> = {};
    const firstRun = bootstrapInfo();
    firstRun.config.language = language;
    firstRun.config.shortcutsAsked = true;
    const prompts: [string, Record<string, MockAnswer>, string][] = [
      ['first run', { bootstrap: { value: firstRun } }, '[data-testid="first-run"]'],
      ['shortcuts', answers(language, (i) => { i.config.shortcutsAsked = false; }), '[data-testid="shortcuts-prompt"]'],
      ...(['copy', 'download'] as const).map((mode): [string, Record<string, MockAnswer>, string] => [
        `self-install ${mode}`,
        answers(language, (i) => {
          i.selfInstall = {
            state: 'offer', mode, defaultDir: '/home/player/Velmo', currentDir: '/home/player/Downloads/velmo',
            drives: [{ root: '/home', freeBytes: 1e11, totalBytes: 5e11 }, { root: '/mnt', freeBytes: 2e8, totalBytes: 1e12 }],
            lowSpaceBytes: 1e9, inPlace: false, exeName: 'velmo-launcher',
          };
        }),
        '[data-testid="selfinstall-prompt"]',
      ]),
      ['extract the zip', answers(language, (i) => {
        i.selfInstall = { state: 'extractZip', mode: null, defaultDir: '', currentDir: '', drives: [], lowSpaceBytes: 0, inPlace: false, exeName: 'velmo-launcher' };
      }), '[data-testid="selfinstall-prompt"]'],
    ];
    for (const [name, scenario, shown] of prompts) {
      const { page, context } = await open({ scenario: { answers: scenario }, reducedMotion: 'reduce' });
      await page.locator(shown).waitFor();
      await settle(page);
      seen[name] = await violations(page);
      faint[name] = await shortfalls(page);
      await context.close();
    }
    expect(seen).toEqual(Object.fromEntries(Object.keys(seen).map((k) => [k, []])));
    expect(faint).toEqual(Object.fromEntries(Object.keys(faint).map((k) => [k, []])));
  }, 120_000);
});

const focused = (page: Page) =>
  page.evaluate(() => {
    const a = document.activeElement as HTMLElement | null;
    if (!a || a === document.body) return 'body';
    return a.getAttribute('aria-label') || a.textContent?.trim() || a.tagName;
  });

describe('by keys alone', () => {
  test('a prompt holds the keyboard: Tab goes round its buttons, the page is inert, Escape answers No', async () => {
    const { page, context } = await open({ scenario: { answers: answers('en', (i) => { i.config.shortcutsAsked = false; }) } });
    const card = page.getByRole('dialog', { name: 'Shortcuts' });
    await card.waitFor();
    await expect.poll(() => focused(page)).toBe('Yes');
    const walk: string[] = [];
    for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']) {
      await page.keyboard.press(key);
      walk.push(await focused(page));
    }
    expect(walk).toEqual(['No', 'Yes', 'No', 'Yes']);
    expect(await page.locator('.page').evaluate((p) => p.closest('[inert]') !== null)).toBe(true);
    // the window's own buttons stay live for the pointer
    expect(await page.locator('.top .wc button').first().evaluate((b) => b.closest('[inert]') === null)).toBe(true);
    await page.keyboard.press('Escape');
    await expect.poll(() => page.locator('[data-testid="shortcuts-prompt"]').count()).toBe(0);
    const saved = (await calls(page, 'command')).filter((c) => c.name === 'save_config');
    expect(saved.at(-1)?.args).toMatchObject({ config: { shortcutsAsked: true } });
    expect((await calls(page, 'command')).some((c) => c.name === 'create_shortcuts')).toBe(false);
    // the page takes the keyboard back at its first control
    await expect.poll(() => page.evaluate(() => document.querySelector('.page')?.contains(document.activeElement))).toBe(true);
    expect(await page.locator('.page').evaluate((p) => p.closest('[inert]') === null)).toBe(true);
    await context.close();
  });

  test('after the tab strip Tab enters the page shown, then the title bar, then the notices, and round', async () => {
    const { page, context } = await open({
      scenario: { answers: { ...answers('en'), check_update: { error: 'offline' } }, runtimes: { packages: [] } },
      reducedMotion: 'reduce',
    });
    await settle(page);
    await page.locator('[data-testid="version-button"]').click();
    await page.locator('.notice.error', { hasText: 'Could not check for updates' }).waitFor();
    await toPage(page, 'settings');
    await page.locator('#tab-settings').focus();
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.querySelector('.page')?.contains(document.activeElement))).toBe(true);
    const walk: string[] = [];
    for (const key of ['Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Tab', 'Tab']) {
      await page.keyboard.press(key);
      walk.push(await page.evaluate(() => document.activeElement?.id || document.activeElement?.getAttribute('aria-label') || ''));
    }
    // the strip, then round to the end: the notice, the window's close button; and forth again
    expect(walk).toEqual(['tab-settings', 'Dismiss', 'Close', 'Dismiss', 'tab-settings']);
    await context.close();
  });

  test('focus lands somewhere after each closing: the update card, a notice, All settings', async () => {
    const { page, context } = await open({
      scenario: { answers: answers('en'), update: { latest: '2.1.5', assetSize: 40 * 1_048_576 } },
      reducedMotion: 'reduce',
    });
    await settle(page);
    const pill = page.locator('[data-testid="update-pill"]');
    await pill.focus();
    await page.keyboard.press('Enter');
    await page.locator('[data-testid="update-card"]').waitFor();
    await page.keyboard.press('Escape');
    await page.locator('[data-testid="update-card"]').waitFor({ state: 'detached' });
    expect(await pill.evaluate((p) => p === document.activeElement)).toBe(true);
    await page.keyboard.press('Enter');
    await page.locator('[data-testid="update-card"]').waitFor();
    await page.getByRole('button', { name: 'Later' }).focus();
    await page.keyboard.press('Enter');
    await page.locator('[data-testid="update-card"]').waitFor({ state: 'detached' });
    expect(await pill.evaluate((p) => p === document.activeElement)).toBe(true);

    // "All settings" in the drawer: Settings takes the keyboard at its heading
    await page.locator('[data-testid="under-line"] .lnk').focus();
    await page.keyboard.press('Enter');
    await page.locator('.drawer.open').waitFor();
    await page.getByRole('button', { name: 'All settings' }).focus();
    await page.keyboard.press('Enter');
    await page.locator('.win[data-page="settings"]').waitFor();
    await expect.poll(() => page.evaluate(() => document.activeElement?.matches('.page h2') ?? false)).toBe(true);
    await context.close();
  });

  test('a notice that goes hands the keyboard on; one never hides the control that has it', async () => {
    const { page, context } = await open({
      scenario: {
        answers: {
          ...answers('en', (i) => { i.config.shortcutsAsked = false; }),
          create_shortcuts: { error: 'The Desktop folder does not exist' },
          check_update: { error: 'offline' },
        },
        runtimes: { packages: [] },
      },
      reducedMotion: 'reduce',
    });
    await page.getByRole('dialog', { name: 'Shortcuts' }).waitFor();
    await expect.poll(() => focused(page)).toBe('Yes');
    await page.keyboard.press('Enter');
    await page.locator('.notice.error', { hasText: 'The shortcuts could not be created' }).waitFor();
    await expect.poll(() => page.evaluate(() => document.querySelector('.page')?.contains(document.activeElement))).toBe(true);
    await page.locator('[data-testid="version-button"]').focus();
    await page.keyboard.press('Enter');
    await page.locator('.notice.error', { hasText: 'Could not check for updates' }).waitFor();

    // every control of Settings and Mods, reached by Tab, stands clear of the notices
    const covered = () => page.evaluate(() => {
      const a = document.activeElement as HTMLElement | null;
      if (!a || a.closest('[data-notice]')) return null;
      const r = a.getBoundingClientRect();
      const over = [...document.querySelectorAll<HTMLElement>('[data-notice]')].some((n) => {
        const b = n.getBoundingClientRect();
        return getComputedStyle(n).visibility !== 'hidden' && b.left < r.right && r.left < b.right && b.top < r.bottom && r.top < b.bottom;
      });
      return over ? a.getAttribute('aria-label') || a.textContent?.trim() || a.tagName : null;
    });
    // and shows the ring: its outline, or a tab's ring drawn round its label
    const ringless = () => page.evaluate(() => {
      const a = document.activeElement as HTMLElement | null;
      if (!a || a === document.body) return null;
      const ring = getComputedStyle(a).outlineStyle !== 'none' || getComputedStyle(a, '::after').outlineStyle !== 'none';
      return ring ? null : a.getAttribute('aria-label') || a.textContent?.trim() || a.tagName;
    });
    const hidden: string[] = [];
    for (const id of ['settings', 'mods']) {
      await toPage(page, id);
      await page.locator(`#tab-${id}`).focus();
      for (let i = 0; i < 40; i++) {
        await page.keyboard.press('Tab');
        if (await page.evaluate(() => document.activeElement?.closest('.top') !== null)) break;
        const c = await covered();
        if (c) hidden.push(`${id}: ${c}`);
        const r = await ringless();
        if (r) hidden.push(`${id}: no ring on ${r}`);
      }
    }
    expect(hidden).toEqual([]);

    // dismissing the first notice hands the keyboard to the next one, the last to the page
    const dismiss = page.locator('[data-notice] .dismiss');
    await dismiss.first().focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => dismiss.count()).toBe(1);
    expect(await dismiss.first().evaluate((d) => d === document.activeElement)).toBe(true);
    await page.keyboard.press('Enter');
    await expect.poll(() => dismiss.count()).toBe(0);
    await expect.poll(() => page.evaluate(() => document.querySelector('.page')?.contains(document.activeElement))).toBe(true);
    await context.close();
  });

  test("a notice's Open the console gives the keyboard to the Console", async () => {
    const { page, context } = await open({
      scenario: { answers: { ...answers('en'), start_process: { error: 'The core refused' } } },
      reducedMotion: 'reduce',
    });
    await settle(page);
    await page.locator('[data-testid="play-button"]').click();
    const action = page.getByRole('button', { name: 'Open the console' });
    await action.focus();
    await page.keyboard.press('Enter');
    await page.locator('.win[data-page="console"]').waitFor();
    await expect.poll(() => page.evaluate(() => document.querySelector('.page')?.contains(document.activeElement))).toBe(true);
    await context.close();
  });
});

describe('what a screen reader hears and motion', () => {
  test('a key ends the intro, as a press does', async () => {
    // The page clock stands still, so only the key can end it.
    const { page, context } = await open({ scenario: { answers: answers('en') }, intro: true, clock: true });
    await page.locator('.win.introing').waitFor();
    await page.keyboard.press('Space');
    await page.locator('.win:not(.introing)').waitFor();
    await context.close();
  });


  test('a slider says its value as shown, the version button what it does, symbols stay out of names, one heading level', async () => {
    const { page, context } = await open({ scenario: { answers: answers('en') }, reducedMotion: 'reduce' });
    await settle(page);
    expect(await page.locator('.page h2').first().getAttribute('data-testid')).toBe('play-headline');
    expect(await page.locator('.page h1').count()).toBe(0);
    expect(await page.getByRole('button', { name: 'v2.1.4: check for updates' }).count()).toBe(1);
    await toPage(page, 'setup');
    for (const name of ['Copy my PC info', 'Export logs']) {
      const button = page.getByRole('button', { name, exact: true });
      expect(await button.count(), name).toBe(1);
    }
    await toPage(page, 'settings');
    const gamma = page.locator('[data-testid="ctl-gamma"]');
    await gamma.waitFor();
    const shown = await page.locator('[data-row="gamma"] output').textContent();
    expect(await gamma.getAttribute('aria-valuetext')).toBe(shown);
    expect(shown).not.toBe(await gamma.inputValue());
    await context.close();
  });

  test.each([
    ['the system asks for reduced motion', { reducedMotion: 'reduce' as const }, 'none'],
    ['motion is off', { reducedMotion: 'no-preference' as const }, 'paused'],
  ])('while %s no loop runs, PLAY\'s ring included', async (_, options, expected) => {
    const { page, context } = await open({ scenario: { answers: answers('en') }, ...options });
    await settle(page);
    await page.locator('[data-testid="play-button"] .ring').waitFor({ state: 'attached' });
    if (expected === 'paused') await page.evaluate(() => document.documentElement.setAttribute('data-motion', 'off'));
    const running = await page.evaluate(() => document.getAnimations()
      .filter((a) => a.playState === 'running' && a.effect?.getComputedTiming().endTime === Infinity)
      .map((a) => (a as CSSAnimation).animationName ?? 'script'));
    expect(running).toEqual([]);
    await context.close();
  });
});
