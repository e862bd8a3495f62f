// The game-files check, the support summary and the log archive on PC Setup, against the mock
// answering as this build's back end does.
import { afterAll, expect, test } from 'vitest';
import { bootstrapInfo, MANIFEST_INCOMPLETE, setUpAnswers } from '../../mock/defaults';
import type { MockAnswer } from '../../mock/shell';
import { closeBrowser, open } from './browser';

afterAll(closeBrowser);

async function openSetup(language: string, answers: Record<string, MockAnswer> = {}) {
  const setUp = setUpAnswers();
  const info = bootstrapInfo();
  info.config = { ...(setUp.bootstrap as { value: typeof info }).value.config, language };
  const opened = await open({
    reducedMotion: 'reduce',
    scenario: { answers: { ...setUp, bootstrap: { value: info }, pc_checks: { value: [] }, ...answers } },
  });
  await opened.page.click('#tab-setup');
  await opened.page.locator('[data-testid=game-files]').waitFor();
  return opened;
}

test.each([
  ['en', MANIFEST_INCOMPLETE],
  ['ru', 'Эта сборка пока не может проверить все файлы игры: в её списке файлов игры нет размеров или хешей SHA-256, а для проверки нужен список, составленный по пакету игры.'],
])('Check all files with this build\'s manifest shows why it cannot check, in %s', async (language, text) => {
  const { page, context, errors } = await openSetup(language);
  await page.click('[data-testid=game-files-action]');
  const failed = page.locator('[data-testid=game-files-status].failed');
  await failed.waitFor();
  expect(await failed.textContent()).toBe(text);
  // the check can be asked again, and nothing else broke
  expect(await page.locator('[data-testid=game-files-action]').isDisabled()).toBe(false);
  expect(errors).toEqual([]);
  await context.close();
});

test('Copy my PC info and Export logs each answer with their notice', async () => {
  const { page, context } = await openSetup('en', {
    save_logs: { value: { path: '/l/logs/taverin-logs-9-launcher.zip', warning: 'taverin.exe zip-logs made no zip (no message)' } },
  });
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.getByRole('button', { name: /Copy my PC info/ }).click();
  await page.locator('.notice', { hasText: 'Your info is on the clipboard' }).waitFor();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toContain('Velmo launcher info\n');

  await page.getByRole('button', { name: /Export logs/ }).click();
  const exported = page.locator('.notice', { hasText: 'taverin-logs-9-launcher.zip' });
  await exported.waitFor();
  expect(await exported.textContent()).toContain('taverin.exe zip-logs made no zip (no message)');
  const sent = await page.evaluate(() => window.__velmoMock!.calls
    .filter((c) => c.name === 'copy_info' || c.name === 'save_logs').map((c) => c.name));
  expect(sent).toEqual(['copy_info', 'save_logs']);
  await context.close();
});
