import { afterAll, describe, expect, test } from 'vitest';
import { calls, closeBrowser, open } from './browser';
import { bootstrapInfo, setUpAnswers } from '../../mock/defaults';

afterAll(closeBrowser);

describe('start-up', () => {
  test('reaches the frame: title bar, tabs, chip and the listeners of start-up', async () => {
    const { page, errors, context } = await open({ scenario: { answers: setUpAnswers() } });
    await page.locator('.win[data-testid="app-frame"]').waitFor();
    await expect(page.locator('[role="tab"] .lbl').allTextContents()).resolves.toEqual(
      ['Play', 'Benchmark', 'PC Setup', 'Settings', 'Mods', 'Console']);
    expect(await page.getAttribute('#tab-play', 'aria-selected')).toBe('true');
    expect(await page.textContent('[data-testid="chip-text"]')).toBe('Ready');
    const sent = (await calls(page, 'command')).map((c) => c.name);
    expect(sent[0]).toBe('bootstrap');
    expect(sent).toEqual(expect.arrayContaining(['launcher_stats', 'hardware_info']));
    const listening = await page.evaluate(() =>
      ['process-status', 'process-log', 'launcher-stats', 'mod-progress'].map((e) => window.__velmoMock!.listeners(e)));
    // the run store and start-up each follow the two process events
    expect(listening).toEqual([2, 2, 1, 0]);
    expect(errors).toEqual([]);
    await context.close();
  });

  test('a failing bootstrap shows the start error view with the back end’s text, as text', async () => {
    const text = 'Reading <b>launcher-config.json</b><img src=x onerror="window.hacked=1">';
    const { page, context } = await open({ scenario: { answers: { bootstrap: { error: text } } } });
    const view = page.locator('.boot .fail[role="alert"]');
    await view.waitFor();
    expect(await view.locator('strong').textContent()).toBe('Velmo could not start');
    expect(await view.locator('p').textContent()).toBe(text);
    expect(await view.locator('img, b').count()).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { hacked?: number }).hacked)).toBeUndefined();
    expect(await page.locator('.win').count()).toBe(0);
    await context.close();
  });

  test('while bootstrap runs the window shows the ground, the logo and its buttons, and a sign of work once it lasts', async () => {
    const { page, context } = await open({ scenario: { answers: { bootstrap: { value: bootstrapInfo(), delayMs: 2500 } } } });
    const boot = page.locator('.boot');
    await boot.locator('img.logo').waitFor();
    expect(await boot.evaluate((el) => getComputedStyle(el).backgroundColor)).toBe('rgb(11, 8, 9)');
    expect(await boot.locator('.wc button').count()).toBe(3);
    expect(await page.locator('[data-testid="boot-busy"]').count()).toBe(0);
    await page.locator('[data-testid="boot-busy"][role="status"]').waitFor();
    await page.locator('.win').waitFor();
    await context.close();
  });

  test('the start error view can be moved by its bar and closed by its button', async () => {
    const { page, context } = await open({ scenario: { answers: { bootstrap: { error: 'The data folder could not be read' } } } });
    await page.locator('.boot.failed .fail').waitFor();
    expect(await page.locator('.boot.failed img.mark').getAttribute('alt')).toBe('Velmo');
    const bar = await page.locator('.boot-bar').boundingBox();
    await page.mouse.click(bar!.x + bar!.width / 2, bar!.y + 10);
    await page.click('.boot .wc button.x');
    const ops = (await calls(page, 'shell')).map((c) => c.name).filter((n) => !n.startsWith('window.is'));
    expect(ops).toEqual(['window.startDragging', 'window.close']);
    await context.close();
  });

  test('without the shell’s bridge the start error view says there is no back end, in the stored language', async () => {
    const { page, context } = await open({ withoutShell: true, storage: { 'velmo.language': 'ru' } });
    const view = page.locator('.fail[role="alert"]');
    await view.waitFor();
    expect(await view.locator('strong').textContent()).toBe('Не удалось запустить Velmo');
    expect(await view.locator('p').textContent()).toMatch(/no back end.*inside the Velmo launcher.*mock back end/);
    expect(await page.getAttribute('html', 'lang')).toBe('ru');
    await context.close();
  });

  test('the configured language wins over the stored one, and is stored', async () => {
    const { page, context } = await open({
      storage: { 'velmo.language': 'ru', 'velmo.setupSeen': '1' },
      scenario: { answers: { bootstrap: { value: bootstrapInfo({}, 'de') } } },
    });
    await page.locator('.win').waitFor();
    expect(await page.textContent('#tab-settings .lbl')).toBe('Einstellungen');
    expect(await page.getAttribute('html', 'lang')).toBe('de');
    expect(await page.evaluate(() => localStorage.getItem('velmo.language'))).toBe('de');
    await context.close();
  });

  test('an unreadable configuration file starts anyway, with a notice naming the file', async () => {
    const info = bootstrapInfo({ notice: 'expected value at line 1 column 1' });
    const { page, context } = await open({ scenario: { answers: { bootstrap: { value: info } } } });
    const card = page.locator('[data-testid="notice-host"] .notice.error');
    await card.waitFor();
    expect(await card.locator('.title').textContent()).toBe('The settings file could not be read');
    expect(await card.locator('.body').innerText()).toBe(`expected value at line 1 column 1\n${info.configPath}`);
    await context.close();
  });
});
