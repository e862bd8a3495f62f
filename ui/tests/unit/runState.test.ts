// The run state machine's transitions, the reading of status messages and output lines, and
// the screen each run shows.
import { describe, expect, test } from 'vitest';
import type { ProcessStatus } from '../../src/backend/types';
import {
  READY, compileFraction, compileStep, crashKey, crashReason, nextRunState, parseMessage, presentedRun,
  readFrameRate, screenFor, shaderEndOutcome, type PrepareState, type RunEvent, type RunState, type Screen,
} from '../../src/stores/runState';

const status = (over: Partial<ProcessStatus> = {}): ProcessStatus => ({
  kind: 'play', active: true, message: '', done: null, total: null, failed: false, diagnostic: false, reason: null,
  playedSecs: null, mods: [], ...over,
});
const ev = (over: Partial<ProcessStatus>): RunEvent => ({ type: 'status', status: status(over) });
const log = (...texts: string[]): RunEvent => ({ type: 'log', lines: texts.map((text) => ({ source: 'stdout' as const, text })) });

const STARTING: RunState = { kind: 'starting' };
const PLAYING: RunState = { kind: 'playing' };
const STOPPING: RunState = { kind: 'stopping' };
const prep = (over: Partial<Extract<RunState, { kind: 'preparing' }>> = {}): RunState => ({
  kind: 'preparing', step: 'pipelines', done: null, total: null, secondsLeft: 30, note: null, ...over,
});
const FAILED: RunState = { kind: 'failed', processKind: 'play', reason: 'device_lost', message: 'gone', playedSecs: 12 };

describe('message reading', () => {
  test.each([
    ['', { type: 'ended' }],
    ['  \n', { type: 'ended' }],
    ['@pipelines 0', { type: 'phase', phase: 'pipelines', secondsLeft: 0 }],
    ['@shaders 125 ', { type: 'phase', phase: 'shaders', secondsLeft: 125 }],
    ['@pipelines 5s', { type: 'text', text: '@pipelines 5s' }],
    ['@pipelines  5', { type: 'text', text: '@pipelines  5' }],
    ['@Pipelines 5', { type: 'text', text: '@Pipelines 5' }],
    ['@note ', { type: 'note', note: null, text: '' }],
    ['@note pipelines: the list was made before (2,113)', { type: 'note', note: 'made_before', text: 'pipelines: the list was made before (2,113)' }],
    ['@note First start with this pipeline list\nsecond line', { type: 'note', note: 'first_start', text: 'First start with this pipeline list\nsecond line' }],
    ['@notes', { type: 'text', text: '@notes' }],
    [' Starting Play', { type: 'text', text: ' Starting Play' }],
  ])('%j reads as %j', (message, parsed) => {
    expect(parseMessage(message)).toEqual(parsed);
  });

  test.each([
    ['frame 58.3 fps, 17.1 ms/frame', { fps: 58.3, frameMs: 17.1 }],
    ['avg 60 FPS', { fps: 60, frameMs: null }],
    ['60fps,16.7 ms/frame', { fps: 60, frameMs: 16.7 }],
    ['x60 fps', null],
    ['no rate here', null],
  ])('the output line %j reads as %j', (text, reading) => {
    expect(readFrameRate(text)).toEqual(reading);
  });

  test.each([
    [null, 'play', 'crash.other'], ['exploded', 'play', 'crash.other'], ['device_lost', 'play', 'crash.device_lost'],
    ['access_violation', 'play', 'crash.access_violation'], ['access_violation', 'shaders', 'crash.prepare.access_violation'],
  ] as const)('the reason %j of a %s run is explained by %s', (reason, kind, key) => {
    expect(crashKey(kind, crashReason(reason))).toBe(key);
  });

  test.each([
    ["Prepare Shaders ended: the pipeline list's precompile was stopped", 'stopped'],
    ["Prepare Shaders ended: the pipeline list's precompile was stopped\n", 'stopped'],
    ["Prepare Shaders ended: the pipeline list's precompile failed", 'failed'],
    ["Prepare Shaders ended: the pipeline list's precompile could not start", 'not_started'],
    ["Prepare Shaders ended: the pipeline list's precompile failed twice on this PC; it is not tried again until the driver or the pipeline list changes, or the shader cache is cleared", 'gave_up'],
    ["Prepare Shaders ended: the pipeline list's precompile was stopped early", null],
  ])('the end of a shader preparation %j is %s', (message, outcome) => {
    expect(shaderEndOutcome(status({ kind: 'shaders', active: false, message }))).toBe(outcome);
    expect(shaderEndOutcome(status({ kind: 'play', active: false, message }))).toBeNull();
  });
});

describe('transitions', () => {
  // current, event, next ('same' when the very same value must come back)
  test.each<[string, RunState, RunEvent, RunState | 'same']>([
    ['a profile status changes nothing', STARTING, ev({ kind: 'profile', active: false, failed: true }), 'same'],
    ['a failure stays shown through an end', FAILED, ev({ active: false }), 'same'],
    ['a failure stays shown through a new activity', FAILED, ev({ message: '@pipelines 5' }), 'same'],
    ['stopping ends as ready, even when failed', STOPPING, ev({ active: false, failed: true, reason: 'other' }), READY],
    ['stopping ignores activity', STOPPING, ev({ message: '' }), 'same'],
    ['a failed end from playing', PLAYING, ev({ active: false, failed: true, reason: 'device_lost', message: 'gone', playedSecs: 12 }), FAILED],
    ['a failed end keeps the mods', READY, ev({ active: false, failed: true, reason: 'weird', message: 'm', mods: ['Ultra'] }),
      { kind: 'failed', processKind: 'play', reason: 'other', message: 'm', playedSecs: null, mods: ['Ultra'] }],
    ['an end without failure while ready', READY, ev({ active: false }), 'same'],
    ['an end without failure while starting', STARTING, ev({ active: false }), READY],
    ['an end without failure while preparing', prep(), ev({ active: false }), READY],
    ['an end without failure while playing', PLAYING, ev({ active: false }), READY],
    ['a pipeline phase while ready', READY, ev({ message: '@pipelines 0' }), prep({ secondsLeft: 0 })],
    ['a phase with counts while playing', PLAYING, ev({ message: '@shaders 40', done: 3, total: 9 }),
      prep({ step: 'shaders', done: 3, total: 9, secondsLeft: 40 })],
    ['a phase keeps the note', prep({ note: { note: 'list_made', text: 'The pipeline list is made' } }), ev({ message: '@pipelines 20' }),
      prep({ secondsLeft: 20, note: { note: 'list_made', text: 'The pipeline list is made' } })],
    ['the same phase again is the same state', prep(), ev({ message: '@pipelines 30' }), 'same'],
    ['shader counts under a text', STARTING, ev({ kind: 'shaders', message: 'Translating', done: 1, total: 4 }),
      prep({ step: 'shaders', done: 1, total: 4, secondsLeft: null })],
    ['counts under a text of a play run start nothing new', STARTING, ev({ message: 'Translating', done: 1, total: 4 }), 'same'],
    ['any activity while ready is a start', READY, ev({ message: 'Starting Play' }), STARTING],
    ['a note while preparing is recorded', prep(), ev({ message: '@note Another first start is making it' }),
      prep({ note: { note: 'other_process', text: 'Another first start is making it' } })],
    ['the same note again is the same state', prep({ note: { note: null, text: 'x' } }), ev({ message: '@note x' }), 'same'],
    ['made before while starting opens the game', STARTING, ev({ message: '@note pipelines: the list was made before' }), PLAYING],
    ['made before of a shader run does not', STARTING, ev({ kind: 'shaders', message: '@note pipelines: the list was made before' }), 'same'],
    ['another note while starting changes nothing', STARTING, ev({ message: '@note The pipeline list is made' }), 'same'],
    ['the end of the preparation opens the game', prep(), ev({ message: '' }), PLAYING],
    ['the end of a shader preparation does not', prep(), ev({ kind: 'shaders', message: '' }), 'same'],
    ['an empty message while starting opens the game', STARTING, ev({ message: ' ' }), PLAYING],
    ['text while playing changes nothing', PLAYING, ev({ message: 'Loading' }), 'same'],
    ['a rate while starting opens the game', STARTING, log('boot', 'avg 60 FPS'), PLAYING],
    ['a rate alone while preparing does not', prep(), log('60 fps'), 'same'],
    ['a rate with frame time while preparing does', prep(), log('60 fps, 16.7 ms/frame'), PLAYING],
    ['output while ready changes nothing', READY, log('60 fps, 16.7 ms/frame'), 'same'],
    ['start requested while ready', READY, { type: 'start-requested' }, STARTING],
    ['start requested while failed', FAILED, { type: 'start-requested' }, STARTING],
    ['start requested while playing', PLAYING, { type: 'start-requested' }, 'same'],
    ['stop requested while preparing', prep(), { type: 'stop-requested' }, STOPPING],
    ['stop requested while ready', READY, { type: 'stop-requested' }, 'same'],
    ['a refused stop goes back', STOPPING, { type: 'stop-refused', before: PLAYING }, PLAYING],
    ['a late refused stop is ignored', READY, { type: 'stop-refused', before: PLAYING }, 'same'],
    ['a refused start while stopping is ready', STOPPING, { type: 'start-failed', text: 'no', kind: 'play' }, READY],
    ['a refused start while starting is a refusal', STARTING, { type: 'start-failed', text: 'Choose a console', kind: 'shaders' },
      { kind: 'failed', processKind: 'shaders', reason: 'other', message: 'Choose a console', playedSecs: null, refused: true }],
    ['a cancelled start while stopping', STOPPING, { type: 'start-cancelled' }, READY],
    ['a cancelled start while starting', STARTING, { type: 'start-cancelled' }, 'same'],
    ['dismissing a failure', FAILED, { type: 'dismiss' }, READY],
    ['dismissing while playing', PLAYING, { type: 'dismiss' }, 'same'],
  ])('%s', (_name, current, event, next) => {
    const got = nextRunState(current, event);
    if (next === 'same') expect(got).toBe(current);
    else expect(got).toEqual(next);
  });
});

describe('the screen', () => {
  const run = (state: RunState, over: Partial<Parameters<typeof screenFor>[0]> = {}) =>
    screenFor({ run: state, prepare: 'prepared', saving: false, setupDone: true, update: null, ...over });

  test.each<[RunState, Partial<Parameters<typeof screenFor>[0]>, Screen]>([
    [prep({ step: 'shaders' }), {}, 'compiling-shaders'],
    [prep(), { setupDone: false }, 'compiling-pipelines'],
    [STARTING, { saving: true, prepare: 'not_prepared' }, 'starting'],
    [STARTING, { prepare: 'not_prepared' }, 'compiling-shaders'],
    [STARTING, { prepare: 'new_driver' }, 'compiling-pipelines'],
    [STARTING, { prepare: 'unknown' }, 'starting'],
    [PLAYING, { setupDone: false }, 'playing'],
    [STOPPING, {}, 'stopping'],
    [READY, { setupDone: false, update: 'available' }, 'first-run'],
    [FAILED, { setupDone: false }, 'first-run'],
    [FAILED, { update: 'available' }, 'failed'],
    [READY, { update: 'available', prepare: 'unknown' }, 'update-ready'],
    [READY, { prepare: 'not_prepared' }, 'first-start'],
    [READY, { prepare: 'new_driver' }, 'new-driver'],
    [READY, { prepare: 'unknown' }, 'may-compile'],
    [READY, {}, 'ready'],
  ])('%j with %j shows %s', (state, over, screen) => {
    expect(run(state, over)).toBe(screen);
  });

  test('with only pipelines to compile, the shader phase shows as the pipeline step without counts', () => {
    const shaders = prep({ step: 'shaders', done: 2, total: 8, note: { note: null, text: 'n' } });
    expect(presentedRun(shaders, 'new_driver')).toEqual(prep({ step: 'pipelines', secondsLeft: null, note: { note: null, text: 'n' } }));
    expect(presentedRun(shaders, 'not_prepared' as PrepareState)).toBe(shaders);
  });

  test.each<[RunState, number | null]>([
    [prep({ done: 3, total: 4 }), 0.75], [prep({ done: 3, total: 0 }), 1], [prep({ done: 9, total: 4 }), 1],
    [prep({ done: 3 }), null], [PLAYING, null],
  ])('the compile fraction of %j is %s', (state, fraction) => {
    expect(compileFraction(state)).toBe(fraction);
  });

  test('the compile step counts the pipelines as the last step', () => {
    expect(compileStep(prep({ done: 1, total: 2 }), 2)).toEqual({ index: 1, fraction: 0.5 });
    expect(compileStep(prep({ step: 'shaders' }), 2)).toEqual({ index: 0, fraction: 0 });
    expect(compileStep(STARTING, 2)).toBeNull();
  });
});
