import { afterEach, describe, expect, test, vi } from 'vitest';
import { BackendError } from '../../src/backend/facade';
import type { SaveLogsResult } from '../../src/backend/types';
import { i18n } from '../../src/i18n';
import { archiveName, saveLogs } from '../../src/stores/logs';
import type { Stores } from '../../src/stores/container.svelte';
import { NoticesStore } from '../../src/stores/notices.svelte';

// The few stores Export logs reads, with the back end's answer given by the test.
function exportRig(answer: () => Promise<SaveLogsResult>) {
  const notices = new NoticesStore();
  const calls: unknown[][] = [];
  const opened: Array<string | undefined> = [];
  let flushed = 0;
  const stores = {
    notices,
    settings: { config: { paths: {} }, flush: async () => { flushed++; } },
    commands: {
      saveLogs: (...args: unknown[]) => { calls.push(args); return answer(); },
      openLogs: async (archive?: string) => { opened.push(archive); return null; },
    },
  } as unknown as Stores;
  return { stores, notices, calls, opened, flushed: () => flushed };
}

describe('Export logs', () => {
  afterEach(() => i18n.setLang('en'));

  test.each([
    ['/home/p/.config/app.velmo.launcher/logs/taverin-logs-1-launcher.zip', 'taverin-logs-1-launcher.zip'],
    ['C:\\Users\\p\\AppData\\Taverin\\logs\\core.zip', 'core.zip'],
    ['core.zip', 'core.zip'],
  ])('the notice names the archive %s by its file name', (path, name) => {
    expect(archiveName(path)).toBe(name);
  });

  test('the core\'s archive is reported saved, after pending settings were written', async () => {
    const rig = exportRig(async () => ({ path: '/data/core/logs.zip', warning: null }));
    await saveLogs(rig.stores);
    expect(rig.flushed()).toBe(1);
    expect(rig.calls).toEqual([[{ paths: {} }, false]]);
    expect(rig.notices.items.map((n) => [n.title, n.body])).toEqual([
      ['Logs saved. Check the zip before sharing it.', 'logs.zip is in /data/core.'],
    ]);
  });

  test('a launcher-only archive carries the back end\'s reason, in the player\'s language', async () => {
    i18n.setLang('de');
    const rig = exportRig(async () => ({
      path: '/l/logs/taverin-logs-7-launcher.zip',
      warning: 'taverin.exe zip-logs made no zip (disk full)',
    }));
    await saveLogs(rig.stores);
    expect(rig.notices.items).toHaveLength(1);
    const [notice] = rig.notices.items;
    expect([notice.title, notice.body]).toEqual([
      'Nur die Logs des Launchers wurden gespeichert. Prüfe das Zip, bevor du es teilst.',
      'taverin.exe hat kein Zip erstellt (disk full). taverin-logs-7-launcher.zip liegt in /l/logs.',
    ]);
    expect(notice.actions?.map((a) => a.label)).toEqual(['Ordner öffnen']);
    // Its button shows that very archive.
    notice.actions![0].onclick();
    await vi.waitFor(() => expect(rig.opened).toEqual(['/l/logs/taverin-logs-7-launcher.zip']));
  });

  test('a core that could not start is its one cause, the system\'s words kept as they are', async () => {
    i18n.setLang('ru');
    const rig = exportRig(async () => ({
      path: 'C:\\Users\\p\\logs\\taverin-logs-7-launcher.zip',
      warning: 'Starting taverin.exe zip-logs: No such file or directory (os error 2)',
    }));
    await saveLogs(rig.stores);
    expect(rig.notices.items[0].body).toBe('Не удалось запустить taverin.exe для архива: No such file or directory '
      + '(os error 2). taverin-logs-7-launcher.zip лежит в папке C:\\Users\\p\\logs.');
  });

  test('a failure is an error notice with the back end\'s text and is passed on', async () => {
    const rig = exportRig(async () => { throw new BackendError('save_logs', 'Creating the logs folder: denied'); });
    await expect(saveLogs(rig.stores)).rejects.toThrow();
    expect(rig.notices.items.map((n) => [n.tone, n.title, n.body])).toEqual([
      ['error', 'Could not save the logs.', 'Creating the logs folder: denied'],
    ]);
  });
});
