import { afterAll, expect, test } from 'vitest';
import { setUpAnswers } from '../../mock/defaults';
import type { BootstrapInfo, CurrentSave, SaveSource } from '../../src/backend/types';
import { calls, closeBrowser, emit, open } from './browser';

afterAll(closeBrowser);

const found: SaveSource[] = [
  { savesDir: '/home/p/Documents/Old/7952987A/saves', kind: 'folder', label: 'Documents/Old', slots: 3,
    newest: 1_700_000_000, copied: 0, title: 'Harbour', auto: true, current: false },
  { savesDir: '/games/velmo/data/7952987A/saves-backup-1690000000', kind: 'velmoCopy', label: '', slots: 1,
    newest: 1_690_000_000, copied: 1_690_000_000, title: null, auto: false, current: true },
];

function answers(shortcutsAsked: boolean, current: CurrentSave = { slots: 2, newest: 1_695_000_000, title: 'Docks', auto: false }) {
  const base = setUpAnswers();
  const info = base.bootstrap as { value: BootstrapInfo };
  info.value.config.shortcutsAsked = shortcutsAsked;
  return {
    ...base,
    find_saves: { value: found },
    current_save: { value: current },
    import_saves: { value: 'Imported 6 save files. Your previous Velmo saves were kept in /games/velmo/data/7952987A/saves-backup-1.' },
  };
}

test('the saves panel lists what was found, imports the ticked one and searches a picked folder', async () => {
  const { page, context, errors } = await open({ scenario: { answers: answers(true), dialog: '/mnt/old' } });
  await page.locator('.win[data-page="play"]').waitFor();
  await page.click('#tab-setup');
  const panel = page.locator('[data-testid="saves-panel"]');
  await panel.locator('[data-testid="saves-entry"]').first().waitFor();
  expect(await panel.locator('[data-testid="saves-current"]').textContent()).toContain('Current: Docks');
  const entries = panel.locator('[data-testid="saves-entry"]');
  expect(await entries.count()).toBe(2);
  expect(await entries.nth(0).textContent()).toContain('Harbour');
  expect(await entries.nth(1).textContent()).toContain('Velmo 2, copy of');
  expect(await entries.nth(1).textContent()).toContain('current');
  const importButton = panel.getByRole('button', { name: 'Import' });
  expect(await importButton.isDisabled()).toBe(true);
  // The panel's lines stand one under another: the hint once took the start-up overlay's style and
  // covered the whole panel.
  const lines = await panel.evaluate((el) => {
    const hint = [...el.querySelectorAll('p')].find((p) => p.textContent?.startsWith('Tick a save'));
    const box = (e: Element | null | undefined) => e?.getBoundingClientRect() ?? null;
    return { title: box(el.querySelector('h3')), hint: box(hint), list: box(el.querySelector('[role="radiogroup"]')) };
  });
  expect(lines.hint!.top).toBeGreaterThanOrEqual(lines.title!.bottom);
  expect(lines.list!.top).toBeGreaterThanOrEqual(lines.hint!.bottom);

  await entries.nth(0).click();
  await importButton.click();
  await panel.locator('[data-testid="saves-result"]', { hasText: 'Imported 6 save files.' }).waitFor();
  const commands = await calls(page, 'command');
  expect(commands.find((c) => c.name === 'import_saves')?.args).toEqual({
    source: '/home/p/Documents/Old/7952987A/saves', dataDir: '/games/velmo/data',
  });

  await panel.getByRole('button', { name: 'Pick a folder…' }).click();
  await expect.poll(async () => (await calls(page, 'command')).filter((c) => c.name === 'find_saves').at(-1)?.args)
    .toEqual({ dataDir: '/games/velmo/data', gameDir: '/games/Zerath VI', extra: '/mnt/old' });
  expect(errors).toEqual([]);
  await context.close();
});

test('a player without saves is offered the ones found, once; Show saves opens PC Setup', async () => {
  const scenario = { answers: answers(true, { slots: 0, newest: 0, title: null, auto: false }) };
  const { page, context } = await open({ scenario });
  const offer = page.locator('.notice', { hasText: 'Saves found on this PC: import them?' });
  await offer.waitFor();
  await offer.getByRole('button', { name: 'Show saves' }).click();
  await page.locator('.win[data-page="setup"]').waitFor();
  await page.locator('[data-testid="saves-panel"]').waitFor();
  await expect.poll(async () => (await calls(page, 'command')).some((c) =>
    c.name === 'save_config' && (c.args as { config: { savesOffered: boolean } }).config.savesOffered === true)).toBe(true);
  await context.close();
});

// The running game writes its saves: while any run of the core goes on, Import is off and says
// why, and it comes back when the run ends.
test('Import is disabled while the game runs, with the reason beside it', async () => {
  const { page, context, errors } = await open({ scenario: { answers: answers(true) } });
  await page.locator('.win[data-page="play"]').waitFor();
  await page.click('#tab-setup');
  const panel = page.locator('[data-testid="saves-panel"]');
  await panel.locator('[data-testid="saves-entry"]').first().click();
  const importButton = panel.getByRole('button', { name: 'Import' });
  expect(await importButton.isDisabled()).toBe(false);
  const status = (active: boolean) => ({
    kind: 'play', active, message: '', done: null, total: null, failed: false, diagnostic: false,
    reason: null, playedSecs: null, mods: [],
  });
  await emit(page, 'process-status', status(true));
  await panel.locator('[data-testid="saves-game-running"]', { hasText: 'Close the game first' }).waitFor();
  expect(await importButton.isDisabled()).toBe(true);
  expect(await importButton.getAttribute('aria-describedby')).toBe('saves-game-running');
  await emit(page, 'process-status', status(false));
  await panel.locator('[data-testid="saves-game-running"]').waitFor({ state: 'detached' });
  expect(await importButton.isDisabled()).toBe(false);
  expect((await calls(page, 'command')).some((c) => c.name === 'import_saves')).toBe(false);
  expect(errors).toEqual([]);
  await context.close();
});
