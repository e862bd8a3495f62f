import { afterAll, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { bootstrapInfo } from '../../mock/defaults';
import type { MockScenario } from '../../mock/shell';
import type { SelfInstallStatus } from '../../src/backend/types';
import { calls, closeBrowser, open } from './browser';

afterAll(closeBrowser);

const GB = 1_000_000_000;

function withStatus(over: Partial<SelfInstallStatus>, shortcutsAsked = false): MockScenario['answers'] {
  const info = bootstrapInfo();
  info.config.shortcutsAsked = shortcutsAsked;
  info.selfInstall = {
    state: 'offer', mode: 'copy', defaultDir: '/home/player/Velmo', currentDir: '/home/player/Downloads/velmo', exeName: 'velmo-launcher',
    drives: [
      { root: '/home', freeBytes: 120 * GB, totalBytes: 500 * GB },
      { root: '/mnt/games', freeBytes: 0.5 * GB, totalBytes: 1000 * GB },
    ],
    lowSpaceBytes: GB, inPlace: false, ...over,
  };
  return { bootstrap: { value: info } };
}

const commandNames = async (page: Page) => (await calls(page, 'command')).map((c) => c.name);
const prompt = (page: Page) => page.locator('[data-testid="selfinstall-prompt"]');

describe('shortcuts prompt', () => {
  test.each([
    ['Yes', true],
    ['No', false],
  ])('%s marks the question as asked and closes the prompt; Yes creates the shortcuts', async (answer, creates) => {
    const info = bootstrapInfo();
    info.config.shortcutsAsked = false;
    const { page, context, errors } = await open({ scenario: { answers: { bootstrap: { value: info } } } });
    const card = page.getByRole('dialog', { name: 'Shortcuts' });
    await card.waitFor();
    expect(await page.evaluate(() => document.activeElement?.textContent?.trim())).toBe('Yes');
    await card.getByRole('button', { name: answer, exact: true }).click();
    await expect.poll(() => page.locator('[data-testid="shortcuts-prompt"]').count()).toBe(0);
    const saved = (await calls(page, 'command')).filter((c) => c.name === 'save_config');
    expect(saved.at(-1)?.args).toMatchObject({ config: { shortcutsAsked: true } });
    if (creates) await page.locator('.notice.info', { hasText: 'Shortcuts created on the desktop and in the applications menu' }).waitFor();
    expect((await commandNames(page)).includes('create_shortcuts')).toBe(creates);
    expect(errors).toEqual([]);
    await context.close();
  });

  test('a failure to create them is said under the same notice key', async () => {
    const answers = { ...withStatus({ state: 'skip', mode: null }), create_shortcuts: { error: 'The applications folder is not set' } };
    const { page, context } = await open({ scenario: { answers } });
    await page.getByRole('button', { name: 'Yes', exact: true }).click();
    const notice = page.locator('.notice.error', { hasText: 'The shortcuts could not be created' });
    await notice.waitFor();
    expect(await notice.textContent()).toContain('The applications folder is not set');
    await context.close();
  });
});

describe('self-install prompt', () => {
  test('copy mode: drives, a chosen drive, Later; the update check and the shortcuts question wait for it', async () => {
    const { page, context, errors } = await open({ scenario: { answers: withStatus({}), selfInstall: { freeBytes: 0.2 * GB } } });
    await prompt(page).waitFor();
    const card = page.getByRole('dialog', { name: 'Where should Velmo live?' });
    expect(await card.textContent()).toContain('Velmo installs itself in /home/player/Velmo so updates');
    expect(await page.evaluate(() => document.activeElement?.textContent?.trim())).toBe('Install');
    expect(await page.locator('[data-testid="shortcuts-prompt"]').count()).toBe(0);
    const drives = card.getByRole('group', { name: 'Drives' }).getByRole('button');
    expect(await drives.allTextContents()).toEqual(['/home 111.8 GiB free', '/mnt/games 476.8 MiB free']);
    expect(await drives.nth(0).getAttribute('aria-pressed')).toBe('true');
    expect(await card.locator('[data-testid="selfinstall-low-space"]').count()).toBe(0);

    await drives.nth(1).click();
    await expect.poll(() => card.textContent()).toContain('in /mnt/games/Velmo so updates');
    expect((await calls(page, 'command')).find((c) => c.name === 'self_install_target')?.args).toEqual({ dir: '/mnt/games' });
    expect(await drives.nth(1).getAttribute('aria-pressed')).toBe('true');
    expect(await card.locator('[data-testid="selfinstall-low-space"]').textContent())
      .toBe('Only 190.7 MiB free on this drive: Velmo needs a few hundred MB. You can still install.');
    expect(await card.getByRole('button', { name: 'Install' }).isEnabled()).toBe(true);
    expect(await card.locator('[data-testid="selfinstall-download"]').count()).toBe(0);
    expect(await commandNames(page)).not.toContain('check_update');

    await card.getByRole('button', { name: 'Later' }).click();
    await expect.poll(() => prompt(page).count()).toBe(0);
    await page.locator('[data-testid="shortcuts-prompt"]').waitFor();
    await expect.poll(() => commandNames(page)).toContain('check_update');
    expect(errors).toEqual([]);
    await context.close();
  });

  test('download mode: no Later, the note, the fallback beside the progress, then the restart', async () => {
    const scenario = { answers: withStatus({ mode: 'download', drives: [] }, true), selfInstall: { fallbackTo: '2.1.6', stepMs: 150 } };
    const { page, context, errors } = await open({ scenario });
    const card = page.getByRole('dialog', { name: 'Where should Velmo live?' });
    await card.waitFor();
    expect(await card.getByRole('button', { name: 'Later' }).count()).toBe(0);
    expect(await card.locator('[data-testid="selfinstall-download"]').textContent()).toContain('checked against the SHA-256 published on GitHub');
    await card.getByRole('button', { name: 'Install' }).click();
    await card.locator('[data-testid="selfinstall-fallback"]', { hasText: 'Version 2.1.4 not found: installing the latest version, 2.1.6' }).waitFor();
    await card.locator('[data-testid="selfinstall-progress"]', { hasText: 'Installing Velmo… taverin.exe' }).waitFor();
    expect(await card.getByRole('button', { name: 'Install' }).isDisabled()).toBe(true);
    expect(Number(await card.getByRole('progressbar').getAttribute('aria-valuenow'))).toBeGreaterThan(0);
    await card.locator('[data-testid="selfinstall-progress"]', { hasText: 'Starting the installed Velmo…' }).waitFor();
    expect(await card.locator('[data-testid="selfinstall-fallback"]').count()).toBe(1);
    expect((await calls(page, 'command')).find((c) => c.name === 'self_install')?.args).toEqual({ dir: '/home/player/Velmo' });
    expect(errors).toEqual([]);
    await context.close();
  });

  test('a failed install shows the error line and gives the buttons back; a refused folder keeps the target', async () => {
    const answers = {
      ...withStatus({ drives: [] }, true),
      self_install_target: { error: 'Velmo cannot be installed in a system folder: choose a folder of your own.' },
    };
    const scenario = { answers, selfInstall: { failWith: '[github-unreachable] GitHub cannot be reached', stepMs: 20 }, dialog: '/usr/share' };
    const { page, context } = await open({ scenario });
    const card = page.getByRole('dialog', { name: 'Where should Velmo live?' });
    await card.getByRole('button', { name: 'Choose another folder…' }).click();
    await card.getByRole('alert').filter({ hasText: 'system folder' }).waitFor();
    expect((await calls(page, 'shell')).find((c) => c.name === 'dialog.open')?.args).toMatchObject({
      directory: true, defaultPath: '/home/player/Velmo', title: 'Where to install Velmo',
    });
    expect(await card.textContent()).toContain('in /home/player/Velmo so updates');

    await card.getByRole('button', { name: 'Install' }).click();
    await card.getByRole('alert').filter({ hasText: 'Nothing was installed.' }).waitFor();
    expect(await card.getByRole('button', { name: 'Install' }).isEnabled()).toBe(true);
    expect(await card.locator('[data-testid="selfinstall-progress"]').count()).toBe(0);
    await context.close();
  });

  test('started from inside a zip: extract first, and Close Velmo closes the window', async () => {
    const { page, context } = await open({ scenario: { answers: withStatus({ state: 'extractZip', mode: null }) } });
    const card = page.getByRole('dialog', { name: 'Extract the whole zip first' });
    await card.waitFor();
    expect(await card.getByRole('button').allTextContents()).toEqual(['Close Velmo']);
    await card.getByRole('button', { name: 'Close Velmo' }).click();
    await expect.poll(async () => (await calls(page, 'shell')).some((c) => c.name === 'window.close')).toBe(true);
    await context.close();
  });

  test('the installed copy’s first start says where it now lives', async () => {
    const answers = { finish_self_install: { value: { installedDir: '/home/player/Velmo', leftover: null } } };
    const { page, context } = await open({ scenario: { answers } });
    await page.locator('.notice.info', { hasText: 'Velmo is installed in /home/player/Velmo' }).waitFor();
    await context.close();
  });
});

describe('intro', () => {
  test('it plays over the frame, lets the interface in, and ends by itself', async () => {
    const { page, context } = await open({ intro: true });
    await page.locator('[data-testid="intro"][aria-hidden="true"]').waitFor();
    await page.locator('.win.introing.uiin').waitFor();
    await page.locator('[data-testid="intro"]').waitFor({ state: 'detached', timeout: 5_000 });
    expect(await page.locator('.win').getAttribute('class')).not.toContain('introing');
    await context.close();
  });

  test('a press ends it at once; with reduced motion it does not play', async () => {
    const { page, context } = await open({ intro: true });
    await page.locator('[data-testid="intro"]').waitFor();
    await page.mouse.click(500, 400);
    expect(await page.locator('[data-testid="intro"]').count()).toBe(0);
    await context.close();
    const still = await open({ intro: true, reducedMotion: 'reduce' });
    await still.page.locator('.win').waitFor();
    expect(await still.page.locator('[data-testid="intro"]').count()).toBe(0);
    await still.context.close();
  });
});

describe('prompt layout', () => {
  test.each(['de', 'ru', 'fr'])('in %s every line and button of both offers stays inside its card at the smallest window', async (language) => {
    for (const mode of ['copy', 'download'] as const) {
      const scenario = { answers: withStatus({ mode, defaultDir: '/home/player/Ein sehr langer Ordnername für Spiele/Velmo' }) };
      const { page, context } = await open({ scenario, languages: language, viewport: { width: 820, height: 560 } });
      const card = page.locator('[data-testid="selfinstall-prompt"] [role="dialog"]');
      await card.waitFor();
      const overflow = await card.evaluate((c) => {
        const box = c.getBoundingClientRect();
        const win = document.querySelector('.win')!.getBoundingClientRect();
        const out = [...c.querySelectorAll('button, h2, p')].filter((e) => {
          const r = e.getBoundingClientRect();
          return r.left < box.left || r.right > box.right || e.scrollWidth > e.clientWidth + 1;
        }).map((e) => e.textContent);
        if (box.top < win.top || box.bottom > win.bottom + 0.5) out.push('card leaves the window');
        return out;
      });
      expect(overflow, mode).toEqual([]);
      await context.close();
    }
  });
});
