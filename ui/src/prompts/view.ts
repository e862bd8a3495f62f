// What the self-install prompt shows for the store's state, part by part, in the order the card
// lays them out. The component only draws this.
import type { FallbackNote, SelfInstallStore } from './selfInstall.svelte';
import { formatBytes, t } from '../i18n';

// The prompts leave the right of the title bar live for the pointer, so the window can still be
// moved, minimised and closed while a question waits; the tab strip and the page are inert.
export const WINDOW_BUTTONS = '.top .right';

export interface DriveChoice {
  root: string;
  label: string;
  free: string;
  pressed: boolean;
}

export type SelfInstallView =
  | { kind: 'zip'; title: string; body: string; close: string }
  | {
    kind: 'offer';
    title: string;
    body: string;
    drives: DriveChoice[] | null;
    freeNote: string | null;
    lowSpace: string | null;
    downloadNote: string | null;
    fallback: string | null;
    // while installing: the live note and the bar's fraction (null: empty)
    progress: { note: string; fraction: number | null } | null;
    error: string | null;
    later: string | null;
    choose: string;
    install: string;
  };

type StoreView = Pick<SelfInstallStore,
  'status' | 'target' | 'freeBytes' | 'installing' | 'error' | 'progress' | 'fallback' | 'drives' | 'drive' | 'lowSpace' | 'canLater'>;

const fallbackText = (note: FallbackNote) => t('selfinstall.fallback', { wanted: note.wanted, latest: note.latest });

export function selfInstallView(s: StoreView): SelfInstallView | null {
  if (s.status.state === 'extractZip') {
    return { kind: 'zip', title: t('selfinstall.zip.title'), body: t('selfinstall.zip.body', { exe: s.status.exeName || 'velmo-launcher' }), close: t('selfinstall.zip.close') };
  }
  if (s.status.state !== 'offer') return null;
  const several = s.drives.length > 1;
  const progress = s.progress;
  return {
    kind: 'offer',
    title: t('selfinstall.title'),
    body: t('selfinstall.body', { dir: s.target }),
    drives: several
      ? s.drives.map((d) => ({
        root: d.root,
        label: d.root.replace(/\\$/, ''),
        free: t('selfinstall.free', { size: formatBytes(d.freeBytes) }),
        pressed: s.drive?.root === d.root,
      }))
      : null,
    freeNote: !several && s.freeBytes !== null ? t('selfinstall.free', { size: formatBytes(s.freeBytes) }) : null,
    lowSpace: s.lowSpace ? t('selfinstall.low_space', { size: formatBytes(s.freeBytes ?? 0) }) : null,
    downloadNote: s.status.mode === 'download' ? t('selfinstall.download') : null,
    fallback: s.fallback ? fallbackText(s.fallback) : null,
    progress: s.installing
      ? {
        note: progress?.message || t('selfinstall.installing'),
        fraction: progress && progress.total ? Math.min(1, Math.max(0, progress.bytes / progress.total)) : null,
      }
      : null,
    error: s.error,
    later: s.canLater ? t('selfinstall.later') : null,
    choose: t('selfinstall.choose'),
    install: t('selfinstall.install'),
  };
}
