// The mods store and the card view: latest answers only, the order of the blocks, the progress
// subscription made before the command, and what each card offers.
import { describe, expect, test } from 'vitest';
import type { Config, ModProgress, ModsReport, ModStatus } from '../../src/backend/types';
import { t } from '../../src/i18n';
import { cardView, descriptionText, groupsOf, progressFraction, summaryCounts } from '../../src/mods/cards';
import { ModsStore } from '../../src/mods/store.svelte';
import type { Notice } from '../../src/stores/notices.svelte';
import { bootstrapInfo } from '../../mock/defaults';
import { installedResult, modsReport } from '../../mock/mods';
import { HeldCommands, settle } from './commandFakes';

const mod = (over: Partial<ModStatus>): ModStatus => ({ ...modsReport().mods[0], ...over });

function setUp(exe = '/games/velmo/taverin.exe') {
  const held = new HeldCommands();
  const config: Config = bootstrapInfo().config;
  config.paths.taverinExe = exe;
  const notices: Notice[] = [];
  const order: string[] = [];
  let progress: ((p: ModProgress) => void) | null = null;
  const flags = { running: false, runtimesBusy: false };
  const store = new ModsStore({
    commands: held.commands,
    events: {
      onModProgress: async (handler) => {
        order.push('subscribed');
        progress = handler;
        return () => { order.push('unsubscribed'); progress = null; };
      },
    },
    config: () => config,
    processActive: () => flags.running,
    runtimesBusy: () => flags.runtimesBusy,
    notify: (n) => notices.push(n),
  });
  const send = (p: ModProgress) => progress?.(p);
  return { held, config, notices, order, store, flags, send };
}

describe('the mods store', () => {
  test('a refresh applies only the latest answer and a failure keeps the report with a notice', async () => {
    const { held, store, notices } = setUp();
    const first = store.refresh();
    const second = store.refresh();
    const newer: ModsReport = { folder: '/b', mods: [] };
    await held.calls[1].answer(newer);
    await held.calls[0].answer(modsReport());
    await Promise.all([first, second]);
    expect(store.report).toEqual(newer);
    expect(store.loading).toBe(false);

    const third = store.refresh();
    await held.calls[2].refuse('Reading /b/launcher-mods.json: the launcher does not change the mods folder: bad');
    await third;
    expect(store.report).toEqual(newer);
    expect(notices).toEqual([{ tone: 'error', title: t('mods.notice.status_failed'),
      body: 'Reading /b/launcher-mods.json: the launcher does not change the mods folder: bad' }]);
  });

  test('without a core path nothing is sent and everything is blocked', async () => {
    const { held, store } = setUp('');
    await store.refresh();
    expect(held.calls).toEqual([]);
    expect(store.blocked).toBe('no-exe');
  });

  test('blocked names the first reason: no core, then the game, then work under way', () => {
    const { store, flags, config } = setUp();
    expect(store.blocked).toBe(null);
    flags.runtimesBusy = true;
    expect(store.blocked).toBe('busy');
    flags.running = true;
    expect(store.blocked).toBe('running');
    config.paths.taverinExe = '';
    expect(store.blocked).toBe('no-exe');
  });

  test('an install subscribes first, takes only its own progress, and wins over an older refresh', async () => {
    const { held, store, order, notices, send } = setUp();
    held.auto.set('modsStatus', () => modsReport());
    await store.refresh();
    held.auto.delete('modsStatus');
    const stale = store.refresh();
    const install = store.install('tolvahook');
    await settle();
    expect(order).toEqual(['subscribed']);
    const call = held.calls.find((c) => c.method === 'installMod')!;
    expect(call.args).toEqual(['/games/velmo/taverin.exe', 'tolvahook']);
    expect(store.working).toBe('tolvahook');
    expect(store.blocked).toBe('busy');

    send({ id: 'other', bytes: 5, total: 10 });
    expect(store.progress).toBe(null);
    send({ id: 'tolvahook', bytes: 5, total: 10 });
    expect(progressFraction(store.progress, 'tolvahook')).toBe(0.5);

    await held.calls.find((c) => c.method === 'modsStatus' && held.calls.indexOf(c) > 0)!.answer({ folder: '/old', mods: [] });
    await stale;
    expect(store.report?.folder).toBe('/games/velmo/mods');

    await call.answer(installedResult('tolvahook', ['a.dll', 'b.dll']));
    await install;
    expect(order).toEqual(['subscribed', 'unsubscribed']);
    expect(store.working).toBe(null);
    expect(store.progress).toBe(null);
    expect(store.report?.mods[0].state).toBe('installed');
    expect(notices.at(-1)).toEqual({ tone: 'info', title: t('mods.notice.installed', { name: 'TolvaHook' }),
      body: t('mods.notice.kept', { files: 'a.dll, b.dll' }) });
  });

  test('a failed removal says so and reads the folder again; a second operation meanwhile is refused', async () => {
    const { held, store, notices } = setUp();
    held.auto.set('modsStatus', () => modsReport());
    await store.refresh();
    const removal = store.remove('cheat-menu');
    await settle();
    await store.install('tolvahook');
    expect(held.calls.filter((c) => c.method === 'installMod')).toEqual([]);
    await held.calls.find((c) => c.method === 'removeMod')!.refuse('Close the game first: it holds the mods it loaded.');
    await removal;
    expect(notices.at(-1)).toEqual({ tone: 'error', title: t('mods.notice.remove_failed', { name: 'Cheat Menu' }),
      body: 'Close the game first: it holds the mods it loaded.' });
    expect(held.calls.filter((c) => c.method === 'modsStatus')).toHaveLength(2);
  });

  test('a change made without a report after it keeps the old report and looks again', async () => {
    const { held, store, notices } = setUp();
    held.auto.set('modsStatus', () => modsReport());
    await store.refresh();
    held.auto.set('installMod', () => ({ report: null, kept: [] }));
    await store.install('tolvahook');
    expect(notices.at(-1)).toEqual({ tone: 'info', title: t('mods.notice.installed', { name: 'TolvaHook' }) });
    expect(held.calls.filter((c) => c.method === 'modsStatus')).toHaveLength(2);
    expect(store.report).not.toBe(null);
  });

  test('a pending mod is never sent to install', async () => {
    const { held, store } = setUp();
    held.auto.set('modsStatus', () => modsReport());
    await store.refresh();
    await store.install('vimenu');
    await store.install('nothing-such');
    expect(held.calls.map((c) => c.method)).toEqual(['modsStatus']);
  });
});

describe('the card view', () => {
  test.each([
    // state, pending, withdrawn -> primary, soon, removable, tone
    ['notInstalled', false, false, 'install', false, false, 'idle'],
    ['notInstalled', true, false, null, true, false, 'idle'],
    ['update', false, false, 'update', false, true, 'warn'],
    ['update', true, false, null, true, true, 'warn'],
    ['changed', false, false, 'repair', false, true, 'warn'],
    ['changed', true, false, null, true, true, 'warn'],
    ['installed', false, false, null, false, true, 'ok'],
    ['byHand', false, false, null, false, false, 'idle'],
    ['notInstalled', false, true, null, false, false, 'warn'],
    ['installed', false, true, null, false, true, 'warn'],
  ] as const)('%s pending=%s withdrawn=%s', (state, pending, withdrawn, primary, soon, removable, tone) => {
    const v = cardView(mod({ state, pending, withdrawn }));
    expect({ primary: v.primary, soon: v.soon, removable: v.removable, tone: v.tone }).toEqual({ primary, soon, removable, tone });
  });

  test('counts, groups in kind order sorted by name, fractions and descriptions', () => {
    const report: ModsReport = { folder: '/m', mods: [
      mod({ id: 'b', name: 'Beta', kind: 'scripts', state: 'installed' }),
      mod({ id: 'a', name: 'alpha', kind: 'scripts', state: 'notInstalled', pending: true }),
      mod({ id: 'w', name: 'Gone', kind: 'menu', state: 'notInstalled', pending: false, withdrawn: true }),
      mod({ id: 'h', name: 'Hand', kind: 'world', state: 'byHand' }),
    ] };
    expect(summaryCounts(report)).toEqual({ installed: 1, available: 1, soon: 1 });
    expect(groupsOf(report).map((g) => [g.kind, g.mods.map((m) => m.id)])).toEqual([
      ['menu', ['w']], ['scripts', ['a', 'b']], ['world', ['h']],
    ]);
    expect(groupsOf({ folder: '/m', mods: [] })).toEqual([]);
    expect(progressFraction({ id: 'a', bytes: 3, total: null }, 'a')).toBe(null);
    expect(progressFraction({ id: 'a', bytes: 3, total: 0 }, 'a')).toBe(null);
    expect(progressFraction({ id: 'a', bytes: 30, total: 10 }, 'a')).toBe(1);
    expect(progressFraction({ id: 'a', bytes: 3, total: 10 }, 'b')).toBe(null);
    const described = mod({ description: { en: 'English', de: '  ', ru: ' Русский ' } });
    expect(descriptionText(described, 'de')).toBe('English');
    expect(descriptionText(described, 'ru')).toBe('Русский');
  });
});
