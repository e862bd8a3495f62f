// The runtimes store: generations, the job frame, the automatic installation once per core path,
// the import with its deferral, and the problem text of installMany.
import { beforeEach, describe, expect, test, vi } from 'vitest';
import type { HardwareInfo, RuntimePackage, RuntimeProgress } from '../../src/backend/types';
import { i18n } from '../../src/i18n';
import { RuntimesStore, runtimeProblemText, type RuntimesInputs } from '../../src/runtimes/runtimes.svelte';
import { autoInstallIds } from '../../src/settings/hardware';
import type { Notice } from '../../src/stores/notices.svelte';
import { flushPromises } from './fakes';

const pkg = (id: string, status: RuntimePackage['status'], extra: Partial<RuntimePackage> = {}): RuntimePackage => ({
  id, title: `Title ${id}`, detail: '', folder: id, status, missing: [], mismatched: [], onRequest: false,
  license: null, unavailable: null, ...extra,
});

const NVIDIA_3080: HardwareInfo = {
  gpu: 'NVIDIA GeForce RTX 3080', vendor: 0x10de, series: null, vramBytes: 10 * 1024 ** 3, logicalCores: 8, os: 'x', driver: null,
};

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

function rig(list: RuntimePackage[] = [pkg('sdl', 'Missing'), pkg('dlss', 'Missing'), pkg('xess', 'Missing', { onRequest: true })]) {
  const state = { path: 'C:\\Velmo\\taverin.exe', active: false, list, progressHandler: null as ((p: RuntimeProgress) => void) | null };
  const notices: Notice[] = [];
  const installed: Array<[string, string | null]> = [];
  const commands = {
    runtimeStatus: vi.fn(async (_path: string) => state.list),
    installRuntimes: vi.fn(async (path: string, id: string | null) => {
      installed.push([path, id]);
      state.list = state.list.map((p) => (p.id === id ? { ...p, status: 'Verified' as const } : p));
      return state.list;
    }),
    importRuntime: vi.fn(async (_p: string, _id: string, _files: string[]) => state.list),
    removeRuntime: vi.fn(async (_p: string, _id: string) => state.list),
  };
  const dialogs = { pickFolder: vi.fn(async () => null), pickFiles: vi.fn(async () => [] as string[]) };
  const inputs: RuntimesInputs = {
    commands,
    events: {
      onRuntimeProgress: vi.fn(async (handler) => {
        state.progressHandler = handler;
        return () => { state.progressHandler = null; };
      }),
    },
    dialogs,
    corePath: () => state.path,
    processActive: () => state.active,
    notify: (n) => notices.push(n),
    installList: autoInstallIds,
  };
  return { store: new RuntimesStore(inputs), state, notices, installed, commands, dialogs, inputs };
}

beforeEach(() => i18n.setLang('en'));

describe('the status and the job frame', () => {
  test('a status answer that arrives after a job started is dropped', async () => {
    const r = rig();
    const late = deferred<RuntimePackage[]>();
    r.commands.runtimeStatus.mockReturnValueOnce(late.promise);
    const refresh = r.store.refresh();
    await r.store.install('sdl');
    expect(r.store.packages.find((p) => p.id === 'sdl')?.status).toBe('Verified');
    late.resolve([pkg('sdl', 'Missing')]);
    await refresh;
    expect(r.store.packages.find((p) => p.id === 'sdl')?.status).toBe('Verified');
    expect(r.notices.map((n) => n.title)).toEqual(['Runtime installation complete.']);
  });

  test('a job shows its progress only while it runs, and every refusal is silent', async () => {
    const r = rig();
    const answer = deferred<RuntimePackage[]>();
    r.commands.installRuntimes.mockReturnValueOnce(answer.promise);
    const job = r.store.install(null);
    await flushPromises();
    expect(r.store.busy).toBe(true);
    expect(r.store.progress).toEqual({ id: '', message: 'Preparing…', bytes: 0, total: null });
    r.state.progressHandler?.({ id: 'sdl', message: 'SDL3.dll', bytes: 10, total: 100 });
    expect(r.store.progress?.bytes).toBe(10);

    await r.store.remove('xess');  // refused: a job runs
    answer.resolve(r.state.list);
    await job;
    expect(r.store.busy).toBe(false);
    expect(r.store.progress).toBeNull();
    expect(r.state.progressHandler).toBeNull();
    expect(r.commands.removeRuntime).not.toHaveBeenCalled();

    r.state.active = true;
    await r.store.install('sdl');
    r.state.active = false;
    r.state.path = '';
    await r.store.install('sdl');
    await r.store.refresh();
    expect(r.commands.installRuntimes).toHaveBeenCalledTimes(1);
    expect(r.notices).toHaveLength(1);
  });

  test('a failed job tells why and reads the status again', async () => {
    const r = rig();
    r.commands.removeRuntime.mockRejectedValueOnce(new Error('An installation is already in progress'));
    await r.store.remove('xess');
    expect(r.notices).toEqual([
      { tone: 'error', title: 'Could not remove the runtime.', body: 'An installation is already in progress' },
    ]);
    expect(r.commands.runtimeStatus).toHaveBeenCalledTimes(1);
    expect(r.store.checked).toBe(true);
  });

  test('installMany names the packages that still do not match', async () => {
    const r = rig([pkg('dlss', 'Missing'), pkg('mfg', 'Missing')]);
    r.commands.installRuntimes.mockImplementation(async (_p, id) => {
      r.state.list = r.state.list.map((p) => (p.id === id ? { ...p, status: id === 'mfg' ? 'Installed' : 'Verified' } : p));
      return r.state.list;
    });
    await r.store.installMany(['dlss', 'mfg']);
    expect(r.notices).toEqual([
      { tone: 'error', title: 'Could not install the runtimes.', body: 'Files do not match their SHA-256: Title mfg' },
    ]);
    expect(r.commands.runtimeStatus).toHaveBeenCalledTimes(1);

    expect(runtimeProblemText([pkg('a', 'Missing'), pkg('b', 'Missing'), pkg('c', 'Installed'), pkg('d', 'Verified')]))
      .toBe('Not installed: Title a, Title b · Files do not match their SHA-256: Title c');
    await r.store.installMany([]);
    expect(r.notices).toHaveLength(1);
  });
});

describe('the automatic installation', () => {
  test('runs once per core path, and again for a path that was left for another', async () => {
    const r = rig();
    const autoFor = async (path: string) => {
      r.state.path = path;
      r.state.list = [pkg('sdl', 'Missing'), pkg('dlss', 'Missing'), pkg('xess', 'Missing', { onRequest: true })];
      await r.store.refresh();
      await r.store.autoInstall(NVIDIA_3080);
    };
    await autoFor('A\\taverin.exe');
    await r.store.autoInstall(NVIDIA_3080);  // the same path: nothing more
    await autoFor('B\\taverin.exe');
    await autoFor('A\\taverin.exe');
    expect(r.installed).toEqual([
      ['A\\taverin.exe', 'sdl'], ['A\\taverin.exe', 'dlss'],
      ['B\\taverin.exe', 'sdl'], ['B\\taverin.exe', 'dlss'],
      ['A\\taverin.exe', 'sdl'], ['A\\taverin.exe', 'dlss'],
    ]);
    expect(r.notices.map((n) => n.title)).toEqual(Array(3).fill('Runtimes installed and verified.'));
  });

  test('waits for a status of this very path, and leaves out what this build cannot fetch', async () => {
    const r = rig([pkg('sdl', 'Missing', { unavailable: 'This build has no pinned digest for SDL3.dll' }), pkg('fsr', 'Missing')]);
    await r.store.autoInstall(null);
    expect(r.installed).toEqual([]);
    await r.store.refresh();
    await r.store.autoInstall(null);
    expect(r.installed).toEqual([['C:\\Velmo\\taverin.exe', 'fsr']]);

    const none = rig([pkg('sdl', 'Missing', { unavailable: 'This build has no pinned digest for SDL3.dll' })]);
    await none.store.refresh();
    await none.store.autoInstall(null);
    expect(none.installed).toEqual([]);
    expect(none.notices).toEqual([]);
  });

  test('while a core operation runs it does nothing and can run later', async () => {
    const r = rig();
    await r.store.refresh();
    r.state.active = true;
    await r.store.autoInstall(NVIDIA_3080);
    r.state.active = false;
    await r.store.autoInstall(NVIDIA_3080);
    expect(r.installed.map(([, id]) => id)).toEqual(['sdl', 'dlss']);
  });

  test('asked for while the import dialog is open, it runs after the import with the last hardware given', async () => {
    const r = rig();
    await r.store.refresh();
    const picked = deferred<string[]>();
    r.dialogs.pickFiles.mockReturnValueOnce(picked.promise);
    const importing = r.store.importFiles('dlss');
    await flushPromises();
    await r.store.autoInstall(null);
    await r.store.autoInstall({ ...NVIDIA_3080, gpu: 'AMD Radeon RX 7800', vendor: 0x1002 });
    expect(r.installed).toEqual([]);
    picked.resolve(['/home/player/nvngx_dlss.dll']);
    await importing;
    expect(r.commands.importRuntime).toHaveBeenCalledWith('C:\\Velmo\\taverin.exe', 'dlss', ['/home/player/nvngx_dlss.dll']);
    // The AMD card does not use dlss: only sdl.
    expect(r.installed.map(([, id]) => id)).toEqual(['sdl']);
    expect(r.dialogs.pickFiles).toHaveBeenCalledWith([{ name: 'Runtime files', extensions: ['dll', 'zip', 'nupkg', 'txt'] }]);
  });
});

describe('the folder view', () => {
  test('shows the package folder when it is there, else the core folder', async () => {
    const r = rig([pkg('dlss', 'Verified'), pkg('xess', 'Missing')]);
    await r.store.refresh();
    await r.store.openFolder('dlss');
    await r.store.openFolder('xess');
    expect(r.dialogs.pickFolder.mock.calls).toEqual([
      ['C:\\Velmo\\dlss', 'Title dlss — C:\\Velmo\\dlss'],
      ['C:\\Velmo', 'Title xess — C:\\Velmo'],
    ]);
    r.dialogs.pickFolder.mockRejectedValue(new Error('no dialog'));
    await r.store.openFolder('dlss');
    expect(r.dialogs.pickFolder.mock.calls.at(-1)).toEqual(['C:\\Velmo', 'Runtime Directory — C:\\Velmo']);
    expect(r.notices).toEqual([{ tone: 'error', title: 'Could not open the runtime folder.', body: 'no dialog' }]);
  });
});
