import { afterAll, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { calls, closeBrowser, emit, open, type OpenOptions } from './browser';
import { bootstrapInfo } from '../../mock/defaults';

afterAll(closeBrowser);

const PATHS = { gameDir: '/games/zerath', taverinExe: '/opt/velmo/taverin.exe', dataDir: '/home/p/data', cacheDir: '/home/p/cache', shaderReplace: '' };

function withPaths(paths: Partial<typeof PATHS>, extra: OpenOptions['scenario'] = {}): OpenOptions {
  const info = bootstrapInfo();
  info.config.paths = { ...PATHS, ...paths };
  return { scenario: { ...extra, answers: { bootstrap: { value: info }, ...extra.answers } } };
}

const status = (over: Record<string, unknown>) => ({
  kind: 'play', active: true, message: '', done: null, total: null, failed: false, diagnostic: false,
  reason: null, playedSecs: null, mods: [], ...over,
});

const button = (page: Page) => page.locator('[data-testid="play-button"]');
const screenIs = (page: Page, screen: string) => page.locator(`[data-testid="play-button"][data-screen="${screen}"]`).waitFor();
const commandNames = async (page: Page) => (await calls(page, 'command')).map((c) => c.name);

describe('first run', () => {
  test('a refused folder shows the reason; a valid one completes the form, and Continue opens PC Setup once', async () => {
    const options = withPaths({ gameDir: '' }, { dialog: '/games/wrong' });
    const { page, context } = await open({ ...options, storage: {}, reducedMotion: 'reduce' });
    const form = page.locator('[data-testid="first-run"]');
    await form.waitFor();
    // the saved paths were checked at start; from now on the back end refuses the folder
    await page.waitForFunction(() => window.__velmoMock!.calls.filter((c) => c.name === 'check_path').length === 3);
    await page.evaluate(() => window.__velmoMock!.setAnswer('check_path', { error: 'Select the folder containing game_scarlett_master.exe' }));
    const go = form.getByRole('button', { name: 'Continue' });
    expect(await go.isDisabled()).toBe(true);
    await form.getByRole('button', { name: 'Choose folder' }).click();
    const detail = page.locator('[data-testid="first-run-folder-detail"].bad');
    await detail.waitFor();
    expect(await detail.textContent()).toBe('Select the folder containing game_scarlett_master.exe');
    expect(await go.isDisabled()).toBe(true);
    const picked = (await calls(page, 'shell')).find((c) => c.name === 'dialog.open');
    expect(picked?.args).toMatchObject({ directory: true, title: 'Game folder' });

    await page.evaluate(() => window.__velmoMock!.setAnswer('check_path', { value: null }));
    await form.getByRole('button', { name: 'Choose folder' }).click();
    await page.locator('[data-testid="first-run-folder"].ok').waitFor();
    expect(await page.locator('[data-testid="first-run-folder-detail"]').textContent()).toBe('/games/wrong');
    await page.locator('[data-testid="first-run-files"].ok').waitFor();
    // the form stays until Continue, though the paths are now valid
    expect(await form.count()).toBe(1);
    await go.click();
    await page.locator('.win[data-page="setup"]').waitFor();
    const saved = (await calls(page, 'command')).filter((c) => c.name === 'save_config').at(-1);
    expect((saved?.args as { config: { paths: { gameDir: string } } }).config.paths.gameDir).toBe('/games/wrong');

    await page.click('#tab-play');
    await button(page).waitFor();
    expect(await form.count()).toBe(0);
    await context.close();
  });
});

describe('a run', () => {
  test('LAUNCHING, then COMPILING at one width while the percentage grows, then STOP on a frame-rate line', async () => {
    const { page, context } = await open(withPaths({}));
    await screenIs(page, 'may-compile');
    await button(page).click();
    const played = Date.now();
    await screenIs(page, 'starting');
    expect(await page.locator('[data-testid="play-label"]').textContent()).toBe('LAUNCHING');
    expect(await commandNames(page)).toContain('start_process');
    await emit(page, 'process-status', status({ message: 'Starting Play' }));
    await emit(page, 'process-status', status({ message: '@shaders 1500', done: 9, total: 100 }));
    await screenIs(page, 'compiling-shaders');
    expect(await page.locator('[data-testid="play-label"]').textContent()).toBe('COMPILING 9%');
    const width = async () => (await button(page).boundingBox())!.width;
    const at9 = await width();
    expect(await page.locator('[data-testid="under-line"]').textContent()).toContain('9 / 100 shaders translated · about 25 min');
    await emit(page, 'process-status', status({ message: '@pipelines 0', done: 100, total: 100 }));
    await screenIs(page, 'compiling-pipelines');
    expect(await page.locator('[data-testid="play-label"]').textContent()).toBe('COMPILING 100%');
    expect(await width()).toBe(at9);
    expect(await page.locator('.steps li.done').count()).toBe(1);
    // a frame rate alone does not open the game while compiling; with a frame time it does
    await emit(page, 'process-log', [{ source: 'stdout', text: '60 fps' }]);
    await emit(page, 'process-log', [{ source: 'stdout', text: '58.3 fps, 17.1 ms/frame' }]);
    await screenIs(page, 'playing');
    expect(await page.locator('[data-testid="play-label"]').textContent()).toBe('STOP');
    // a press within 500 ms of PLAY is taken for the rest of a double click
    await page.waitForTimeout(Math.max(0, played + 600 - Date.now()));
    await button(page).click();
    await screenIs(page, 'stopping');
    expect(await commandNames(page)).toContain('stop_process');
    await context.close();
  });

  test('a double click on PLAY starts and does not stop; the made-before note opens the game', async () => {
    const { page, context } = await open(withPaths({}));
    await screenIs(page, 'may-compile');
    await button(page).dblclick();
    await screenIs(page, 'starting');
    await emit(page, 'process-status', status({ message: 'Starting Play' }));
    await emit(page, 'process-status', status({ message: '@note pipelines: the list was made before, on 2 Jan' }));
    await screenIs(page, 'playing');
    const names = await commandNames(page);
    expect(names.filter((n) => n === 'start_process')).toHaveLength(1);
    expect(names).not.toContain('stop_process');
    await context.close();
  });
});

describe('failure notices', () => {
  const notice = (page: Page) => page.locator('[data-testid="failure-notice"]');
  const actions = async (page: Page) => notice(page).locator('.actions button').allTextContents();

  test('a refused start naming an unset folder offers Open Settings and the console, not Export logs', async () => {
    const text = 'The data folder (saves and settings) is not set. Choose it in Settings → Game & Paths.';
    const { page, context } = await open(withPaths({}, { answers: { start_process: { error: text } } }));
    await screenIs(page, 'may-compile');
    await button(page).click();
    await notice(page).waitFor();
    expect(await notice(page).locator('.title').textContent()).toBe('Could not start the game');
    expect(await notice(page).locator('.body').textContent()).toBe(text);
    expect(await actions(page)).toEqual(['Open Settings', 'Open the console']);
    // the notice stands in the frame's notice host, before its list
    expect(await page.locator('[data-notice-slot] [data-testid="failure-notice"]').count()).toBe(1);
    await notice(page).getByRole('button', { name: 'Open Settings' }).click();
    await page.locator('.win[data-page="settings"]').waitFor();
    await context.close();
  });

  test('a crash says why, with the minutes played, and offers the console and Export logs', async () => {
    const { page, context } = await open(withPaths({}, {
      answers: { save_logs: { value: { path: '/home/p/logs/taverin-logs-1.zip', warning: null } } },
    }));
    await screenIs(page, 'may-compile');
    await button(page).click();
    await emit(page, 'process-status', status({ message: 'Starting Play' }));
    await emit(page, 'process-status', status({ message: '' }));
    await screenIs(page, 'playing');
    await emit(page, 'process-status', status({ active: false, failed: true, reason: 'access_violation', message: 'Long advice', playedSecs: 130 }));
    await notice(page).waitFor();
    expect(await notice(page).locator('.title').textContent()).toBe('The game closed unexpectedly');
    expect(await notice(page).locator('.body').textContent()).toBe('Memory access error (0xC0000005). It closed after 2 minutes of play.');
    expect(await actions(page)).toEqual(['Open the console', 'Export logs']);
    await notice(page).getByRole('button', { name: 'Export logs' }).click();
    await page.locator('.notice', { hasText: 'Logs saved. Check the zip before sharing it.' })
      .filter({ hasText: 'taverin-logs-1.zip is in /home/p/logs.' }).waitFor();
    await notice(page).locator('.dismiss').click();
    await screenIs(page, 'may-compile');
    expect(await page.evaluate(() => document.activeElement?.classList.contains('play'))).toBe(true);
    await context.close();
  });
});

describe('quick settings', () => {
  test('the drawer traps the focus, and Escape gives it back to Change', async () => {
    const { page, context } = await open(withPaths({}));
    await screenIs(page, 'may-compile');
    const change = page.locator('[data-testid="under-line"] .lnk');
    await change.focus();
    await page.keyboard.press('Enter');
    const drawer = page.locator('.drawer.open[role="dialog"]');
    await drawer.waitFor();
    await page.waitForFunction(() => document.activeElement?.classList.contains('drawer'));
    await page.getByRole('button', { name: 'All settings' }).focus();
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.classList.contains('close'))).toBe(true);
    await page.keyboard.press('Shift+Tab');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('All settings');
    await page.keyboard.press('Escape');
    await page.locator('.drawer:not(.open)').waitFor({ state: 'attached' });
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Change');
    await context.close();
  });

  test('a segmented control skips a disabled option; a choice reaches the settings store', async () => {
    const options = withPaths({}, { answers: { load_settings: { value: { frame_generation: '2x', frame_generator: 'xefg' } } } });
    const { page, context } = await open(options);
    await screenIs(page, 'may-compile');
    await page.locator('[data-testid="under-line"] .lnk').click();
    const fg = page.locator('[data-testid="quick-frame_generation"]');
    await fg.locator('.opt.on[data-value="2x"]').waitFor();
    expect(await fg.locator('[data-value="3x"]').isDisabled()).toBe(true);
    expect(await fg.locator('[data-value="3x"]').getAttribute('title')).toContain('Intel XeSS frame generation runs at 2×');
    await fg.locator('[data-value="2x"]').focus();
    await page.keyboard.press('ArrowRight');
    // 3× and 4× are disabled: the arrow wraps round to Off
    await fg.locator('.opt.on[data-value="off"]').waitFor();
    expect(await page.evaluate(() => (document.activeElement as HTMLElement)?.dataset.value)).toBe('off');
    await page.waitForFunction(() => window.__velmoMock!.calls.some((c) => c.name === 'save_settings'));
    const save = (await calls(page, 'command')).find((c) => c.name === 'save_settings');
    expect(save?.args).toMatchObject({ changes: { frame_generation: 'off' } });
    await context.close();
  });

  test('a select near the bottom of a small window opens upwards, at most 260 px high, and closes on a scroll', async () => {
    const { page, context } = await open({ ...withPaths({}), viewport: { width: 1040, height: 300 } });
    await screenIs(page, 'may-compile');
    await page.locator('[data-testid="under-line"] .lnk').click();
    const mode = page.locator('[data-testid="quick-upscaler_mode"] .sel');
    // the drawer scrolled as far as it goes towards the select's row: in this low window it then
    // sits under 140 px above the bottom edge
    // (and its scroll event has come, which would otherwise close the list opened next)
    await page.locator('.drawer').evaluate((d) => new Promise<void>((done) => {
      const sel = d.querySelector('[data-testid="quick-upscaler_mode"] .sel')!.getBoundingClientRect();
      const from = d.scrollTop;
      d.scrollTop += sel.bottom - (window.innerHeight - 40);
      if (d.scrollTop === from) done();
      else {
        d.addEventListener('scroll', () => requestAnimationFrame(() => done()), { once: true });
        // a scroll event a busy page has already delivered is not waited for
        setTimeout(done, 1000);
      }
    }));
    const sel = await mode.boundingBox();
    expect(300 - (sel!.y + sel!.height) - 16).toBeLessThan(140);
    const list = page.locator('[data-testid="quick-upscaler_mode"] .menu');
    // A scroll the drawer still delivers from its own opening closes a list as it should; on a
    // slow machine that can come after the press, so the press is made again until the list stays.
    const openList = async () => {
      for (let tries = 0; tries < 5; tries++) {
        await mode.click();
        try {
          await list.waitFor({ timeout: 2000 });
          return;
        } catch {
          // closed again by a late scroll: press once more
        }
      }
      throw new Error('the list never stayed open');
    };
    await openList();
    expect(await list.getAttribute('class')).toContain('above');
    const box = (await list.boundingBox())!;
    expect(box.height).toBeLessThanOrEqual(260);
    expect(box.y + box.height).toBeLessThanOrEqual(sel!.y - 3);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await list.waitFor({ state: 'detached' });
    await openList();
    // the drawer scrolls whichever way it still can
    const moved = await page.locator('.drawer').evaluate((d) => {
      const from = d.scrollTop;
      d.scrollTop = from > 0 ? 0 : d.scrollHeight;
      return d.scrollTop !== from;
    });
    expect(moved).toBe(true);
    await list.waitFor({ state: 'detached' });
    await context.close();
  });
});
