import { expect, test } from 'vitest';
import { chipFor } from '../../src/frame/chip';
import type { RunState, Screen } from '../../src/stores/contracts';

const READY: RunState = { kind: 'ready' };
const preparing = (step: 'shaders' | 'pipelines', done: number | null, total: number | null): RunState =>
  ({ kind: 'preparing', step, done, total, secondsLeft: null, note: null });
const failed = (refused: boolean): RunState => ({
  kind: 'failed', processKind: 'play', reason: 'other', message: 'x', playedSecs: null, ...(refused ? { refused: true } : {}),
});

test.each([
  ['ready', READY, null, 'Ready', 'ok', 'Ready'],
  ['update-ready', READY, null, 'Ready', 'ok', 'Ready'],
  ['first-start', READY, null, 'Not ready', 'idle', 'Not ready'],
  ['new-driver', READY, null, 'Not ready', 'idle', 'Not ready'],
  ['may-compile', READY, null, 'May compile', 'idle', 'May compile'],
  ['compiling-shaders', preparing('shaders', 1, 3), null, 'Compiling shaders · 33%', 'busy', 'Compiling shaders'],
  ['compiling-shaders', preparing('shaders', 9, 3), null, 'Compiling shaders · 100%', 'busy', 'Compiling shaders'],
  ['compiling-shaders', preparing('shaders', 1, 0), null, 'Compiling shaders', 'busy', 'Compiling shaders'],
  ['compiling-pipelines', preparing('pipelines', null, 10), null, 'Compiling pipelines', 'busy', 'Compiling pipelines'],
  ['compiling-pipelines', preparing('pipelines', 5, 8), null, 'Compiling pipelines · 63%', 'busy', 'Compiling pipelines'],
  ['starting', READY, null, 'Launching', 'busy', 'Launching'],
  ['stopping', READY, null, 'Stopping', 'busy', 'Stopping'],
  ['playing', READY, 725, 'Playing · 12:05', 'ok', 'Playing'],
  ['playing', READY, null, 'Playing', 'ok', 'Playing'],
  ['failed', failed(true), null, 'Not started', 'idle', 'Not started'],
  ['failed', failed(false), null, 'Last run failed', 'warn', 'Last run failed'],
  ['first-run', READY, null, 'Setup needed', 'idle', 'Setup needed'],
] as Array<[Screen, RunState, number | null, string, string, string]>)(
  '%s → %s', (screen, run, secs, text, tone, live) => {
    expect(chipFor(screen, run, secs)).toEqual({ text, tone, live });
  },
);
