// Export logs and Open logs folder. The setup store does both once it is part of the build;
// until then they go to the back end directly and report with the same notices.
import type { SaveLogsResult } from '../backend/types';
import { errorText } from '../backend/facade';
import { asSentence, t, tBackend } from '../i18n';
import type { Stores } from './container.svelte';
import type { Notice } from './notices.svelte';

export function archiveName(path: string): string {
  const parts = path.split(/[\\/]/).filter((p) => p !== '');
  return parts.length ? parts[parts.length - 1] : path;
}

function archiveFolder(path: string): string {
  const cut = Math.max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
  return cut <= 0 ? path.slice(0, cut + 1) : path.slice(0, cut);
}

// The notice of a saved archive: why the game's own logs are not in it, once, then where it lies,
// with a button that shows it again.
export function savedLogsNotice(result: SaveLogsResult, openFolder: () => void): Notice {
  const where = t('pages.logs.where', { file: archiveName(result.path), folder: archiveFolder(result.path) });
  const actions = [{ label: t('pages.logs.open_folder'), onclick: openFolder }];
  if (!result.warning) return { tone: 'info', title: t('pages.logs.saved'), body: where, actions };
  return {
    tone: 'warn',
    title: t('pages.logs.launcher_only'),
    body: `${asSentence(tBackend(result.warning))} ${where}`,
    actions,
  };
}

export async function saveLogs(stores: Stores): Promise<SaveLogsResult> {
  if (stores.setup?.saveLogs) return stores.setup.saveLogs();
  let result: SaveLogsResult;
  try {
    await stores.settings.flush();
    result = await stores.commands.saveLogs(stores.settings.config, stores.setup?.diagnostic ?? false);
  } catch (e) {
    stores.notices.push({ tone: 'error', title: t('setup.notice.logs_failed'), body: errorText(e) });
    throw e;
  }
  stores.notices.push(savedLogsNotice(result, () => void openLogs(stores, result.path)));
  return result;
}

export async function openLogs(stores: Stores, archive?: string): Promise<void> {
  if (stores.setup?.openLogs) return stores.setup.openLogs(archive);
  try {
    await stores.commands.openLogs(archive);
  } catch (e) {
    stores.notices.push({ tone: 'error', title: t('setup.notice.open_logs_failed'), body: errorText(e) });
  }
}
