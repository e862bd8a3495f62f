// The self-install store and what its prompt shows, and the intro's two moments.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { DriveInfo, InstallProgress, InstallTarget, SelfInstallFinish, SelfInstallStatus } from '../../src/backend/types';
import { i18n } from '../../src/i18n';
import type { Notice } from '../../src/stores/notices.svelte';
import { INTRO_END_MS, INTRO_UI_IN_MS, startIntroTimers } from '../../src/prompts/intro';
import { SelfInstallStore } from '../../src/prompts/selfInstall.svelte';
import { selfInstallView } from '../../src/prompts/view';
import { flushPromises } from './fakes';

const GB = 1_000_000_000;
const drives: DriveInfo[] = [
  { root: 'C:\\', freeBytes: 120 * GB, totalBytes: 500 * GB },
  { root: 'D:\\', freeBytes: 0.4 * GB, totalBytes: 1000 * GB },
];

function status(over: Partial<SelfInstallStatus> = {}): SelfInstallStatus {
  return {
    state: 'offer', mode: 'copy', defaultDir: 'C:\\Velmo', currentDir: 'C:\\Users\\p\\Downloads\\velmo',
    drives, lowSpaceBytes: GB, inPlace: false, exeName: 'velmo-launcher.exe', ...over,
  };
}

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

function rig(given: SelfInstallStatus | null | undefined = status()) {
  const notices: Notice[] = [];
  let handler: ((p: InstallProgress) => void) | null = null;
  const install = deferred<null>();
  const commands = {
    selfInstallTarget: vi.fn(async (dir: string): Promise<InstallTarget> => ({ dir: `${dir.replace(/\\$/, '')}\\Velmo`, freeBytes: 7 * GB })),
    selfInstall: vi.fn((_dir: string) => install.promise),
    finishSelfInstall: vi.fn(async (): Promise<SelfInstallFinish | null> => null),
  };
  const dialogs = { pickFolder: vi.fn(async (_start?: string, _title?: string): Promise<string | null> => 'E:\\Games') };
  const unsubscribe = vi.fn();
  const resume = vi.fn();
  const store = new SelfInstallStore({
    commands, dialogs, resume, status: given, notify: (n) => notices.push(n),
    events: { onSelfInstallProgress: vi.fn(async (h) => { handler = h; return unsubscribe; }) },
  });
  return { store, notices, commands, dialogs, resume, install, unsubscribe, send: (p: InstallProgress) => handler?.(p) };
}

beforeEach(() => i18n.setLang('en'));

describe('self-install store', () => {
  test.each([
    ['offer', 'copy', true, true],
    ['offer', 'download', true, false],
    ['extractZip', null, true, false],
    ['installed', null, false, false],
    ['skip', null, false, false],
  ] as const)('state %s, mode %s: shown %s, Later %s', (state, mode, shown, canLater) => {
    const { store } = rig(status({ state, mode }));
    expect(store.shown).toBe(shown);
    expect(store.canLater).toBe(canLater);
  });

  test('without a status nothing is offered', () => {
    const { store } = rig(null);
    expect(store.status.state).toBe('installed');
    expect([store.shown, store.target, store.drives, store.drive, store.freeBytes]).toEqual([false, '', [], null, null]);
  });

  test('the target starts at the proposed folder, or the current one in place, with its drive’s free space', () => {
    const fresh = rig().store;
    expect([fresh.target, fresh.drive?.root, fresh.freeBytes, fresh.lowSpace]).toEqual(['C:\\Velmo', 'C:\\', 120 * GB, false]);
    // drive roots are matched without regard to case
    const inPlace = rig(status({ inPlace: true, currentDir: 'd:\\Velmo' })).store;
    expect([inPlace.target, inPlace.drive?.root, inPlace.freeBytes, inPlace.lowSpace]).toEqual(['d:\\Velmo', 'D:\\', 0.4 * GB, true]);
    const elsewhere = rig(status({ defaultDir: '\\\\server\\Velmo' })).store;
    expect([elsewhere.drive, elsewhere.freeBytes, elsewhere.lowSpace]).toEqual([null, null, false]);
  });

  test('a chosen drive or folder is placed through the back end; a refusal keeps the target', async () => {
    const r = rig();
    await r.store.chooseDrive('D:\\');
    expect([r.store.target, r.store.freeBytes, r.store.drive?.root]).toEqual(['D:\\Velmo', 7 * GB, 'D:\\']);
    await r.store.choose();
    expect(r.dialogs.pickFolder).toHaveBeenCalledWith('D:\\Velmo', 'Where to install Velmo');
    expect(r.store.target).toBe('E:\\Games\\Velmo');
    expect(r.store.drive).toBeNull();
    r.commands.selfInstallTarget.mockRejectedValueOnce('Velmo cannot be installed in a temporary folder');
    await r.store.place('C:\\Windows\\Temp');
    expect(r.store.error).toBe('Velmo cannot be installed in a temporary folder');
    expect(r.store.target).toBe('E:\\Games\\Velmo');
    await r.store.place('F:\\');
    expect(r.store.error).toBeNull();
    r.dialogs.pickFolder.mockResolvedValueOnce(null);
    await r.store.choose();
    expect(r.store.target).toBe('F:\\Velmo');
  });

  test('Later only in copy mode, once, and it resumes the start-up steps', () => {
    const download = rig(status({ mode: 'download' }));
    download.store.later();
    expect([download.store.dismissed, download.resume.mock.calls.length]).toEqual([false, 0]);
    const copy = rig();
    copy.store.later();
    copy.store.later();
    expect([copy.store.dismissed, copy.store.shown, copy.resume.mock.calls.length]).toEqual([true, false, 1]);
  });

  test('an install keeps its progress and fallback apart, ignores choices meanwhile, and a failure gives the buttons back', async () => {
    const r = rig();
    const done = r.store.install();
    expect(r.store.installing).toBe(true);
    await flushPromises();
    expect(r.commands.selfInstall).toHaveBeenCalledWith('C:\\Velmo');
    void r.store.install();
    await r.store.chooseDrive('D:\\');
    r.store.later();
    expect([r.commands.selfInstall.mock.calls.length, r.commands.selfInstallTarget.mock.calls.length, r.store.dismissed])
      .toEqual([1, 0, false]);
    const fallback = { stage: 'fallback', message: 'm', bytes: 0, total: null, fallback: { wanted: '2.1.4', latest: '2.1.6' } };
    const step = { stage: 'installing', message: 'Installing Velmo… velmo-launcher.exe', bytes: 5, total: 10 };
    r.send(fallback);
    r.send(step);
    expect([r.store.progress, r.store.fallback]).toEqual([step, fallback.fallback]);
    r.install.reject('[github-unreachable] GitHub cannot be reached');
    await done;
    expect(r.store.error).toContain('cannot be reached. Nothing was installed.');
    expect([r.store.installing, r.store.progress, r.store.fallback]).toEqual([false, null, null]);
    expect(r.unsubscribe).toHaveBeenCalledTimes(1);
  });

  test('no install outside an offer', async () => {
    const r = rig(status({ state: 'extractZip', mode: null }));
    await r.store.install();
    expect(r.commands.selfInstall).not.toHaveBeenCalled();
  });

  test('finishing says where Velmo now lives, or where the old copy was left; nothing when there was none', async () => {
    const r = rig();
    await r.store.finish();
    r.commands.finishSelfInstall.mockResolvedValueOnce({ installedDir: 'C:\\Velmo', leftover: null });
    await r.store.finish();
    r.commands.finishSelfInstall.mockResolvedValueOnce({ installedDir: 'C:\\Velmo', leftover: 'C:\\Downloads\\velmo' });
    await r.store.finish();
    r.commands.finishSelfInstall.mockRejectedValueOnce('The launcher\'s folder could not be found');
    await r.store.finish();
    expect(r.notices).toEqual([
      { tone: 'info', title: 'Velmo is installed in C:\\Velmo', key: 'selfinstall' },
      {
        tone: 'warn', title: 'The old copy could not be removed', key: 'selfinstall',
        body: 'Velmo now runs from its install folder. The old copy in C:\\Downloads\\velmo can be deleted by hand.',
      },
    ]);
  });
});

describe('self-install prompt', () => {
  test('copy mode: drives with the target’s pressed, Later, and no download note', () => {
    const view = selfInstallView(rig().store);
    expect(view).toMatchObject({
      kind: 'offer', title: 'Where should Velmo live?', freeNote: null, lowSpace: null, downloadNote: null,
      later: 'Later', choose: 'Choose another folder…', install: 'Install', progress: null, error: null,
    });
    expect(view?.kind === 'offer' && view.body).toContain('in C:\\Velmo so updates');
    expect(view?.kind === 'offer' && view.drives).toEqual([
      { root: 'C:\\', label: 'C:', free: '111.8 GiB free', pressed: true },
      { root: 'D:\\', label: 'D:', free: '381.5 MiB free', pressed: false },
    ]);
  });

  test('download mode: no Later, the download note; one drive gives a free-space note and low space a warning', () => {
    const r = rig(status({ mode: 'download', drives: [drives[1]], defaultDir: 'D:\\Velmo' }));
    expect(selfInstallView(r.store)).toMatchObject({
      later: null, drives: null, freeNote: '381.5 MiB free',
      lowSpace: 'Only 381.5 MiB free on this drive: Velmo needs a few hundred MB. You can still install.',
      downloadNote: expect.stringContaining('downloaded from GitHub'),
    });
  });

  test('while installing: the back end’s message and the bar, the fallback beside them, and Later still shown in copy mode', async () => {
    const r = rig();
    void r.store.install();
    expect(selfInstallView(r.store)).toMatchObject({ progress: { note: 'Installing Velmo…', fraction: null } });
    await flushPromises();
    r.send({ stage: 'installing', message: 'Installing Velmo… scripts/a.lua', bytes: 3, total: 4 });
    r.send({ stage: 'fallback', message: 'x', bytes: 0, total: null, fallback: { wanted: '2.1.4', latest: '2.1.6' } });
    expect(selfInstallView(r.store)).toMatchObject({
      progress: { note: 'Installing Velmo… scripts/a.lua', fraction: 0.75 },
      fallback: 'Version 2.1.4 not found: installing the latest version, 2.1.6',
      later: 'Later',
    });
  });

  test('a zip start asks to extract and offers Close Velmo, in the player’s language, naming the launcher as it is called here', () => {
    i18n.setLang('de');
    expect(selfInstallView(rig(status({ state: 'extractZip', mode: null })).store)).toEqual({
      kind: 'zip', title: 'Entpacke zuerst das ganze Zip', close: 'Velmo schließen',
      body: expect.stringContaining('starte velmo-launcher.exe von dort'),
    });
    expect(selfInstallView(rig(status({ state: 'extractZip', mode: null, exeName: 'velmo-launcher' })).store)?.body)
      .toBe('Velmo läuft aus dem Inneren des Zips. Entpacke das ganze Zip in einen Ordner und starte velmo-launcher von dort.');
    expect(selfInstallView(rig(status({ state: 'skip', mode: null })).store)).toBeNull();
  });
});

describe('intro', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test('the interface comes in at 1,350 ms and the intro ends at 2,300 ms', () => {
    const calls: string[] = [];
    startIntroTimers({ onuiin: () => calls.push('uiin'), onend: () => calls.push('end') });
    vi.advanceTimersByTime(INTRO_UI_IN_MS - 1);
    expect(calls).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(calls).toEqual(['uiin']);
    vi.advanceTimersByTime(INTRO_END_MS - INTRO_UI_IN_MS - 1);
    expect(calls).toEqual(['uiin']);
    vi.advanceTimersByTime(1);
    expect(calls).toEqual(['uiin', 'end']);
    expect([INTRO_UI_IN_MS, INTRO_END_MS]).toEqual([1350, 2300]);
  });

  test('removed early, neither fires', () => {
    const calls: string[] = [];
    const stop = startIntroTimers({ onuiin: () => calls.push('uiin'), onend: () => calls.push('end') });
    vi.advanceTimersByTime(1000);
    stop();
    vi.advanceTimersByTime(5000);
    expect(calls).toEqual([]);
  });
});
