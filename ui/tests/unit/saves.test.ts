import { describe, expect, test } from 'vitest';
import type { SaveSource } from '../../src/backend/types';
import { offerSaves } from '../../src/setup/offerSaves';
import { SavesStore } from '../../src/setup/saves.svelte';
import { kindLabel, shortName, sourceFolder } from '../../src/setup/savesView';
import { NoticesStore } from '../../src/stores/notices.svelte';
import { HeldCommands, settle } from './commandFakes';

const source = (savesDir: string, extra: Partial<SaveSource> = {}): SaveSource => ({
  savesDir, kind: 'folder', label: 'Documents\\Old', slots: 2, newest: 1_700_000_000, copied: 0, title: 'Docks',
  auto: false, current: false, ...extra,
});
const EMPTY = { slots: 0, newest: 0, title: null, auto: false };

function store(held: HeldCommands, dataDir = '/data', gameDir = '') {
  return new SavesStore({ commands: held.commands, dataDir: () => dataDir, gameDir: () => gameDir });
}

describe('the saves store', () => {
  test('only the latest search applies, and a picked folder is sent with every later search', async () => {
    const held = new HeldCommands();
    const saves = store(held);
    const first = saves.find();
    const second = saves.find('/picked');
    // the later search answers first; the earlier answer that follows is dropped
    await held.of('currentSave')[1].answer(EMPTY);
    await held.of('findSaves')[1].answer([source('/b')]);
    await held.of('currentSave')[0].answer({ ...EMPTY, slots: 9 });
    await held.of('findSaves')[0].answer([source('/a')]);
    await Promise.all([first, second]);
    expect(saves.sources.map((s) => s.savesDir)).toEqual(['/b']);
    expect(saves.current?.slots).toBe(0);
    expect(held.of('findSaves').map((c) => c.args)).toEqual([['/data', null, null], ['/data', null, '/picked']]);
    void saves.find();
    expect(held.last('findSaves').args).toEqual(['/data', null, '/picked']);
  });

  test('a failed search keeps what was found and says why; a failed current_save is no current', async () => {
    const held = new HeldCommands();
    const saves = store(held, '/data', '/game');
    let search = saves.find();
    await held.last('currentSave').answer(EMPTY);
    await held.last('findSaves').answer([source('/a')]);
    await search;
    search = saves.find();
    await held.last('currentSave').refuse('gone');
    await held.last('findSaves').refuse('The data folder is not readable');
    await search;
    expect(saves.sources.map((s) => s.savesDir)).toEqual(['/a']);
    expect(saves.error).toBe('The data folder is not readable');
    expect(held.last('findSaves').args[1]).toBe('/game');
    // no data folder: nothing is searched
    const none = store(held, '');
    await none.find();
    expect(none.sources).toEqual([]);
    expect(held.of('findSaves')).toHaveLength(2);
  });

  test('imports are kept by folder, a failure as failed text, and busy is set meanwhile', async () => {
    const held = new HeldCommands();
    const saves = store(held);
    const ok = saves.import('/a');
    expect(saves.busy).toBe('/a');
    await held.last('importSaves').answer('Imported 4 save files.');
    expect(await ok).toBe('Imported 4 save files.');
    const bad = saves.import('/b');
    await held.last('importSaves').refuse("These are already Velmo's saves.");
    expect(await bad).toBe("These are already Velmo's saves.");
    expect(saves.results).toEqual({
      '/a': { text: 'Imported 4 save files.', failed: false },
      '/b': { text: "These are already Velmo's saves.", failed: true },
    });
    expect(saves.busy).toBeNull();
    expect(held.last('importSaves').args).toEqual(['/b', '/data']);
  });
});

describe('the names of a found folder', () => {
  test.each([
    [{ kind: 'velmo15' }, 'Velmo 1.5', 'Velmo 1.5'],
    [{ kind: 'pirsk' }, 'Another port', 'Another port'],
    [{ kind: 'folder', label: 'Documents\\Old Game' }, 'Documents\\Old Game', 'Old Game'],
    [{ kind: 'chosen', label: 'picked/data' }, 'picked/data', 'data'],
  ] as const)('%o', (extra, label, short) => {
    const s = source('/x', extra as Partial<SaveSource>);
    expect([kindLabel(s), shortName(s)]).toEqual([label, short]);
  });

  test('the folder drops its title folder and saves, in any case and either separator', () => {
    expect(sourceFolder('C:\\Games\\Old\\7952987a\\SAVES')).toBe('C:\\Games\\Old');
    expect(sourceFolder('/home/p/Old/7952987A/saves')).toBe('/home/p/Old');
    expect(sourceFolder('/home/p/7952987A/saves-backup-1')).toBe('/home/p/7952987A/saves-backup-1');
  });
});

describe('the saves offer', () => {
  function setup(config: { savesOffered?: boolean; dataDir?: string } = {}) {
    const held = new HeldCommands();
    const saves = store(held, config.dataDir ?? '/data');
    const settings = {
      config: { savesOffered: config.savesOffered ?? false, paths: { dataDir: config.dataDir ?? '/data' } },
      marked: 0,
      markSavesOffered() {
        this.marked++;
        this.config.savesOffered = true;
      },
    };
    const notices = new NoticesStore();
    let opened = 0;
    const ctx = { commands: held.commands, saves, settings: settings as never, notices, open: () => opened++ };
    return { held, saves, settings, notices, ctx, opened: () => opened };
  }

  test('a player without saves, with saves elsewhere, is offered them once; Show saves opens the panel', async () => {
    const s = setup();
    held(s.held);
    expect(await offerSaves(s.ctx)).toBe(true);
    const notice = s.notices.items[0];
    expect(notice.key).toBe('saves-offer');
    notice.actions![0].onclick();
    expect(s.settings.marked).toBeGreaterThanOrEqual(1);
    expect(s.settings.config.savesOffered).toBe(true);
    expect(s.saves.takeReveal()).toBe(true);
    expect(s.opened()).toBe(1);
    expect(s.notices.items).toHaveLength(0);
  });

  test('dismissing the offer marks it made', async () => {
    const s = setup();
    held(s.held);
    await offerSaves(s.ctx);
    s.notices.dismiss(s.notices.items[0].id);
    expect(s.settings.config.savesOffered).toBe(true);
    expect(s.saves.takeReveal()).toBe(false);
  });

  test.each([
    ['already offered', { savesOffered: true }, EMPTY, [source('/a')]],
    ['no data folder', { dataDir: '' }, EMPTY, [source('/a')]],
    ['saves in use', {}, { ...EMPTY, slots: 1 }, [source('/a')]],
    ['nothing found', {}, EMPTY, []],
  ] as const)('no offer: %s', async (_what, config, current, found) => {
    const s = setup(config);
    s.held.auto.set('currentSave', () => current);
    s.held.auto.set('findSaves', () => found);
    expect(await offerSaves(s.ctx)).toBe(false);
    expect(s.notices.items).toHaveLength(0);
  });

  test('a failing current_save offers nothing', async () => {
    const s = setup();
    s.held.auto.set('currentSave', () => { throw new Error('no'); });
    expect(await offerSaves(s.ctx)).toBe(false);
    await settle();
    expect(s.held.of('findSaves')).toHaveLength(0);
  });
});

function held(h: HeldCommands) {
  h.auto.set('currentSave', () => EMPTY);
  h.auto.set('findSaves', () => [source('/a')]);
}
