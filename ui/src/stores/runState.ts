// The run state machine as pure functions: how status events, output batches and the player's
// requests move the run state, how a status message is read, and which screen a run shows.
import type { Kind, LogLine, ProcessStatus } from '../backend/types';

export const CRASH_REASONS = [
  'access_violation', 'device_lost', 'cpp_exception', 'fail_fast', 'internal_error', 'unsupported_gpu', 'other',
] as const;
export type CrashReason = (typeof CRASH_REASONS)[number];

export type NoteKind = 'first_start' | 'list_made' | 'made_again' | 'other_process' | 'made_before' | 'met_while_playing';

export interface RunNote {
  note: NoteKind | null;
  text: string;
}

export type PrepareStep = 'shaders' | 'pipelines';

export type RunState =
  | { kind: 'ready' | 'starting' | 'playing' | 'stopping' }
  | {
      kind: 'preparing';
      step: PrepareStep;
      done: number | null;
      total: number | null;
      secondsLeft: number | null;
      note: RunNote | null;
    }
  | {
      kind: 'failed';
      processKind: Kind;
      reason: CrashReason;
      message: string;
      playedSecs: number | null;
      mods?: string[];
      refused?: true;
    };

export type RunKind = RunState['kind'];
export type PrepareState = 'prepared' | 'not_prepared' | 'new_driver' | 'unknown';

export type Screen =
  | 'first-run' | 'ready' | 'update-ready' | 'failed' | 'first-start' | 'new-driver' | 'may-compile'
  | 'compiling-shaders' | 'compiling-pipelines' | 'starting' | 'playing' | 'stopping';

export type RunEvent =
  | { type: 'status'; status: ProcessStatus }
  | { type: 'log'; lines: readonly LogLine[] }
  | { type: 'start-requested' }
  | { type: 'stop-requested' }
  | { type: 'stop-refused'; before: RunState }
  | { type: 'start-failed'; text: string; kind: Kind }
  | { type: 'start-cancelled' }
  | { type: 'dismiss' };

export const READY: RunState = Object.freeze({ kind: 'ready' });
const STARTING: RunState = Object.freeze({ kind: 'starting' });
const PLAYING: RunState = Object.freeze({ kind: 'playing' });
const STOPPING: RunState = Object.freeze({ kind: 'stopping' });

const ACTIVE_KINDS: ReadonlySet<RunKind> = new Set(['starting', 'preparing', 'playing', 'stopping']);
export const isActiveKind = (kind: RunKind): boolean => ACTIVE_KINDS.has(kind);

// --- reading what the core reports ---

export type ParsedMessage =
  | { type: 'ended' }
  | { type: 'phase'; phase: PrepareStep; secondsLeft: number }
  | { type: 'note'; note: NoteKind | null; text: string }
  | { type: 'text'; text: string };

const PHASE = /^@(pipelines|shaders) (\d+)$/;
const NOTE = /^@note (.*)$/s;

const NOTE_PREFIXES: ReadonlyArray<[NoteKind, string]> = [
  ['first_start', 'First start with this pipeline list'],
  ['list_made', 'The pipeline list is made'],
  ['made_again', "The pipeline list's precompile"],
  ['other_process', 'Another first start is making'],
  ['made_before', 'pipelines: the list was made before'],
  ['met_while_playing', 'pipelines: the game met pipelines while playing'],
];

export function noteKind(text: string): NoteKind | null {
  return NOTE_PREFIXES.find(([, prefix]) => text.startsWith(prefix))?.[0] ?? null;
}

export function parseMessage(message: string): ParsedMessage {
  const trimmed = (message ?? '').trim();
  if (trimmed === '') return { type: 'ended' };
  const phase = PHASE.exec(trimmed);
  if (phase) return { type: 'phase', phase: phase[1] as PrepareStep, secondsLeft: Number(phase[2]) };
  // only the start is trimmed here, so the token with nothing after its blank is still a note
  const note = NOTE.exec(message.trimStart());
  if (note) {
    const text = note[1].trim();
    return { type: 'note', note: noteKind(text), text };
  }
  return { type: 'text', text: message };
}

export interface FrameRate {
  fps: number;
  frameMs: number | null;
}

const FRAME_RATE = /\b(\d+(?:\.\d+)?)\s*fps(?:,\s*(\d+(?:\.\d+)?)\s*ms\/frame)?/i;

export function readFrameRate(text: string): FrameRate | null {
  const m = FRAME_RATE.exec(text);
  if (!m) return null;
  const fps = Number(m[1]);
  if (!Number.isFinite(fps)) return null;
  const frameMs = m[2] === undefined ? null : Number(m[2]);
  return { fps, frameMs: frameMs !== null && Number.isFinite(frameMs) ? frameMs : null };
}

export function crashReason(reason: string | null | undefined): CrashReason {
  return (CRASH_REASONS as readonly string[]).includes(reason ?? '') ? (reason as CrashReason) : 'other';
}

// The text key that explains a failure; a shader preparation's memory fault has its own.
export function crashKey(processKind: Kind, reason: CrashReason): string {
  return processKind === 'shaders' && reason === 'access_violation' ? 'crash.prepare.access_violation' : `crash.${reason}`;
}

export type ShaderEndOutcome = 'failed' | 'stopped' | 'gave_up' | 'not_started';

const SHADER_END_PREFIX = "Prepare Shaders ended: the pipeline list's precompile";
const SHADER_ENDS: Record<string, ShaderEndOutcome> = {
  [`${SHADER_END_PREFIX} failed`]: 'failed',
  [`${SHADER_END_PREFIX} was stopped`]: 'stopped',
  [`${SHADER_END_PREFIX} failed twice on this PC; it is not tried again until the driver or the pipeline list changes, or the shader cache is cleared`]: 'gave_up',
  [`${SHADER_END_PREFIX} could not start`]: 'not_started',
};

export function shaderEndOutcome(status: ProcessStatus): ShaderEndOutcome | null {
  if (status.kind !== 'shaders' || status.active) return null;
  return SHADER_ENDS[(status.message ?? '').trim()] ?? null;
}

export const SHADER_END_NOTICES: Record<ShaderEndOutcome, { tone: 'warn' | 'info'; title: string; body: string }> = {
  failed: { tone: 'warn', title: 'setup.shaders.end.failed', body: 'setup.shaders.end.failed_body' },
  stopped: { tone: 'info', title: 'setup.shaders.end.stopped', body: 'setup.shaders.end.stopped_body' },
  gave_up: { tone: 'warn', title: 'setup.shaders.end.gave_up', body: 'setup.shaders.end.gave_up_body' },
  not_started: { tone: 'warn', title: 'setup.shaders.end.not_started', body: 'setup.shaders.end.not_started_body' },
};

// --- the transitions ---

const sameNote = (a: RunNote | null, b: RunNote | null): boolean =>
  a === b || (a !== null && b !== null && a.note === b.note && a.text === b.text);

function preparing(current: RunState, step: PrepareStep, done: number | null, total: number | null,
  secondsLeft: number | null): RunState {
  const note = current.kind === 'preparing' ? current.note : null;
  if (current.kind === 'preparing' && current.step === step && current.done === done && current.total === total
    && current.secondsLeft === secondsLeft) {
    return current;
  }
  return { kind: 'preparing', step, done, total, secondsLeft, note };
}

function failedFrom(status: ProcessStatus): RunState {
  const failed: RunState = {
    kind: 'failed',
    processKind: status.kind,
    reason: crashReason(status.reason),
    message: status.message ?? '',
    playedSecs: status.playedSecs ?? null,
  };
  if (status.mods?.length) failed.mods = [...status.mods];
  return failed;
}

function onStatus(current: RunState, status: ProcessStatus): RunState {
  if (status.kind === 'profile') return current;
  if (!status.active) {
    if (current.kind === 'failed') return current;
    if (current.kind === 'stopping') return READY;
    if (status.failed) return failedFrom(status);
    return current.kind === 'ready' ? current : READY;
  }
  if (current.kind === 'failed' || current.kind === 'stopping') return current;
  const message = parseMessage(status.message);
  const done = status.done ?? null;
  const total = status.total ?? null;
  if (message.type === 'phase') return preparing(current, message.phase, done, total, message.secondsLeft);
  if (message.type === 'text' && status.kind === 'shaders' && done !== null && total !== null) {
    return preparing(current, 'shaders', done, total, null);
  }
  if (current.kind === 'ready') return STARTING;
  if (current.kind === 'preparing' && message.type === 'note') {
    const note = { note: message.note, text: message.text };
    return sameNote(current.note, note) ? current : { ...current, note };
  }
  if (status.kind === 'play') {
    if (current.kind === 'starting' && message.type === 'note' && message.note === 'made_before') return PLAYING;
    if ((current.kind === 'starting' || current.kind === 'preparing') && message.type === 'ended') return PLAYING;
  }
  return current;
}

// Only a frame rate with its frame time ends a preparation: the compile itself prints rates.
function onLog(current: RunState, lines: readonly LogLine[]): RunState {
  if (current.kind !== 'starting' && current.kind !== 'preparing') return current;
  const needsFrameTime = current.kind === 'preparing';
  for (const line of lines) {
    const reading = readFrameRate(line.text);
    if (reading && (!needsFrameTime || reading.frameMs !== null)) return PLAYING;
  }
  return current;
}

function onAction(current: RunState, event: Exclude<RunEvent, { type: 'status' | 'log' }>): RunState {
  const k = current.kind;
  switch (event.type) {
    case 'start-requested':
      return k === 'ready' || k === 'failed' ? STARTING : current;
    case 'stop-requested':
      return k === 'starting' || k === 'preparing' || k === 'playing' ? STOPPING : current;
    case 'stop-refused':
      return k === 'stopping' ? event.before : current;
    case 'start-failed':
      if (k === 'stopping') return READY;
      if (k === 'starting') {
        return { kind: 'failed', processKind: event.kind, reason: 'other', message: event.text, playedSecs: null, refused: true };
      }
      return current;
    case 'start-cancelled':
      return k === 'stopping' ? READY : current;
    case 'dismiss':
      return k === 'failed' ? READY : current;
  }
}

// The next run state; the current value itself when nothing changes.
export function nextRunState(current: RunState, event: RunEvent): RunState {
  if (event.type === 'status') return onStatus(current, event.status);
  if (event.type === 'log') return onLog(current, event.lines);
  return onAction(current, event);
}

// --- compile helpers and the screen ---

export const compileSteps = (prepare: PrepareState): 1 | 2 => (prepare === 'new_driver' ? 1 : 2);

// With only pipelines to compile, a shader phase is shown as the pipeline step without counts.
export function presentedRun(run: RunState, prepare: PrepareState): RunState {
  if (run.kind === 'preparing' && run.step === 'shaders' && compileSteps(prepare) === 1) {
    return { ...run, step: 'pipelines', done: null, total: null, secondsLeft: null };
  }
  return run;
}

export function compileFraction(run: RunState): number | null {
  if (run.kind !== 'preparing' || run.done === null || run.total === null) return null;
  if (run.total <= 0) return 1;
  return Math.min(1, Math.max(0, run.done / run.total));
}

export function compileStep(run: RunState, steps: number): { index: number; fraction: number } | null {
  if (run.kind !== 'preparing') return null;
  return { index: run.step === 'shaders' ? 0 : steps - 1, fraction: compileFraction(run) ?? 0 };
}

export interface ScreenInputs {
  run: RunState;
  prepare: PrepareState;
  saving: boolean;
  setupDone: boolean;
  update: string | null;
}

export function screenFor({ run, prepare, saving, setupDone, update }: ScreenInputs): Screen {
  switch (run.kind) {
    case 'preparing':
      return run.step === 'shaders' ? 'compiling-shaders' : 'compiling-pipelines';
    case 'starting':
      if (saving) return 'starting';
      if (prepare === 'not_prepared') return 'compiling-shaders';
      if (prepare === 'new_driver') return 'compiling-pipelines';
      return 'starting';
    case 'playing':
      return 'playing';
    case 'stopping':
      return 'stopping';
    case 'failed':
      return setupDone ? 'failed' : 'first-run';
    case 'ready':
      if (!setupDone) return 'first-run';
      if (update === 'available') return 'update-ready';
      if (prepare === 'not_prepared') return 'first-start';
      if (prepare === 'new_driver') return 'new-driver';
      if (prepare === 'unknown') return 'may-compile';
      return 'ready';
  }
}
