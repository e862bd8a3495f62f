import { flushSync } from 'svelte';
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { createBackend } from '../../src/backend/facade';
import type { BootstrapInfo, HardwareInfo, PreparedFor, Stats } from '../../src/backend/types';
import { i18n } from '../../src/i18n';
import { connectListeners, runFirstRefreshes, sameFingerprint, startUp, watchPaths, watchRunError } from '../../src/root/startup.svelte';
import { createStores, type Stores } from '../../src/stores/container.svelte';
import type { MotionEnvironment } from '../../src/stores/motion.svelte';
import type { PrepareStore, RunStore } from '../../src/stores/run.svelte';
import type { SettingsStore } from '../../src/stores/settings.svelte';
import type { RuntimesStoreContract } from '../../src/stores/contracts';
import { createTeardowns } from '../../src/root/teardowns';
import { bootstrapInfo } from '../../mock/defaults';
import { FakeClock, flushPromises, installStorage, recordingShell, setBrowserLanguages } from './fakes';

function quietMotion(): MotionEnvironment {
  const clock = new FakeClock();
  return {
    now: () => clock.now, setTimer: clock.setTimer, listen: () => () => {}, visible: () => true,
    focused: async () => true, onFocusChanged: async () => () => {},
    reducedMotion: () => ({ matches: false, onChange: () => () => {} }),
    minimized: async () => false, onResized: async () => () => {},
  };
}

function world(info: BootstrapInfo = bootstrapInfo()) {
  const shell = recordingShell();
  shell.answers.bootstrap = info;
  const backend = createBackend(shell, null);
  const stores = createStores(backend, info, { motionEnv: quietMotion() });
  return { shell, backend, stores };
}

const status = (kind: string, active: boolean, message = '', failed = false) => ({
  kind, active, message, failed, done: null, total: null, diagnostic: false, reason: null, playedSecs: null, mods: [],
});
const print = (exeSha256: string): PreparedFor => ({ exeSha256, gpu: 'RTX', driver: '572.16', cacheDir: 'C:/c' });
const stats = (preparedFor: PreparedFor | null) => ({ preparedFor } as Stats);

beforeEach(() => {
  installStorage();
  setBrowserLanguages(['en-US']);
  i18n.setLang('en');
});

describe('the interface language at start', () => {
  async function start(stored: Record<string, string>, browser: string[], configured: string) {
    installStorage(stored);
    setBrowserLanguages(browser);
    const { shell, backend } = world(bootstrapInfo({}, configured));
    let answer!: (v: unknown) => void;
    shell.invoke = (name) => (name === 'bootstrap' ? new Promise((r) => { answer = r; }) : Promise.resolve(null));
    const started = startUp({ backend, motionEnv: quietMotion(), removed: () => false, teardown: () => {} });
    const before = i18n.lang;
    answer(bootstrapInfo({}, configured));
    await started;
    return { before, after: i18n.lang, stored: localStorage.getItem('velmo.language') };
  }

  test.each([
    [{}, ['pt-PT', 'en-GB'], '', 'pt', 'pt'],
    [{ 'velmo.language': 'ru' }, ['en-US'], 'de', 'ru', 'de'],
    [{ 'velmo.language': 'ru' }, ['fr-CA', 'en'], '', 'ru', 'fr'],
    [{ 'velmo.language': 'xx' }, ['zh-CN'], 'es', 'en', 'es'],
    [{}, ['PT_br'], 'nl', 'pt', 'pt'],
  ])('stored %o, browser %o, configured %o: %s before bootstrap, %s after', async (stored, browser, configured, before, after) => {
    expect(await start(stored, browser, configured)).toEqual({ before, after, stored: after });
  });
});

describe('start-up steps', () => {
  test('removed while bootstrap is pending: nothing is built or subscribed', async () => {
    const { shell, backend } = world();
    let answer!: (v: unknown) => void;
    shell.invoke = (name) => (name === 'bootstrap' ? new Promise((r) => { answer = r; }) : Promise.resolve(null));
    let removed = false;
    const teardowns: Array<() => void> = [];
    const started = startUp({ backend, motionEnv: quietMotion(), removed: () => removed, teardown: (f) => teardowns.push(f) });
    removed = true;
    answer(bootstrapInfo());
    expect(await started).toBeNull();
    expect([...shell.handlers.values()].flat()).toHaveLength(0);
    expect(teardowns).toHaveLength(0);
  });

  test('removed while the listeners are being subscribed: what registers afterwards is torn down at once', async () => {
    const { shell, backend } = world();
    const teardowns = createTeardowns();
    const listen = shell.listen;
    // The root goes away in the middle of the subscriptions.
    shell.listen = (event, handler) => {
      const off = listen(event, handler);
      if (event === 'launcher-stats') teardowns.runAll();
      return off;
    };
    const started = startUp({ backend, motionEnv: quietMotion(), removed: () => teardowns.removed, teardown: teardowns.add });
    expect(await started).toBeNull();
    expect([...shell.handlers.values()].flat()).toHaveLength(0);
  });

  test('a failing bootstrap throws the back end’s own text', async () => {
    const { shell, backend } = world();
    shell.rejections.bootstrap = 'The data folder could not be created';
    await expect(startUp({ backend, motionEnv: quietMotion(), removed: () => false, teardown: () => {} }))
      .rejects.toThrow('The data folder could not be created');
  });
});

describe('start-up listeners', () => {
  test('a profile run that ends reports its message; one never seen active does not', async () => {
    const { shell, backend, stores } = world();
    await connectListeners(stores, backend);
    shell.fire('process-status', status('profile', false, 'Stray end'));
    shell.fire('process-status', status('profile', true, 'Starting NVIDIA Shader Profile'));
    expect(stores.profileActive.current).toBe(true);
    shell.fire('process-status', status('profile', false, 'Off', true));
    expect(stores.profileActive.current).toBe(false);
    expect(stores.notices.items.map((n) => [n.tone, n.title])).toEqual([['error', 'Off']]);
  });

  test('log batches go to the console with the kind of the last status, none before the first', async () => {
    const { shell, backend, stores } = world();
    const append = vi.spyOn(stores.console, 'enqueue').mockImplementation(() => {});
    await connectListeners(stores, backend);
    const lines = [{ source: 'stdout', text: 'hello' }];
    shell.fire('process-log', lines);
    shell.fire('process-status', status('shaders', true));
    shell.fire('process-log', lines);
    expect(append.mock.calls).toEqual([[lines, null], [lines, 'shaders']]);
  });

  test.each([
    [null, print('a'), 1],
    [print('a'), print('a'), 0],
    [print('a'), print('b'), 1],
    [print('a'), null, 1],
    [null, null, 0],
  ])('stats fingerprint %o then %o: %d shader-state refreshes', async (before, after, refreshes) => {
    const { shell, backend, stores } = world();
    const refresh = vi.fn(async () => {});
    stores.prepare = { state: 'unknown', refresh } as unknown as PrepareStore;
    if (before) stores.stats.set(stats(before));
    await connectListeners(stores, backend);
    shell.fire('launcher-stats', stats(after));
    expect(stores.stats.current).toEqual(stats(after));
    expect(refresh).toHaveBeenCalledTimes(refreshes);
  });

  test('a subscription that fails removes the ones made before it', async () => {
    const { shell, backend, stores } = world();
    shell.failListen.add('launcher-stats');
    await expect(connectListeners(stores, backend)).rejects.toThrow('no launcher-stats');
    expect([...shell.handlers.values()].flat()).toHaveLength(0);
  });

  test('disconnect removes every subscription', async () => {
    const { shell, backend, stores } = world();
    const disconnect = await connectListeners(stores, backend);
    expect([...shell.handlers.values()].flat()).toHaveLength(5);
    disconnect();
    expect([...shell.handlers.values()].flat()).toHaveLength(0);
  });

  test('sameFingerprint compares the four fields, two nulls alike', () => {
    expect(sameFingerprint(null, null)).toBe(true);
    expect(sameFingerprint(print('a'), { ...print('a'), driver: '573.01' })).toBe(false);
    expect(sameFingerprint(print('a'), { ...print('a') })).toBe(true);
  });
});

describe('the run error notice', () => {
  function withRun() {
    const { stores } = world();
    const run = $state({ state: { kind: 'ready' as const }, error: null as string | null, saving: false });
    const fake = {
      get state() { return run.state; },
      get error() { return run.error; },
      get saving() { return run.saving; },
      clearError: vi.fn(() => { run.error = null; }),
      connect: async () => () => {},
    };
    stores.run = fake as unknown as RunStore;
    const stop = watchRunError(stores);
    flushSync();
    return { stores, run, fake, stop };
  }

  test('follows the error text: shown, replaced, kept, removed', () => {
    const { stores, run, stop } = withRun();
    run.error = 'An operation is already running';
    flushSync();
    expect(stores.notices.items.map((n) => [n.title, n.body])).toEqual(
      [['The last request was refused', 'An operation is already running']]);
    const first = stores.notices.items[0].id;
    run.error = 'Runtime installation is in progress';
    flushSync();
    expect(stores.notices.items.map((n) => n.body)).toEqual(['Runtime installation is in progress']);
    expect(stores.notices.items[0].id).not.toBe(first);
    run.error = null;
    flushSync();
    expect(stores.notices.items).toHaveLength(0);
    stop();
  });

  test('dismissing the notice clears the error, but only while it is still that error', () => {
    const { stores, run, fake, stop } = withRun();
    run.error = 'An operation is already running';
    flushSync();
    stores.notices.dismiss(stores.notices.items[0].id);
    expect(fake.clearError).toHaveBeenCalledOnce();
    expect(run.error).toBeNull();
    stop();
  });
});

describe('the first refreshes', () => {
  // Every refresh waits until the test settles it, so the order of the follow-ups shows.
  function refreshing(promptShown: boolean) {
    const { stores } = world();
    const order: string[] = [];
    const pending = new Map<string, { resolve: () => void; reject: (e: Error) => void }>();
    const step = (name: string) => vi.fn(() => {
      order.push(name);
      return new Promise<void>((resolve, reject) => pending.set(name, { resolve, reject }));
    });
    const settle = async (name: string, fail = false) => {
      const waiting = pending.get(name);
      if (!waiting) throw new Error(`${name} was not started`);
      if (fail) waiting.reject(new Error(name));
      else waiting.resolve();
      await flushPromises();
    };
    const s = stores as Stores;
    s.settings = {
      config: bootstrapInfo().config, theme: 'sunset',
      loadValues: step('loadValues'), checkSavedPaths: step('checkSavedPaths'),
      applyMfgDefault: vi.fn((hw: HardwareInfo | null) => order.push(`applyMfgDefault:${hw?.gpu}`)),
    } as unknown as SettingsStore;
    s.setup = { needsSetup: false, diagnostic: false, problemCount: 0, refresh: step('setup.refresh') };
    s.fgTools = { tools: null, refresh: step('fgTools') };
    s.runtimes = {
      refresh: step('runtimes.refresh'),
      autoInstall: vi.fn(async (hw: HardwareInfo | null) => { order.push(`autoInstall:${hw?.gpu}`); }),
    } as unknown as RuntimesStoreContract;
    s.update = { check: step('update.check') };
    s.selfInstall = { shown: promptShown, finish: step('finish') };
    s.prepare = { state: 'unknown', refresh: step('prepare.refresh') } as unknown as PrepareStore;
    const hardware = step('hardware');
    s.hardware.refresh = async () => {
      await hardware();
      s.hardware.set({ gpu: 'RTX 4070' } as HardwareInfo);
    };
    return { stores: s, order, settle };
  }

  test('each follow-up waits for its own step, and failures are swallowed', async () => {
    const { stores, order, settle } = refreshing(false);
    const started = runFirstRefreshes(stores);
    await flushPromises();
    expect(order).toEqual(['loadValues', 'fgTools', 'hardware', 'update.check', 'runtimes.refresh', 'prepare.refresh', 'checkSavedPaths']);
    await settle('hardware');
    expect(order.slice(7)).toEqual(['applyMfgDefault:RTX 4070']);
    await settle('runtimes.refresh', true);
    expect(order.slice(8)).toEqual(['autoInstall:RTX 4070']);
    await settle('loadValues', true);
    expect(order.slice(9)).toEqual(['setup.refresh']);
    await settle('prepare.refresh', true);
    await settle('checkSavedPaths');
    // the update check, the frame-generation tools and the setup refresh go on after start-up
    await expect(started).resolves.toBeUndefined();
  });

  test('start-up waits for the shader state and the saved paths', async () => {
    const { stores, settle } = refreshing(false);
    let finished = false;
    void runFirstRefreshes(stores).then(() => { finished = true; });
    await flushPromises();
    await settle('loadValues');
    await settle('checkSavedPaths');
    expect(finished).toBe(false);
    await settle('prepare.refresh');
    expect(finished).toBe(true);
  });

  test('the automatic installation waits for the hardware as well as the runtimes', async () => {
    const { stores, order, settle } = refreshing(false);
    void runFirstRefreshes(stores);
    await flushPromises();
    await settle('runtimes.refresh');
    expect(order.some((o) => o.startsWith('autoInstall'))).toBe(false);
    await settle('hardware', true);
    expect(order.filter((o) => o.startsWith('autoInstall'))).toHaveLength(1);
  });

  test('while the self-install prompt is shown there is no update check and no automatic installation', async () => {
    const { stores, order, settle } = refreshing(true);
    void runFirstRefreshes(stores);
    await flushPromises();
    await settle('hardware');
    await settle('runtimes.refresh');
    expect(order).not.toContain('update.check');
    expect(order.some((o) => o.startsWith('autoInstall'))).toBe(false);
    expect(order).toContain('runtimes.refresh');
  });
});

describe('the path watchers', () => {
  test('the first look does nothing; a changed path or cache option refreshes', async () => {
    const { stores } = world();
    const config = $state(bootstrapInfo().config);
    const calls: string[] = [];
    const note = (name: string) => vi.fn(async () => { calls.push(name); });
    stores.settings = {
      get config() { return config; }, theme: 'sunset', loadValues: note('loadValues'), checkSavedPaths: note('check'), applyMfgDefault: () => {},
    } as unknown as SettingsStore;
    stores.setup = { needsSetup: false, diagnostic: false, problemCount: 0, refresh: note('setup') };
    stores.prepare = { state: 'unknown', refresh: note('prepare') } as unknown as PrepareStore;
    stores.runtimes = { refresh: note('runtimes'), autoInstall: note('autoInstall') } as unknown as RuntimesStoreContract;
    const stop = watchPaths(stores);
    flushSync();
    expect(calls).toEqual([]);
    config.paths.shaderReplace = 'D:/shaders';
    flushSync();
    expect(calls).toEqual([]);
    config.paths.gameDir = 'D:/Zerath VI';
    flushSync();
    await flushPromises();
    expect(calls.sort()).toEqual(['autoInstall', 'loadValues', 'prepare', 'runtimes', 'setup']);
    calls.length = 0;
    config.launch.advanced = 'TAVERIN_CACHE_DIR=E:/cache';
    flushSync();
    config.launch.advanced = 'TAVERIN_CACHE_DIR=E:/cache;TAVERIN_X=1';
    flushSync();
    await flushPromises();
    expect(calls.sort()).toEqual(['prepare', 'setup']);
    stop();
  });
});
