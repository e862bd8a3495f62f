// At start the launcher installs the missing runtime packages this card uses, one after another,
// with their progress on PC Setup's runtime files row and one notice at the end.
import { afterAll, expect, test } from 'vitest';
import { setUpAnswers } from '../../mock/defaults';
import { calls, closeBrowser, open } from './browser';

afterAll(closeBrowser);

test('at start the missing packages of an RTX 4070 are installed in table order with progress and one notice', async () => {
  const { page, context } = await open({
    reducedMotion: 'reduce',
    scenario: { answers: { ...setUpAnswers(), pc_checks: { value: [] } }, runtimes: { stepMs: 300 } },
  });
  // PC Setup's runtime files row follows the installation.
  await page.click('#tab-setup');
  const row = page.locator('[data-check=runtimes]');
  await page.locator('[data-check=runtimes].busy').waitFor();
  expect(await row.locator('.detail').textContent()).toBe('Downloading official archive');
  const done = page.locator('.notice', { hasText: 'Runtimes installed and verified.' });
  await done.waitFor({ timeout: 15_000 });
  const installs = (await calls(page, 'command')).filter((c) => c.name === 'install_runtimes');
  expect(installs.map((c) => (c.args as { id: string }).id)).toEqual(['agility', 'sdl', 'dlss', 'fsr', 'streamline']);
  await page.locator('[data-check=runtimes].ok').waitFor();
  expect(await page.locator('.notice').count()).toBe(1);
  await context.close();
});
