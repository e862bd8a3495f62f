// The Mods page against the mock back end: the grouped cards with their states, an install with
// its progress bar and notice, the blocks, and the page in another language.
import { afterAll, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { calls, closeBrowser, emit, open } from './browser';
import { setUpAnswers } from '../../mock/defaults';
import { installedResult } from '../../mock/mods';
import type { BootstrapInfo } from '../../src/backend/types';

afterAll(closeBrowser);

async function toMods(page: Page) {
  await page.locator('.win[data-page="play"]').waitFor();
  await page.click('#tab-mods');
  await page.locator('[data-testid="mods-page"]').waitFor();
}

const card = (page: Page, id: string) => page.locator(`li.mod[data-mod="${id}"]`);

test('every mod shows in its group with its state, and the summary counts them', async () => {
  const { page, context, errors } = await open({ scenario: { answers: setUpAnswers() } });
  await toMods(page);
  await page.locator('[data-testid="mods-summary"]', { hasText: '3 installed · 1 ready to install · 2 coming soon' }).waitFor();
  expect(await page.locator('.group h3').allTextContents()).toEqual(['Menus', 'Camera', 'Picture', 'Scripts']);
  expect(await page.locator('[data-testid="mods-folder"]').textContent()).toBe('/games/velmo/mods');

  // Ready to install, with its author, its size and its page.
  const hook = card(page, 'tolvahook');
  expect(await hook.locator('.by').textContent()).toBe('by Tolva');
  expect(await hook.locator('button').allTextContents()).toEqual(['Install', 'Official page']);
  // Pending: coming soon, nothing to install, no page without an address.
  const vimenu = card(page, 'vimenu');
  expect(await vimenu.locator('.soon').textContent()).toBe('Coming soon');
  expect(await vimenu.locator('button').count()).toBe(0);
  expect(await vimenu.locator('.by').count()).toBe(0);
  // Withdrawn but installed: warn tone, removable only.
  expect(await card(page, 'cheat-menu').getAttribute('class')).toContain('warn');
  expect(await card(page, 'cheat-menu').locator('button').allTextContents()).toEqual(['Remove']);
  // Update, repair, by hand.
  expect(await card(page, 'tolvacam').locator('[data-testid="mod-state"]').textContent()).toContain('Update available · you have v1.0.0');
  expect(await card(page, 'tolvacam').locator('button').allTextContents()).toEqual(['Update', 'Remove']);
  expect(await card(page, 'tolvamon').locator('.chg').textContent()).toBe('Missing or changed since the install: TolvaMon.asi');
  expect(await card(page, 'tolvamon').locator('button').allTextContents()).toEqual(['Repair', 'Remove']);
  expect(await card(page, 'spotify-radio').locator('button').count()).toBe(0);
  expect(await card(page, 'tolvaradio').locator('.need').textContent()).toContain('needs TolvaHook.dll in the mods folder');
  expect(errors).toEqual([]);
  await context.close();
});

test('an install shows its progress on its card only, then the new state and a notice', async () => {
  const answers = setUpAnswers();
  answers.install_mod = { value: installedResult('tolvahook', ['old.asi']), delayMs: 60_000 };
  const { page, context } = await open({ scenario: { answers } });
  await toMods(page);
  const hook = card(page, 'tolvahook');
  await hook.locator('button', { hasText: 'Install' }).click();
  await hook.locator('button', { hasText: 'Working…' }).waitFor();
  // every primary and Remove button waits; Official page does not
  expect(await card(page, 'tolvacam').locator('button', { hasText: 'Update' }).isDisabled()).toBe(true);
  expect(await hook.locator('button', { hasText: 'Official page' }).isDisabled()).toBe(false);

  await emit(page, 'mod-progress', { id: 'tolvacam', bytes: 1, total: 2 });
  await emit(page, 'mod-progress', { id: 'tolvahook', bytes: 5, total: null });
  expect(await page.locator('[role="progressbar"]').count()).toBe(0);
  await emit(page, 'mod-progress', { id: 'tolvahook', bytes: 600_000, total: 2_400_000 });
  const bar = hook.locator('[role="progressbar"]');
  await bar.waitFor();
  expect(await bar.getAttribute('aria-valuenow')).toBe('25');
  expect(await bar.getAttribute('aria-label')).toBe('TolvaHook');
  expect(await bar.locator('span').getAttribute('style')).toContain('scaleX(0.25)');

  const sent = (await calls(page, 'command')).filter((c) => c.name === 'install_mod');
  expect(sent).toEqual([{ kind: 'command', name: 'install_mod', args: { taverinExe: '/games/velmo/taverin.exe', id: 'tolvahook' } }]);
  await context.close();
});

test('a finished install replaces the card and tells what was kept', async () => {
  const answers = setUpAnswers();
  answers.install_mod = { value: installedResult('tolvahook', ['old.asi']), delayMs: 200 };
  const { page, context } = await open({ scenario: { answers } });
  await toMods(page);
  await card(page, 'tolvahook').locator('button', { hasText: 'Install' }).click();
  await page.locator('.notice', { hasText: 'TolvaHook installed and verified.' }).waitFor();
  expect(await page.locator('.notice', { hasText: 'Kept because they changed since the install: old.asi' }).count()).toBe(1);
  await card(page, 'tolvahook').locator('button', { hasText: 'Remove' }).waitFor();
  expect(await card(page, 'tolvahook').getAttribute('class')).toContain('ok');
  await context.close();
});

test('a refused install is a notice with the back end\'s words, and the folder is read again', async () => {
  const answers = setUpAnswers();
  answers.install_mod = { error: 'TolvaHook is 5 bytes, the catalogue says 4: nothing was written' };
  const { page, context } = await open({ scenario: { answers } });
  await toMods(page);
  await card(page, 'tolvahook').locator('button', { hasText: 'Install' }).click();
  await page.locator('.notice', { hasText: 'Could not install TolvaHook.' }).waitFor();
  expect(await page.locator('.notice', { hasText: 'the catalogue says 4: nothing was written' }).count()).toBe(1);
  await expect.poll(async () => (await calls(page, 'command')).filter((c) => c.name === 'mods_status').length).toBe(2);
  await context.close();
});

test('without the core, the page asks for it and sends nothing', async () => {
  const { page, context } = await open();
  await toMods(page);
  await page.locator('[data-testid="mods-summary"]', { hasText: 'Choose taverin.exe in Settings first' }).waitFor();
  expect(await page.locator('.mods .head button').isDisabled()).toBe(true);
  expect(await page.locator('[data-testid="mods-none"]').textContent()).toBe('No mods to show.');
  expect((await calls(page, 'command')).filter((c) => c.name === 'mods_status')).toEqual([]);
  await context.close();
});

test('in German the page speaks German and the running game blocks every change', async () => {
  const answers = setUpAnswers();
  (answers.bootstrap as { value: BootstrapInfo }).value.config.language = 'de';
  const { page, context } = await open({ scenario: { answers } });
  await toMods(page);
  await page.locator('[data-testid="mods-summary"]', { hasText: '3 installiert · 1 bereit zur Installation · 2 bald verfügbar' }).waitFor();
  expect(await page.locator('.group h3').first().textContent()).toBe('Menüs');
  await emit(page, 'process-status', { kind: 'play', active: true, message: 'Starting Play', done: null, total: null, failed: false, diagnostic: false, reason: null, playedSecs: null, mods: [] });
  await page.locator('[data-testid="mods-running"]', { hasText: 'Schließe das Spiel' }).waitFor();
  expect(await card(page, 'tolvahook').locator('button', { hasText: 'Installieren' }).isDisabled()).toBe(true);
  await context.close();
});
