// How a mod of the report is shown: its card's action and tone, the summary counts, the groups
// by kind, the download fraction and the description in the player's language.
import type { ModKind, ModProgress, ModsReport, ModState, ModStatus } from '../backend/types';

export type ModAction = 'install' | 'update' | 'repair';
export type Tone = 'ok' | 'warn' | 'idle';

export interface CardView {
  installedLike: boolean;
  action: ModAction | null;
  soon: boolean;
  primary: ModAction | null;
  removable: boolean;
  tone: Tone;
  stateKey: string;
}

const ACTIONS: Record<ModState, ModAction | null> = {
  notInstalled: 'install', update: 'update', changed: 'repair', installed: null, byHand: null,
};

const STATE_KEYS: Record<ModState, string> = {
  notInstalled: 'mods.state.not_installed',
  installed: 'mods.state.installed',
  update: 'mods.state.update',
  changed: 'mods.state.changed',
  byHand: 'mods.state.by_hand',
};

export function cardView(mod: ModStatus): CardView {
  const installedLike = mod.state === 'installed' || mod.state === 'update' || mod.state === 'changed';
  const action = mod.withdrawn ? null : ACTIONS[mod.state];
  const soon = mod.pending && action !== null;
  const tone: Tone = mod.withdrawn || mod.state === 'update' || mod.state === 'changed'
    ? 'warn' : mod.state === 'installed' ? 'ok' : 'idle';
  return {
    installedLike, action, soon, primary: soon ? null : action, removable: installedLike, tone,
    stateKey: STATE_KEYS[mod.state],
  };
}

export interface Counts {
  installed: number;
  available: number;
  soon: number;
}

export function summaryCounts(report: ModsReport): Counts {
  const counts = { installed: 0, available: 0, soon: 0 };
  for (const mod of report.mods) {
    if (cardView(mod).installedLike) counts.installed++;
    else if (mod.state === 'notInstalled' && mod.pending) counts.soon++;
    else if (mod.state === 'notInstalled') counts.available++;
  }
  return counts;
}

export const KIND_ORDER: ModKind[] = ['menu', 'camera', 'picture', 'scripts', 'world', 'multiplayer'];

export function groupsOf(report: ModsReport | null): { kind: ModKind; mods: ModStatus[] }[] {
  if (!report) return [];
  return KIND_ORDER
    .map((kind) => ({
      kind,
      mods: report.mods.filter((m) => m.kind === kind).sort((a, b) => a.name.localeCompare(b.name)),
    }))
    .filter((g) => g.mods.length > 0);
}

export function progressFraction(progress: ModProgress | null, id: string): number | null {
  if (!progress || progress.id !== id || typeof progress.total !== 'number' || progress.total === 0) return null;
  return Math.min(1, Math.max(0, progress.bytes / progress.total));
}

export function descriptionText(mod: ModStatus, language: string): string {
  const own = mod.description[language]?.trim() ?? '';
  return own !== '' ? own : (mod.description.en ?? '').trim();
}
