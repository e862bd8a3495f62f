import { readdirSync, readFileSync } from 'node:fs';
import { join, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, test } from 'vitest';
import { BackendError, COMMAND_TABLE, EVENT_TABLE, connectBackend, createBackend, errorText } from '../../src/backend/facade';
import type { Config } from '../../src/backend/types';
import { recordingShell } from './fakes';

const config = { paths: {}, launch: {} } as unknown as Config;

describe('commands', () => {
  test('each method sends its snake_case command with camelCase keys in argument order', async () => {
    const shell = recordingShell();
    const { commands } = createBackend(shell, null);
    await commands.importRuntime('C:/core/taverin.exe', 'dlss', ['a.dll']);
    await commands.findSaves('D:/data', 'E:/game', null);
    await commands.bootstrap();
    expect(shell.invoked).toEqual([
      { name: 'import_runtime', args: { taverinExe: 'C:/core/taverin.exe', id: 'dlss', files: ['a.dll'] } },
      { name: 'find_saves', args: { dataDir: 'D:/data', gameDir: 'E:/game', extra: null } },
      { name: 'bootstrap', args: {} },
    ]);
  });

  test('startProcess always sends an empty map of changes', async () => {
    const shell = recordingShell();
    await createBackend(shell, null).commands.startProcess(config, 'play', true);
    expect(shell.invoked[0]).toEqual({ name: 'start_process', args: { config, kind: 'play', diagnostic: true, changes: {} } });
  });

  test('42 methods, camelCase of their command, and no method for recommend', () => {
    const entries = Object.entries(COMMAND_TABLE);
    expect(entries).toHaveLength(42);
    for (const [method, [name]] of entries) {
      expect(name.replace(/_([a-z])/g, (_, c: string) => c.toUpperCase())).toBe(method);
    }
    expect(entries.some(([, [name]]) => name === 'recommend')).toBe(false);
  });

  test.each([
    ['a plain text', 'Another operation is in progress', 'Another operation is in progress'],
    ['an error', new Error('Reading x: denied'), 'Reading x: denied'],
    ['something else', 42, '42'],
  ])('a rejection with %s becomes a BackendError with that text', async (_, rejection, message) => {
    const shell = recordingShell();
    shell.rejections.start_process = rejection;
    const failure = await createBackend(shell, null).commands.startProcess(config, 'play', false).catch((e) => e);
    expect(failure).toBeInstanceOf(BackendError);
    expect(failure).toMatchObject({ name: 'BackendError', command: 'start_process', message });
    expect(errorText(failure)).toBe(message);
  });
});

describe('events', () => {
  test('handlers receive the payload alone, until unsubscribed', async () => {
    const shell = recordingShell();
    const { events } = createBackend(shell, null);
    const got: unknown[] = [];
    const off = await events.onLauncherStats((p) => got.push(p));
    shell.fire('launcher-stats', { ready: 3 });
    off();
    shell.fire('launcher-stats', { ready: 4 });
    expect(got).toEqual([{ ready: 3 }]);
    expect(Object.values(EVENT_TABLE).sort()).toEqual([
      'gamefiles-progress', 'launcher-stats', 'mod-progress', 'process-log', 'process-status',
      'runtime-progress', 'selfinstall-progress', 'update-progress']);
  });

  test('a subscription the shell refuses rejects its promise', async () => {
    const shell = recordingShell();
    shell.failListen.add('process-status');
    await expect(createBackend(shell, null).events.onProcessStatus(() => {})).rejects.toThrow('no process-status');
  });

  test('the window facade turns the shell’s events into plain calls', async () => {
    const shell = recordingShell();
    const win = createBackend(shell, null).window;
    const focus: boolean[] = [];
    let resized = 0;
    await win.onFocusChanged((f) => focus.push(f));
    await win.onResized(() => resized++);
    shell.fire('shell:focus', { focused: true });
    shell.fire('shell:focus', { focused: false });
    shell.fire('shell:resized', { width: 1, height: 2, maximized: false, minimized: false });
    expect([focus, resized]).toEqual([[true, false], 1]);
  });
});

describe('dialogs', () => {
  test.each([
    [null, null, []],
    ['C:/Games', 'C:/Games', ['C:/Games']],
    [['a', 'b'], 'a', ['a', 'b']],
  ])('the shell answering %o: folder %o, files %o', async (answer, folder, files) => {
    const shell = recordingShell();
    shell.dialog.open = async () => answer;
    const { dialogs } = createBackend(shell, null);
    expect(await dialogs.pickFolder('C:/', 'Game folder')).toEqual(folder);
    expect(await dialogs.pickFiles([{ name: 'DLL', extensions: ['dll'] }])).toEqual(files);
  });

  test('the pickers ask for one folder or several files', async () => {
    const shell = recordingShell();
    const asked: unknown[] = [];
    shell.dialog.open = async (o) => { asked.push(o); return null; };
    const { dialogs } = createBackend(shell, null);
    await dialogs.pickFolder(undefined, 'Pick');
    await dialogs.pickFiles([{ name: 'DLL', extensions: ['dll'] }]);
    expect(asked).toEqual([
      { directory: true, multiple: false, title: 'Pick' },
      { directory: false, multiple: true, filters: [{ name: 'DLL', extensions: ['dll'] }] },
    ]);
  });
});

test('without a bridge object there is no back end', () => {
  delete (globalThis as { velmoShell?: unknown }).velmoShell;
  expect(() => connectBackend()).toThrow(/no back end.*mock back end/);
});

// The whole front end runs against any object of the back end's shape only while nothing but the
// facade reaches the shell's bridge; and no text from outside ever becomes markup.
test('only the facade touches the shell’s bridge, and no component writes markup from text', () => {
  const root = join(fileURLToPath(import.meta.url), '../../../src');
  const sources = readdirSync(root, { recursive: true, encoding: 'utf8' })
    .filter((file) => /\.(ts|svelte)$/.test(file))
    .map((file) => ({ file: file.split(sep).join('/'), text: readFileSync(join(root, file), 'utf8') }));
  expect(sources.length).toBeGreaterThan(10);
  const bridge = sources.filter((s) => /velmoShell/.test(s.text) && !s.file.startsWith('backend/')).map((s) => s.file);
  const markup = sources.filter((s) => /\{@html|innerHTML|outerHTML|insertAdjacentHTML/.test(s.text)).map((s) => s.file);
  expect({ bridge, markup }).toEqual({ bridge: [], markup: [] });
});
