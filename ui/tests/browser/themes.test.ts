import { afterAll, expect, test } from 'vitest';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { closeBrowser, open } from './browser';

afterAll(closeBrowser);

const SHOTS = join(fileURLToPath(new URL('.', import.meta.url)), '../../test-results/screenshots');

test('each theme changes only the accent; a missing or unknown theme is sunset; one screenshot each', async () => {
  mkdirSync(SHOTS, { recursive: true });
  const { page, context } = await open({ viewport: { width: 1280, height: 800 }, reducedMotion: 'reduce' });
  await page.locator('.win').waitFor();
  await page.evaluate(() => document.fonts.ready);
  const look = () => page.evaluate(() => {
    const style = getComputedStyle(document.documentElement);
    return {
      stops: style.getPropertyValue('--stops').trim(),
      ring: style.getPropertyValue('--pg-3').trim(),
      fg: style.getPropertyValue('--fg').trim(),
      panel: style.getPropertyValue('--panel').trim(),
      ok: style.getPropertyValue('--ok').trim(),
      underline: getComputedStyle(document.querySelector('.tabs .ul')!).backgroundImage,
    };
  });
  const setTheme = (theme: string | null) => page.evaluate((t) => {
    if (t === null) document.documentElement.removeAttribute('data-theme');
    else document.documentElement.setAttribute('data-theme', t);
  }, theme);

  await setTheme(null);
  const sunset = await look();
  const seen = new Set<string>();
  for (const theme of ['sunset', 'ember', 'ocean', 'mono']) {
    await setTheme(theme);
    const now = await look();
    expect({ fg: now.fg, panel: now.panel, ok: now.ok }).toEqual({ fg: sunset.fg, panel: sunset.panel, ok: sunset.ok });
    seen.add(now.stops);
    seen.add(now.underline);
    await page.screenshot({ path: join(SHOTS, `theme-${theme}.png`) });
  }
  expect(seen.size).toBe(8);
  await setTheme('velmo');
  expect(await look()).toEqual(sunset);
  await context.close();
});
