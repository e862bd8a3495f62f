// Export logs and Open logs folder. The setup store does both once it is part of the build;
// until then they go to the back end directly and report with the same notices.
import type { SaveLogsResult } from '../backend/types';
import { errorText } from '../backend/facade';
import { t } from '../i18n';
import type { Stores } from './container.svelte';

export function archiveName(path: string): string {
  const parts = path.split(/[\\/]/).filter((p) => p !== '');
  return parts.length ? parts[parts.length - 1] : path;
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
  const file = archiveName(result.path);
  stores.notices.push(result.warning
    ? { tone: 'warn', title: t('setup.notice.logs_no_zip', { why: result.warning, file }) }
    : { tone: 'warn', title: t('setup.notice.logs_saved', { file }) });
  return result;
}

export async function openLogs(stores: Stores): Promise<void> {
  if (stores.setup?.openLogs) return stores.setup.openLogs();
  try {
    await stores.commands.openLogs();
  } catch (e) {
    stores.notices.push({ tone: 'error', title: t('setup.notice.open_logs_failed'), body: errorText(e) });
  }
}
