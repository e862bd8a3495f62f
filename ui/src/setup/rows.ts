// The rows of the PC Setup page, as pure functions of what the stores hold: the back end's
// checks, the shader state and the runtime packages. Every text goes through the text tables,
// so the rows follow the language.
import type { HardwareInfo, LocalText, PcCheck, RuntimePackage, RuntimeProgress, Stats } from '../backend/types';
import { formatAgo, formatDuration, formatNumber, t, tBackend, tId, tn } from '../i18n';
import { isInPlace, usesRuntime } from '../settings/hardware';
import { compileFraction, presentedRun, type PrepareState, type RunState } from '../stores/runState';

export type RowTone = 'ok' | 'warn' | 'bad' | 'rec' | 'busy' | 'na';

export type RowAction =
  | { kind: 'fix'; label: string }
  | { kind: 'compile' }
  | { kind: 'install-runtimes' }
  | { kind: 'reinstall-runtimes'; ids: string[] }
  | { kind: 'import-runtime'; id: string };

export interface SetupRow {
  id: string;
  tone: RowTone;
  title: string;
  detail: string;
  expected: string | null;
  flags: ('admin' | 'restart')[];
  progress: number | null;
  action: RowAction | null;
  folders?: { id: string; name: string }[];
}

const TONES: Record<PcCheck['status'], RowTone> = { ok: 'ok', warn: 'warn', bad: 'bad', info: 'rec', na: 'na' };

export const renderLocal = (text: LocalText | null): string | null =>
  text ? tBackend(text.text, text.vars) : null;

export function checkToRow(check: PcCheck): SetupRow {
  if (check.status === 'na') {
    return {
      id: check.id, tone: 'na', title: tId(`check.${check.id}.title`, check.title), detail: t('setup.na.detail'),
      expected: null, flags: [], progress: null, action: null,
    };
  }
  const measured = renderLocal(check.measured);
  const expected = renderLocal(check.expected);
  const flags: SetupRow['flags'] = [];
  if (check.fix) {
    if (check.admin) flags.push('admin');
    if (check.reboot) flags.push('restart');
  }
  return {
    id: check.id,
    tone: TONES[check.status] ?? 'rec',
    title: tId(`check.${check.id}.title`, check.title),
    detail: measured ?? tBackend(check.detail),
    expected: expected && expected !== measured ? t('setup.needs', { what: expected }) : null,
    flags,
    progress: null,
    action: check.fix ? { kind: 'fix', label: tId(`check.${check.id}.fix`, check.fix) } : null,
  };
}

export function shadersRow(run: RunState, prepare: PrepareState, stats: Stats | null): SetupRow {
  const row: SetupRow = {
    id: 'shaders', tone: 'ok', title: t('setup.shaders.title'), detail: '', expected: null,
    flags: [], progress: null, action: null,
  };
  const shown = presentedRun(run, prepare);
  if (shown.kind === 'preparing') {
    const fraction = compileFraction(shown);
    row.tone = 'busy';
    row.progress = fraction;
    row.detail = fraction === null
      ? t('setup.shaders.preparing')
      : t(shown.step === 'shaders' ? 'setup.shaders.translating' : 'setup.shaders.compiling', {
          done: formatNumber(shown.done ?? 0), total: formatNumber(shown.total ?? 0),
        });
    return row;
  }
  const pending: Partial<Record<PrepareState, string>> = {
    not_prepared: 'setup.shaders.not_compiled', new_driver: 'setup.shaders.new_driver', unknown: 'setup.shaders.may_compile',
  };
  const key = pending[prepare];
  if (key) return { ...row, tone: 'rec', action: { kind: 'compile' }, detail: t(key) };
  const parts = [typeof stats?.ready === 'number' ? tn('setup.shaders.ready', stats.ready) : t('setup.shaders.ready_unknown')];
  if (stats) {
    if (typeof stats.lastCheckSecs === 'number') {
      parts.push(stats.lastCheckSecs < 0.5
        ? t('setup.shaders.checked_quick')
        : t('setup.shaders.checked', { time: formatDuration(stats.lastCheckSecs) }));
    }
    if (typeof stats.lastFullPrecompileSecs === 'number') {
      parts.push(t('setup.shaders.first_prep', { time: formatDuration(stats.lastFullPrecompileSecs) }));
    }
    const last = stats.lastStopAt ?? stats.lastStartAt;
    if (typeof last === 'number') parts.push(t('setup.shaders.last_played', { ago: formatAgo(last) }));
  }
  return { ...row, detail: parts.join(' · ') };
}

const names = (packages: readonly RuntimePackage[]) => packages.map((p) => tBackend(p.title)).join(', ');

export function runtimesRow(
  packages: readonly RuntimePackage[], installFailed: boolean, progress: RuntimeProgress | null,
  hardware: HardwareInfo | null,
): SetupRow | null {
  const base = { id: 'runtimes', title: t('setup.runtimes.title'), expected: null, flags: [] };
  if (progress) {
    return {
      ...base, tone: 'busy', detail: tBackend(progress.message), action: null,
      progress: progress.total && progress.total > 0 ? Math.min(1, Math.max(0, progress.bytes / progress.total)) : null,
    };
  }
  const listed = packages.filter((p) => !(p.onRequest && p.status === 'Missing'));
  if (listed.length === 0) return null;
  const used = listed.filter((p) => usesRuntime(p.id, hardware));
  const notUsed = listed.filter((p) => !usesRuntime(p.id, hardware));
  const folders = listed.filter((p) => p.status !== 'Missing').map((p) => ({ id: p.id, name: tBackend(p.title) }));
  const unverifiedNotUsed = notUsed.filter((p) => !isInPlace(p));
  const note = unverifiedNotUsed.length ? t('setup.runtimes.not_used', { names: names(unverifiedNotUsed) }) : '';
  const row = { ...base, progress: null, folders };
  // A package this build has no download data for cannot be installed from here: it is named,
  // and no button offers what would only fail.
  const lacking = used.filter((p) => p.status === 'Missing' && p.unavailable);
  const unavailableNote = lacking.length ? t('setup.runtimes.unavailable', { names: names(lacking) }) : '';
  const usable = used.filter((p) => !lacking.includes(p));
  // Files this build has no digest for are said to be there, not held against the player.
  const present = usable.filter((p) => p.status === 'Present');
  const presentNote = present.length ? t('pages.runtimes.present', { names: names(present) }) : '';
  if (usable.every(isInPlace)) {
    const first = lacking.length ? unavailableNote : present.length ? presentNote : t('setup.runtimes.ready');
    const rest = lacking.length ? [presentNote, note] : [note];
    return { ...row, tone: lacking.length ? 'rec' : 'ok', detail: [first, ...rest].filter(Boolean).join(' · '), action: null };
  }
  const missing = usable.filter((p) => p.status === 'Missing');
  const mismatched = usable.filter((p) => p.status === 'Installed');
  const detail = [
    missing.length ? t('setup.runtimes.missing', { names: names(missing) }) : '',
    mismatched.length ? t('setup.runtimes.hash_mismatch', { names: names(mismatched) }) : '',
    unavailableNote,
    presentNote,
    note,
  ].filter(Boolean).join(' · ');
  const unverified = usable.filter((p) => !isInPlace(p));
  let action: RowAction;
  if (installFailed) action = { kind: 'import-runtime', id: unverified[0].id };
  else if (mismatched.length || notUsed.some((p) => p.status === 'Missing')) {
    action = { kind: 'reinstall-runtimes', ids: unverified.map((p) => p.id) };
  } else action = { kind: 'install-runtimes' };
  return { ...row, tone: 'warn', detail, action };
}

export interface RowInputs {
  checks: readonly PcCheck[];
  run: RunState;
  prepare: PrepareState;
  stats: Stats | null;
  packages: readonly RuntimePackage[];
  installFailed?: boolean;
  progress: RuntimeProgress | null;
  hardware: HardwareInfo | null;
}

export function buildSetupRows(inputs: RowInputs): SetupRow[] {
  const rows = inputs.checks.map(checkToRow);
  rows.push(shadersRow(inputs.run, inputs.prepare, inputs.stats));
  const runtimes = runtimesRow(inputs.packages, inputs.installFailed ?? false, inputs.progress, inputs.hardware);
  if (runtimes) rows.push(runtimes);
  return rows;
}

// Counted as the rows show: a tick is OK, an "i" is a note (a shader compile among them is a
// thing to do), a row that does not apply here counts for nothing.
export interface SetupSummary {
  ok: number;
  total: number;
  toFix: number;
  toDo: number;
  notes: number;
}

export function setupSummary(rows: readonly SetupRow[]): SetupSummary {
  const compile = (r: SetupRow) => r.action?.kind === 'compile';
  return {
    ok: rows.filter((r) => r.tone === 'ok').length,
    total: rows.filter((r) => r.tone !== 'na').length,
    toFix: rows.filter((r) => r.tone === 'warn' || r.tone === 'bad').length,
    toDo: rows.filter(compile).length,
    notes: rows.filter((r) => r.tone === 'rec' && !compile(r)).length,
  };
}

// The rows a Fix all repairs: the back end's fixes and the preset; the two links open pages.
export const isFixAllRow = (r: SetupRow): boolean =>
  (r.tone === 'warn' || r.tone === 'bad') && r.action?.kind === 'fix' && r.id !== 'gpu' && r.id !== 'driver';

export const fixableCount = (rows: readonly SetupRow[]): number => rows.filter(isFixAllRow).length;

export const problemRows = (rows: readonly SetupRow[]): SetupRow[] =>
  rows.filter((r) => r.tone === 'warn' || r.tone === 'bad');
