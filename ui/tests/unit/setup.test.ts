// The PC Setup rows as pure functions, and the setup store: coalesced check runs, fixes and
// Fix all with its one notice.
import { afterEach, describe, expect, test, vi } from 'vitest';
import type { HardwareInfo, PcCheck, RuntimePackage, Stats } from '../../src/backend/types';
import { i18n } from '../../src/i18n';
import { buildSetupRows, checkToRow, fixableCount, runtimesRow, setupSummary, shadersRow } from '../../src/setup/rows';
import { SetupStore, type SetupStoreDeps } from '../../src/setup/setup.svelte';
import type { Notice } from '../../src/stores/notices.svelte';
import { READY } from '../../src/stores/runState';
import { flushPromises } from './fakes';

const check = (over: Partial<PcCheck> = {}): PcCheck => ({
  id: 'hags', title: 'Hardware-accelerated GPU scheduling', status: 'ok', detail: 'On.', fix: null, admin: false,
  reboot: false, measured: null, expected: null, ...over,
});
const lt = (text: string, vars: Record<string, string> = {}) => ({ text, vars });
const pkg = (id: string, status: RuntimePackage['status'], onRequest = false): RuntimePackage => ({
  id, title: id.toUpperCase(), detail: '', folder: id, status, missing: [], mismatched: [], onRequest, license: null,
  unavailable: null,
});
const RTX3070: HardwareInfo = { gpu: 'NVIDIA GeForce RTX 3070', vramBytes: 8 * 2 ** 30 } as HardwareInfo;
const RADEON: HardwareInfo = { gpu: 'AMD Radeon RX 7800 XT', vramBytes: 16 * 2 ** 30 } as HardwareInfo;
const stats = (over: Partial<Stats> = {}): Stats => ({
  known: null, madeBefore: null, bad: null, ready: null, lastCheckSecs: null, lastFullPrecompileSecs: null,
  lastFullPrecompileAt: null, lastFullPrecompileMade: null, lastStartAt: null, lastStopAt: null, preparedFor: null, ...over,
});

describe('check rows', () => {
  test.each([
    ['measured and expected differ', check({ measured: lt('Off'), expected: lt('On or Windows default'), status: 'warn' }),
      'Off', 'expected: On or Windows default'],
    ['measured equals expected', check({ measured: lt('High performance'), expected: lt('High performance') }), 'High performance', null],
    ['no measured value', check({ measured: null, expected: lt('On or Windows default') }), 'On.', 'expected: On or Windows default'],
    ['vars filled', check({ measured: lt('{mb} MiB (driver default)', { mb: '512' }), expected: lt('{mb} MiB', { mb: '2048' }) }),
      '512 MiB (driver default)', 'expected: 2048 MiB'],
  ])('%s', (_, c, detail, expected) => {
    i18n.setLang('en');
    const row = checkToRow(c);
    expect(row.detail).toBe(detail);
    expect(row.expected).toBe(expected);
  });

  test('flags only with a fix; info is a recommendation; titles and labels come from the text table', () => {
    i18n.setLang('en');
    expect(checkToRow(check({ admin: true, reboot: true })).flags).toEqual([]);
    const fixable = checkToRow(check({ id: 'pagefile', status: 'bad', fix: 'Set to System Managed', admin: true, reboot: true }));
    expect(fixable.flags).toEqual(['admin', 'restart']);
    expect(fixable.action).toEqual({ kind: 'fix', label: 'Set to System managed' });
    expect(checkToRow(check({ id: 'nvprofile', title: 'NVIDIA shader heap' })).title).toBe('NVIDIA shader cache');
    expect(checkToRow(check({ id: 'new', title: 'Something new', status: 'info' }))).toMatchObject({ title: 'Something new', tone: 'rec' });
    i18n.setLang('de');
    expect(checkToRow(check({ id: 'pagefile', fix: 'x' })).title).toBe('Windows-Auslagerungsdatei');
    i18n.setLang('en');
  });
});

describe('shaders row', () => {
  test('compiling, pending states and the ready parts with their plural forms', () => {
    i18n.setLang('en');
    const preparing = { kind: 'preparing', step: 'pipelines', done: 5, total: 20, secondsLeft: null, note: null } as const;
    expect(shadersRow(preparing, 'prepared', null)).toMatchObject({ tone: 'busy', progress: 0.25, detail: 'Compiling pipelines · 5 / 20' });
    expect(shadersRow({ ...preparing, done: null }, 'prepared', null)).toMatchObject({ progress: null, detail: 'Preparing…' });
    expect(shadersRow(READY, 'new_driver', null)).toMatchObject({ tone: 'rec', action: { kind: 'compile' }, detail: 'New driver, recompile' });
    expect(shadersRow(READY, 'prepared', stats({ ready: 1 })).detail).toBe('All 1 pipeline compiled');
    expect(shadersRow(READY, 'prepared', stats({ ready: 1200, lastCheckSecs: 0.2 })).detail)
      .toBe('All 1,200 pipelines compiled · Pipelines checked in under a second');
    expect(shadersRow(READY, 'prepared', stats()).detail).toBe('Ready to play');
    expect(shadersRow(READY, 'prepared', null).detail).toBe('Ready to play');
    i18n.setLang('ru');
    expect(shadersRow(READY, 'prepared', stats({ ready: 5 })).detail).toBe('Скомпилированы все 5 конвейеров');
    i18n.setLang('en');
  });
});

describe('runtimes row', () => {
  const base = [pkg('agility', 'Verified'), pkg('dlss', 'Verified'), pkg('mfg', 'Missing'), pkg('xess', 'Missing', true)];

  test.each([
    ['all used verified, an unused one missing', base, RADEON, false,
      { tone: 'ok', action: null, detail: 'All installed · Not used on this card: MFG' }],
    ['a used and an unused one missing', [pkg('agility', 'Missing'), pkg('mfg', 'Missing')], RADEON, false,
      { tone: 'warn', action: { kind: 'reinstall-runtimes', ids: ['agility'] } }],
    ['only used ones missing', [pkg('agility', 'Missing'), pkg('sdl', 'Verified')], RADEON, false,
      { tone: 'warn', action: { kind: 'install-runtimes' }, detail: 'Not installed: AGILITY' }],
    ['a mismatch', [pkg('sdl', 'Installed')], RADEON, false,
      { action: { kind: 'reinstall-runtimes', ids: ['sdl'] }, detail: 'Files do not match their SHA-256: SDL' }],
    ['after a failed install', [pkg('agility', 'Missing'), pkg('sdl', 'Missing')], RADEON, true,
      { action: { kind: 'import-runtime', id: 'agility' } }],
    // Files this build has no digest for are there, not damaged: no warning, nothing offered.
    ['present and not verifiable', [pkg('agility', 'Verified'), pkg('sdl', 'Present')], RADEON, false,
      { tone: 'ok', action: null, detail: 'Present, not verifiable in this build: SDL' }],
    ['present beside one missing', [pkg('agility', 'Missing'), pkg('sdl', 'Present')], RADEON, false,
      { tone: 'warn', action: { kind: 'install-runtimes' }, detail: 'Not installed: AGILITY · Present, not verifiable in this build: SDL' }],
  ] as const)('%s', (_, packages, hw, failed, want) => {
    i18n.setLang('en');
    expect(runtimesRow(packages as RuntimePackage[], failed, null, hw as HardwareInfo)).toMatchObject(want);
  });

  test('packages this build cannot install are named, and only what can be installed is offered', () => {
    i18n.setLang('en');
    const lacking = (p: RuntimePackage) => ({ ...p, unavailable: 'This build has no pinned digest for x.dll' });
    expect(runtimesRow([lacking(pkg('agility', 'Missing')), pkg('sdl', 'Verified')], false, null, RADEON))
      .toMatchObject({ tone: 'rec', action: null, detail: 'Not available in this build: AGILITY' });
    expect(runtimesRow([lacking(pkg('agility', 'Missing')), pkg('sdl', 'Missing')], false, null, RADEON))
      .toMatchObject({ tone: 'warn', action: { kind: 'install-runtimes' }, detail: 'Not installed: SDL · Not available in this build: AGILITY' });
  });

  test('progress, folders of present packages only, and no row without packages', () => {
    i18n.setLang('en');
    expect(runtimesRow(base, false, { id: 'sdl', message: 'Downloading official archive', bytes: 50, total: 200 }, null))
      .toMatchObject({ tone: 'busy', progress: 0.25, action: null, detail: 'Downloading official archive' });
    expect(runtimesRow([pkg('agility', 'Missing'), pkg('sdl', 'Missing')], false, null, null)?.folders).toEqual([]);
    expect(runtimesRow(base, false, null, RTX3070)?.folders?.map((f) => f.id)).toEqual(['agility', 'dlss']);
    expect(runtimesRow([], false, null, null)).toBeNull();
    expect(runtimesRow([pkg('xess', 'Missing', true)], false, null, null)).toBeNull();
  });
});

test('the summary counts what the rows show, and a row that does not apply counts for nothing', () => {
  i18n.setLang('en');
  const rows = buildSetupRows({
    checks: [
      check({ id: 'gpu', status: 'warn', fix: 'Open Velmo releases' }),
      check({ id: 'pagefile', status: 'bad', fix: 'Set to System Managed' }),
      check({ id: 'memory', status: 'warn' }),
      check({ id: 'gamefiles', status: 'info' }),
      check({ id: 'remappers', status: 'ok' }),
      check({ id: 'hags', status: 'na', detail: 'Does not apply on this system.', fix: 'Turn on' }),
    ],
    run: READY, prepare: 'not_prepared', stats: null, packages: [], progress: null, hardware: null,
  });
  expect(rows.map((r) => [r.id, r.tone])).toEqual([
    ['gpu', 'warn'], ['pagefile', 'bad'], ['memory', 'warn'], ['gamefiles', 'rec'], ['remappers', 'ok'], ['hags', 'na'], ['shaders', 'rec'],
  ]);
  // one tick, one "i" that is a note, one that is a shader compile to do, three to fix; the
  // row that does not apply is not among the six
  expect(setupSummary(rows)).toEqual({ ok: 1, total: 6, toFix: 3, toDo: 1, notes: 1 });
  expect(fixableCount(rows)).toBe(1);
  expect(rows.find((r) => r.id === 'hags')).toMatchObject({
    action: null, expected: null, flags: [], detail: 'A Windows setting: it does not apply on this system.',
  });
});

describe('copying the support summary', () => {
  // The write starts in the click, before the back end has answered; what it says on failure
  // is the page's own sentence, never the clipboard's.
  function rig(copyInfo: () => Promise<string>, write: (items: ClipboardItem[]) => Promise<void>) {
    const notices: Notice[] = [];
    const started: string[] = [];
    vi.stubGlobal('ClipboardItem', class {
      constructor(readonly parts: Record<string, Promise<Blob>>) {}
    });
    const store = new SetupStore({
      commands: { copyInfo: vi.fn(() => { started.push('copy_info'); return copyInfo(); }) } as unknown as SetupStoreDeps['commands'],
      settings: { config: {}, values: {} } as unknown as SetupStoreDeps['settings'],
      hardware: () => null, notify: (n) => notices.push(n),
      clipboard: () => ({ write: (items: ClipboardItem[]) => { started.push('write'); return write(items); } }),
    });
    return { store, notices, started };
  }
  afterEach(() => vi.unstubAllGlobals());

  test('the clipboard gets the back end\'s text through an item made in the click', async () => {
    i18n.setLang('en');
    let answer!: (text: string) => void;
    let written = '';
    const { store, notices, started } = rig(() => new Promise((r) => (answer = r)), async (items) => {
      const part = (items[0] as unknown as { parts: Record<string, Promise<Blob>> }).parts['text/plain'];
      written = await (await part).text();
    });
    const done = store.copyInfo();
    expect(started).toEqual(['copy_info', 'write']);
    answer('Velmo 1.0 · RTX 4070');
    await done;
    expect(written).toBe('Velmo 1.0 · RTX 4070');
    expect(notices).toEqual([{ tone: 'info', title: 'Your info is on the clipboard: paste it in your help request.' }]);
  });

  test('a refused write says the page\'s sentence; a failed command says the back end\'s', async () => {
    i18n.setLang('de');
    const refused = rig(async () => 'info', async () => {
      throw new DOMException('The request is not allowed by the user agent or the platform in the current context', 'NotAllowedError');
    });
    await refused.store.copyInfo();
    expect(refused.notices).toEqual([{
      tone: 'error', title: 'Deine Infos konnten nicht kopiert werden.',
      body: 'Die Zwischenablage hat den Text nicht angenommen. Versuche es noch einmal.',
    }]);
    const failed = rig(async () => { throw 'The core is busy'; }, async () => { throw new Error('aborted'); });
    await failed.store.copyInfo();
    expect(failed.notices.map((n) => n.body)).toEqual(['The core is busy']);
    i18n.setLang('en');
  });
});

describe('the setup store', () => {
  function makeStore(over: Partial<SetupStoreDeps['commands']> = {}, hardware: HardwareInfo | null = null) {
    const notices: { tone: string; title: string; body?: string }[] = [];
    const settings = {
      config: { launch: { console: 'series-x' }, paths: {} },
      values: { texture_detail: 'default' } as Record<string, string>,
      setLaunch: vi.fn((key: string, value: string) => { (settings.config.launch as Record<string, string>)[key] = value; }),
      setValue: vi.fn((key: string, value: string) => { settings.values[key] = value; }),
      flush: vi.fn(async () => null),
      savedPathErrors: {},
    };
    const commands = {
      pcChecks: vi.fn(async () => [check()]),
      pcFix: vi.fn(async (_c: unknown, id: string) => `fixed ${id}`),
      copyInfo: vi.fn(async () => 'info'),
      saveLogs: vi.fn(async () => ({ path: 'C:\\logs\\taverin-logs-1.zip', warning: null })),
      openLogs: vi.fn(async () => null),
      openLink: vi.fn(async () => null),
      ...over,
    };
    const store = new SetupStore({
      commands: commands as unknown as SetupStoreDeps['commands'],
      settings: settings as unknown as SetupStoreDeps['settings'],
      hardware: () => hardware,
      notify: (n) => notices.push(n),
    });
    return { store, commands, settings, notices };
  }

  test('three refreshes during a run make exactly one more run, and all resolve with it', async () => {
    let release: (() => void)[] = [];
    const { store, commands } = makeStore({
      pcChecks: vi.fn(() => new Promise<PcCheck[]>((r) => release.push(() => r([check()])))),
    });
    const first = store.refresh();
    const later = [store.refresh(), store.refresh(), store.refresh()];
    expect(store.loading).toBe(true);
    release.shift()!();
    await flushPromises();
    expect(commands.pcChecks).toHaveBeenCalledTimes(2);
    release.shift()!();
    await Promise.all([first, ...later]);
    expect(commands.pcChecks).toHaveBeenCalledTimes(2);
    expect(store.loading).toBe(false);
    release = [];
  });

  test('the preset fix follows the video memory', async () => {
    const six = makeStore({}, { gpu: 'RTX 2060', vramBytes: 6 * 2 ** 30 } as HardwareInfo);
    expect(await six.store.fix('preset')).toBe('Recommended settings applied.');
    expect(six.settings.setLaunch).toHaveBeenCalledWith('console', 'series-s');
    expect(six.settings.setValue).toHaveBeenCalledWith('texture_detail', '2 levels down');
    expect(six.settings.flush).toHaveBeenCalled();
    expect(six.store.results.preset).toEqual({ text: 'Recommended settings applied.', failed: false });

    const twelve = makeStore({}, { gpu: 'RTX 4070', vramBytes: 12 * 2 ** 30 } as HardwareInfo);
    twelve.settings.values.texture_detail = '2 levels down';
    await twelve.store.fix('preset');
    expect(twelve.settings.setLaunch).not.toHaveBeenCalled();  // already series-x
    expect(twelve.settings.setValue).not.toHaveBeenCalled();
    expect(twelve.commands.pcFix).not.toHaveBeenCalled();
  });

  test('Fix all with one failure and one restart-needing success shows only the error notice', async () => {
    const { store, notices, commands } = makeStore({
      pcChecks: vi.fn(async () => [
        check({ id: 'driver', status: 'warn', fix: 'Get the latest driver' }),
        check({ id: 'pagefile', title: 'Windows pagefile', status: 'bad', fix: 'Set', reboot: true }),
        check({ id: 'hags', status: 'warn', fix: 'Turn on', reboot: true }),
      ]),
      pcFix: vi.fn(async (_c: unknown, id: string) => {
        if (id === 'hags') throw 'The change was not made (administrator approval canceled or failed).';
        return 'Pagefile set to System Managed. Restart Windows to apply it.';
      }),
    });
    await store.refresh();
    await store.fixAll();
    expect(commands.openLink).not.toHaveBeenCalled();
    expect(notices).toEqual([{
      tone: 'error', title: 'Some fixes could not be applied.',
      body: 'Hardware-accelerated GPU scheduling: The change was not made (administrator approval canceled or failed).',
    }]);
    expect(store.results.hags.failed).toBe(true);
    expect(store.results.pagefile.failed).toBe(false);
    expect(commands.pcChecks).toHaveBeenCalledTimes(2);
  });

  test('a failed check run keeps the rows and says so once; copy and logs report themselves', async () => {
    const { store, notices, commands } = makeStore();
    await store.refresh();
    (commands.pcChecks as unknown as ReturnType<typeof vi.fn>).mockRejectedValueOnce('no pc');
    await store.refresh();
    expect(store.checks).toEqual([check()]);
    expect(notices).toEqual([{ tone: 'error', title: 'Could not check your PC.', body: 'no pc' }]);

    const writes: string[] = [];
    const withClipboard = new SetupStore({
      ...({} as SetupStoreDeps), commands: commands as unknown as SetupStoreDeps['commands'],
      settings: { config: {}, values: {}, flush: async () => null } as unknown as SetupStoreDeps['settings'],
      hardware: () => null, notify: (n) => notices.push(n),
      clipboard: () => ({ writeText: async (text: string) => { writes.push(text); } }),
    });
    await withClipboard.copyInfo();
    expect(writes).toEqual(['info']);
    await withClipboard.saveLogs();
    expect(notices.slice(1).map((n) => n.title)).toEqual([
      'Your info is on the clipboard: paste it in your help request.',
      'Logs saved. Check the zip before sharing it.',
    ]);
  });
});
