// What the update card says while an update installs: a text for the stage the back end
// reports and how full the bar is (null leaves it empty). The back end's own message is not shown.
import type { InstallProgress } from '../backend/types';
import { formatNumber, t } from '../i18n';

const MIB = 1_048_576;

// Whole megabytes, never 0: a small archive still reads "1 MB".
export function mbFigure(bytes: number): string {
  return formatNumber(Math.max(1, Math.round(bytes / MIB)));
}

export interface ProgressView {
  text: string;
  fraction: number | null;
}

export function updateProgressView(progress: InstallProgress | null): ProgressView {
  switch (progress?.stage) {
    case 'downloading':
      if (progress.total !== null && progress.total > 0) {
        return {
          text: t('update.downloading', { done: mbFigure(progress.bytes), size: mbFigure(progress.total) }),
          fraction: Math.min(1, progress.bytes / progress.total),
        };
      }
      return { text: t('update.downloading_plain'), fraction: null };
    case 'verifying':
      return { text: t('update.verifying'), fraction: 1 };
    case 'installing':
      return { text: t('update.installing'), fraction: 1 };
    case 'restarting':
      return { text: t('update.restarting'), fraction: 1 };
    default:
      return { text: t('update.preparing'), fraction: null };
  }
}
