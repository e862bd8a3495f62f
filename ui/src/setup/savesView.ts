// How the saves panel names a found folder and its dates.
import type { SaveSource } from '../backend/types';
import { formatDate, t, tn } from '../i18n';

export function saveDate(unixSeconds: number | null | undefined, time = false): string {
  if (!unixSeconds) return t('setup.saves.unknown_date');
  return formatDate(unixSeconds, time);
}

export function kindLabel(s: Pick<SaveSource, 'kind' | 'label' | 'copied'>): string {
  switch (s.kind) {
    case 'velmo15': return 'Velmo 1.5';
    case 'velmo2': return 'Velmo 2';
    case 'velmoCopy': return t('setup.saves.copy', { when: saveDate(s.copied) });
    case 'pirsk': return t('setup.saves.other_port');
    default: return s.label;
  }
}

export function shortName(s: Pick<SaveSource, 'kind' | 'label' | 'copied'>): string {
  if (s.kind === 'folder' || s.kind === 'chosen') {
    const parts = s.label.split(/[\\/]/);
    return parts[parts.length - 1] ?? '';
  }
  return kindLabel(s);
}

// The folder that holds the title folder: `savesDir` without its "7952987A/saves" end.
export function sourceFolder(savesDir: string): string {
  return savesDir.replace(/[\\/]7952987A[\\/]saves$/i, '');
}

export function sourceTooltip(s: SaveSource): string {
  const title = s.title ? (s.auto ? `${s.title} (${t('setup.saves.auto_hint')})` : s.title) : '';
  return [title, kindLabel(s), tn('setup.saves.slots', s.slots), sourceFolder(s.savesDir)].filter((p) => p !== '').join('\n');
}
