// The run store: a start waits for the settings flush, a stop during that flush sends nothing,
// refusals become failures or the run error, and the end of a run refreshes what it changed.
import { describe, expect, test, vi } from 'vitest';
import type { LogLine, ProcessStatus } from '../../src/backend/types';
import { createBackend } from '../../src/backend/facade';
import { t } from '../../src/i18n';
import { createStores } from '../../src/stores/container.svelte';
import { NoticesStore } from '../../src/stores/notices.svelte';
import { PrepareStore, RunStore, type RunStoreDeps } from '../../src/stores/run.svelte';
import { bootstrapInfo } from '../../mock/defaults';
import { HeldCommands, settle } from './commandFakes';
import { FakeClock, recordingShell } from './fakes';

const status = (over: Partial<ProcessStatus> = {}): ProcessStatus => ({
  kind: 'play', active: true, message: '', done: null, total: null, failed: false, diagnostic: false, reason: null,
  playedSecs: null, mods: [], ...over,
});

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

function setUp(over: Partial<RunStoreDeps> = {}) {
  const held = new HeldCommands();
  const handlers: { status?: (s: ProcessStatus) => void; log?: (l: LogLine[]) => void } = {};
  const notices = new NoticesStore(new FakeClock().setTimer);
  let flushAnswer = deferred<string | null>();
  const flushes: Array<ReturnType<typeof deferred<string | null>>> = [];
  const onEnded = vi.fn();
  const config = bootstrapInfo().config;
  let diagnostic = true;
  let runtimesBusy = false;
  const store = new RunStore({
    commands: held.commands,
    events: {
      onProcessStatus: async (h) => { handlers.status = h; return () => { handlers.status = undefined; }; },
      onProcessLog: async (h) => { handlers.log = h; return () => { handlers.log = undefined; }; },
    },
    config: () => config,
    diagnostic: () => diagnostic,
    runtimesBusy: () => runtimesBusy,
    notify: notices.push,
    beforeStart: () => {
      flushAnswer = deferred<string | null>();
      flushes.push(flushAnswer);
      return flushAnswer.promise;
    },
    onEnded,
    ...over,
  });
  return {
    store, held, notices, onEnded, flushes,
    flushed: async (answer: string | null = null) => { flushAnswer.resolve(answer); await settle(); },
    emit: (s: Partial<ProcessStatus>) => handlers.status!(status(s)),
    lines: (...texts: string[]) => handlers.log!(texts.map((text) => ({ source: 'stdout' as const, text }))),
    setDiagnostic: (on: boolean) => { diagnostic = on; },
    setRuntimesBusy: (on: boolean) => { runtimesBusy = on; },
  };
}

describe('starting', () => {
  test('PLAY flushes the settings first, then sends the start with the diagnostic switch', async () => {
    const w = setUp();
    await w.store.connect();
    const playing = w.store.play();
    expect([w.store.state.kind, w.store.saving, w.store.active]).toEqual(['starting', true, true]);
    expect(w.held.of('startProcess')).toHaveLength(0);
    await w.flushed();
    expect(w.store.saving).toBe(false);
    expect(w.held.last('startProcess').args.slice(1)).toEqual(['play', true]);
    await w.held.last('startProcess').answer();
    await playing;
    expect(w.store.state.kind).toBe('starting');
  });

  test('a shader preparation never sends the diagnostic switch', async () => {
    const w = setUp();
    void w.store.prepare();
    await w.flushed();
    expect(w.held.last('startProcess').args.slice(1)).toEqual(['shaders', false]);
  });

  test('a failed settings save refuses the start with its text and sends nothing; the next PLAY goes on', async () => {
    const w = setUp();
    const first = w.store.play();
    await w.flushed('Invalid value for gamma');
    await first;
    expect(w.held.of('startProcess')).toHaveLength(0);
    expect(w.store.state).toEqual({
      kind: 'failed', processKind: 'play', reason: 'other', message: 'Invalid value for gamma', playedSecs: null, refused: true,
    });
    const second = w.store.play();
    await w.flushed(null);
    expect(w.held.of('startProcess')).toHaveLength(1);
    await w.held.last('startProcess').answer();
    await second;
  });

  test('a second PLAY while one is in flight is ignored', async () => {
    const w = setUp();
    void w.store.play();
    void w.store.play();
    await w.flushed();
    expect(w.flushes).toHaveLength(1);
    expect(w.held.of('startProcess')).toHaveLength(1);
  });

  test('a refusal of the back end is shown as a refused start', async () => {
    const w = setUp();
    const playing = w.store.play();
    await w.flushed();
    await w.held.last('startProcess').refuse('An operation is already running');
    await playing;
    expect(w.store.state).toMatchObject({ kind: 'failed', refused: true, message: 'An operation is already running' });
    expect(w.store.active).toBe(false);
  });

  test('while runtimes install only the warning shows, and pressing again replaces it', async () => {
    const w = setUp();
    w.setRuntimesBusy(true);
    await w.store.play();
    await w.store.play();
    expect(w.flushes).toHaveLength(0);
    expect(w.notices.items.map((n) => [n.tone, n.title, n.key]))
      .toEqual([['warn', t('play.notice.runtimes_busy'), 'run.runtimes_busy']]);
    expect(w.store.state.kind).toBe('ready');
  });
});

describe('stopping', () => {
  test('STOP during the flush sends neither command and ends ready', async () => {
    const w = setUp();
    const playing = w.store.play();
    await w.store.stop();
    expect(w.store.state.kind).toBe('stopping');
    await w.flushed();
    await playing;
    expect(w.held.calls.map((c) => c.method)).toEqual([]);
    expect(w.store.state.kind).toBe('ready');
    expect(w.store.error).toBeNull();
  });

  test('a start refused after STOP ends ready and shows the text as the run error', async () => {
    const w = setUp();
    const playing = w.store.play();
    await w.flushed();
    const stopping = w.store.stop();
    await w.held.last('startProcess').refuse('An operation is already running');
    await playing;
    expect(w.store.state.kind).toBe('ready');
    expect(w.store.error).toBe('An operation is already running');
    await w.held.last('stopProcess').answer();
    await stopping;
    expect(w.store.error).toBe('An operation is already running');
  });

  test('a refused stop goes back to the state before it; a late refusal of an older stop is ignored', async () => {
    const w = setUp();
    await w.store.connect();
    void w.store.play();
    await w.flushed();
    w.emit({ message: '' });
    expect(w.store.state.kind).toBe('playing');
    const stopping = w.store.stop();
    await w.held.last('stopProcess').refuse('Stopping taverin.exe: access denied');
    await stopping;
    expect([w.store.state.kind, w.store.error]).toEqual(['playing', 'Stopping taverin.exe: access denied']);

    const older = w.store.stop();
    w.emit({ active: false });
    await w.held.last('stopProcess').refuse('too late');
    await older;
    expect([w.store.state.kind, w.store.error]).toEqual(['ready', null]);
  });
});

describe('events', () => {
  test('output lines count only for a watched play run', async () => {
    const w = setUp();
    await w.store.connect();
    w.emit({ kind: 'shaders', message: 'Starting Prepare Shaders' });
    w.lines('60 fps, 16.7 ms/frame');
    expect(w.store.state.kind).toBe('starting');
    w.emit({ kind: 'profile', message: 'Starting NVIDIA Shader Profile' });
    w.emit({ kind: 'shaders', active: false });
    w.emit({ kind: 'play', message: 'Starting Play' });
    w.lines('boot', 'avg 60 FPS');
    expect(w.store.state.kind).toBe('playing');
  });

  test('the end of a run refreshes once; playing is remembered until the next start or a dismissal', async () => {
    const w = setUp();
    await w.store.connect();
    w.emit({ message: 'Starting Play' });
    w.emit({ message: '' });
    expect(w.store.reachedPlaying).toBe(true);
    w.emit({ active: false, failed: true, reason: 'access_violation', message: 'The game closed unexpectedly' });
    w.emit({ active: false, failed: true });
    expect(w.onEnded).toHaveBeenCalledTimes(1);
    expect([w.store.state.kind, w.store.reachedPlaying]).toEqual(['failed', true]);
    w.store.dismiss();
    expect([w.store.state.kind, w.store.reachedPlaying]).toEqual(['ready', false]);
  });

  test('a shader preparation that ends without its precompile raises one notice of its outcome', async () => {
    const w = setUp();
    await w.store.connect();
    w.emit({ kind: 'shaders', message: '@shaders 10', done: 1, total: 5 });
    w.emit({ kind: 'shaders', active: false, message: "Prepare Shaders ended: the pipeline list's precompile failed" });
    w.emit({ kind: 'shaders', active: false, message: "Prepare Shaders ended: the pipeline list's precompile was stopped\n" });
    expect(w.notices.items.map((n) => [n.tone, n.title, n.key]))
      .toEqual([['info', t('setup.shaders.end.stopped'), 'run.shaders_end']]);
  });

  test('a failed log subscription removes the status subscription and passes the failure on', async () => {
    let statusRemoved = false;
    const w = setUp({
      events: {
        onProcessStatus: async () => () => { statusRemoved = true; },
        onProcessLog: async () => { throw new Error('no process-log'); },
      },
    });
    await expect(w.store.connect()).rejects.toThrow('no process-log');
    expect(statusRemoved).toBe(true);
  });
});

test('two prepare refreshes answered in reverse order keep the later one; a failure reads unknown', async () => {
  const held = new HeldCommands();
  const store = new PrepareStore(held.commands, () => bootstrapInfo().config);
  const first = store.refresh();
  const second = store.refresh();
  await held.of('prepareStatus')[1].answer({ state: 'new_driver' });
  await held.of('prepareStatus')[0].answer({ state: 'prepared' });
  await Promise.all([first, second]);
  expect(store.state).toBe('new_driver');
  const third = store.refresh();
  await held.last('prepareStatus').refuse('no core');
  await third;
  expect(store.state).toBe('unknown');
});

test('the container’s screen follows the run, the shader state and the saved paths', async () => {
  const shell = recordingShell();
  const info = bootstrapInfo();
  const clock = new FakeClock();
  const stores = createStores(createBackend(shell, null), info, {
    motionEnv: {
      now: () => clock.now, setTimer: clock.setTimer, listen: () => () => {}, visible: () => true,
      focused: async () => true, onFocusChanged: async () => () => {},
      reducedMotion: () => ({ matches: false, onChange: () => () => {} }),
      minimized: async () => false, onResized: async () => () => {},
    },
  });
  expect(stores.screen).toBe('first-run');
  stores.settings.config.paths.gameDir = '/games/zerath';
  stores.settings.config.paths.taverinExe = '/velmo/taverin.exe';
  expect(stores.screen).toBe('may-compile');
  shell.answers.prepare_status = { state: 'new_driver' };
  await stores.prepare.refresh();
  expect(stores.screen).toBe('new-driver');
  await stores.run.connect();
  shell.fire('process-status', status({ message: '@shaders 40', kind: 'play', done: 1, total: 9 }));
  // only pipelines are left to compile on a new driver
  expect(stores.screen).toBe('compiling-pipelines');
  stores.dispose();
});
