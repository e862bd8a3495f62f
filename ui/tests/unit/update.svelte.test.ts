// The update store: its states, the refusals before an install, the progress it takes only while
// installing, and the release error text that turns the back end's codes into the page's words.
import { beforeEach, describe, expect, test, vi } from 'vitest';
import type { Config, InstallProgress, UpdateInfo } from '../../src/backend/types';
import { i18n, t } from '../../src/i18n';
import type { Notice } from '../../src/stores/notices.svelte';
import { mbFigure, updateProgressView } from '../../src/update/pill';
import { releaseErrorText } from '../../src/update/releaseError';
import { UpdateStore } from '../../src/update/update.svelte';
import { flushPromises } from './fakes';

const info = (updateAvailable: boolean): UpdateInfo => ({
  currentVersion: '2.1.4', latestVersion: '2.1.5', updateAvailable, releaseName: 'v2.1.5', releaseUrl: 'u',
  notes: '', assetUrl: 'a', assetSize: 1, checksumsUrl: 'c',
});

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

function rig() {
  const flags = { active: false, runtimes: false };
  const notices: Notice[] = [];
  let handler: ((p: InstallProgress) => void) | null = null;
  const check = deferred<UpdateInfo>();
  const install = deferred<null>();
  const commands = {
    checkUpdate: vi.fn(() => check.promise),
    installUpdate: vi.fn((_exe: string) => install.promise),
  };
  const unsubscribe = vi.fn(() => { handler = null; });
  const store = new UpdateStore({
    commands,
    events: { onUpdateProgress: vi.fn(async (h) => { handler = h; return unsubscribe; }) },
    config: () => ({ paths: { taverinExe: 'C:\\Velmo\\taverin.exe' } }) as Config,
    processActive: () => flags.active,
    runtimeBusy: () => flags.runtimes,
    notify: (n) => notices.push(n),
  });
  return { store, flags, notices, commands, check, install, unsubscribe, send: (p: InstallProgress) => handler?.(p) };
}

const progress = (stage: string, bytes = 0): InstallProgress => ({ stage, message: 'm', bytes, total: null });

beforeEach(() => i18n.setLang('en'));

describe('update store', () => {
  test('a check ends available, up to date or failed, and a second one waits for the first', async () => {
    const r = rig();
    const first = r.store.check();
    expect(r.store.state.kind).toBe('checking');
    void r.store.check();
    void r.store.install();
    expect(r.commands.checkUpdate).toHaveBeenCalledTimes(1);
    expect(r.commands.installUpdate).not.toHaveBeenCalled();
    r.check.resolve(info(true));
    await first;
    expect(r.store.state).toEqual({ kind: 'available', info: info(true) });

    r.commands.checkUpdate.mockResolvedValueOnce(info(false));
    await r.store.check();
    expect(r.store.state.kind).toBe('up-to-date');

    r.commands.checkUpdate.mockRejectedValueOnce(new Error('[github-rate-limited] GitHub takes no more requests'));
    await r.store.check();
    expect(r.store.state).toEqual({ kind: 'failed', message: t('update.error.github_rate_limited') });
  });

  test('an install is refused while the game or a runtime installation runs, and nothing changes', async () => {
    const r = rig();
    r.flags.active = true;
    await r.store.install();
    r.flags.active = false;
    r.flags.runtimes = true;
    await r.store.install();
    expect(r.notices).toEqual([
      { tone: 'warn', title: 'Stop the game before installing an update.', key: 'update.refused' },
      { tone: 'warn', title: 'Wait for runtime installation to finish before updating.', key: 'update.refused' },
    ]);
    expect(r.store.state.kind).toBe('idle');
    expect(r.commands.installUpdate).not.toHaveBeenCalled();
  });

  test('an install shows each progress while installing and fails with the release error text', async () => {
    const r = rig();
    const done = r.store.install();
    expect(r.store.state).toEqual({ kind: 'installing', progress: null });
    await flushPromises();
    expect(r.commands.installUpdate).toHaveBeenCalledWith('C:\\Velmo\\taverin.exe');
    r.send(progress('downloading', 10));
    expect(r.store.state).toEqual({ kind: 'installing', progress: progress('downloading', 10) });
    r.install.reject(new Error('[github-unreachable] GitHub cannot be reached: x'));
    await done;
    expect(r.store.state).toEqual({ kind: 'failed', message: t('update.error.github_unreachable') });
    expect(r.unsubscribe).toHaveBeenCalledTimes(1);
    r.send(progress('verifying'));
    expect(r.store.state.kind).toBe('failed');
  });
});

describe('releaseErrorText', () => {
  test.each([
    ['[github-unreachable] GitHub cannot be reached. Check', 'update.error.github_unreachable'],
    ['[github-rate-limited] GitHub takes no more requests', 'update.error.github_rate_limited'],
  ])('%s is said in the page’s words', (text, key) => {
    i18n.setLang('de');
    expect(releaseErrorText(new Error(text))).toBe(t(key));
    expect(releaseErrorText(new Error(text))).not.toBe(text);
  });

  test.each([
    '[other-code] Something else',
    '[github-unreachable]no blank',
    '[GitHub-Unreachable] upper case',
    'Velmo v2.1.4 is already up to date',
    'Checking GitHub for Velmo releases: [github-unreachable] inside',
  ])('%s is kept as it is', (text) => {
    expect(releaseErrorText(text)).toBe(text);
  });
});

describe('the update card while installing', () => {
  const at = (stage: string, bytes: number, total: number | null): InstallProgress => ({ stage, message: 'not shown', bytes, total });
  const MIB = 1_048_576;

  test.each([
    [null, 'Preparing the update…', null],
    [at('checking', 0, null), 'Preparing the update…', null],
    [at('downloading', 12.4 * MIB, 48 * MIB), 'Downloading · 12 of 48 MB', 12.4 / 48],
    // a start under half a megabyte still reads 1, and a length overrun keeps the bar full
    [at('downloading', 1000, 200 * MIB), 'Downloading · 1 of 200 MB', 1000 / (200 * MIB)],
    [at('downloading', 60 * MIB, 48 * MIB), 'Downloading · 60 of 48 MB', 1],
    [at('downloading', 5 * MIB, null), 'Downloading…', null],
    [at('downloading', 5 * MIB, 0), 'Downloading…', null],
    [at('verifying', 0, null), 'Verifying the download…', 1],
    [at('installing', 0, null), 'Installing…', 1],
    [at('restarting', 0, null), 'Restarting…', 1],
    [at('source', 0, null), 'Preparing the update…', null],
  ])('%o reads %s', (progress, text, fraction) => {
    expect(updateProgressView(progress)).toEqual({ text, fraction });
  });

  test('megabytes are whole, at least 1, in the language’s digits', () => {
    expect(mbFigure(0)).toBe('1');
    expect(mbFigure(1.5 * MIB)).toBe('2');
    i18n.setLang('de');
    expect(mbFigure(1234 * MIB)).toBe('1.234');
    expect(updateProgressView(at('downloading', 0, 1234 * MIB)).text).toBe('Download · 1 von 1.234 MB');
  });
});
