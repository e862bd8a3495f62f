import { afterEach, describe, expect, test } from 'vitest';
import { createTexts, fillPlaceholders, type TextTables } from '../../src/i18n/texts.svelte';
import { createFormatters, clockTime, formatMinSec } from '../../src/i18n/format';
import { i18n, tBackend } from '../../src/i18n';
import { installStorage } from './fakes';

const EMPTY = { en: {}, fr: {}, de: {}, es: {}, pt: {}, ru: {} };

function texts(tables: Partial<TextTables>, backend = {}) {
  const made = createTexts({ ...EMPTY, ...tables } as TextTables, backend);
  return { ...made, ...createFormatters(made) };
}

const SLOTS = {
  en: { 'setup.saves.slots.one': '{n} save', 'setup.saves.slots.other': '{n} saves', 'only.en': 'English' },
  fr: { 'setup.saves.slots.one': '{n} sauvegarde', 'setup.saves.slots.other': '{n} sauvegardes' },
  ru: {
    'setup.saves.slots.one': '{n} сохранение', 'setup.saves.slots.few': '{n} сохранения',
    'setup.saves.slots.many': '{n} сохранений', 'setup.saves.slots.other': '{n} сохранения',
  },
};

describe('lookup', () => {
  test('a key only English has falls back to English; an unknown key shows itself', () => {
    const { i18n, t } = texts(SLOTS);
    i18n.setLang('fr');
    expect(t('only.en')).toBe('English');
    expect(t('no.such.key')).toBe('no.such.key');
  });

  test('an empty text stays empty rather than falling back', () => {
    const { i18n, t } = texts({ en: { k: 'English' }, fr: { k: '' } });
    i18n.setLang('fr');
    expect(t('k')).toBe('');
  });

  test('tId falls back to the back end’s own text', () => {
    const { tId } = texts({ en: { 'check.gpu.title': 'Graphics card' } });
    expect(tId('check.gpu.title', 'GPU')).toBe('Graphics card');
    expect(tId('check.new.title', 'A new check {n}', { n: 2 })).toBe('A new check 2');
  });

  test.each([
    ['en', 1, '1 save'],
    ['en', 0, '0 saves'],
    ['fr', 0, '0 sauvegarde'],
    ['fr', 1_000_000, '1 000 000 sauvegardes'],
    ['ru', 1, '1 сохранение'],
    ['ru', 3, '3 сохранения'],
    ['ru', 5, '5 сохранений'],
    ['ru', 21, '21 сохранение'],
  ] as const)('tn in %s of %d: %s', (lang, count, expected) => {
    const { i18n, tn } = texts(SLOTS);
    i18n.setLang(lang);
    // locales group digits with a narrow or plain no-break space
    expect(tn('setup.saves.slots', count).replace(/[\u00a0\u202f]/g, ' ')).toBe(expected);
  });

  test('tn without the category’s form uses .other, and without any form shows the key', () => {
    const { i18n, tn } = texts({ en: { 'a.other': '{n} things' } });
    i18n.setLang('ru');
    expect(tn('a', 5)).toBe('5 things');
    expect(tn('b', 5)).toBe('b.other');
    expect(tn('a', 5, { n: 'five' })).toBe('five things');
  });
});

describe('placeholders', () => {
  test.each([
    ['Update {version}', undefined, 'Update {version}'],
    ['Update {version}', { version: '2.2.0' }, 'Update 2.2.0'],
    ['{a} and {missing}', { a: 1 }, '1 and {missing}'],
    ['{a}{a} {b_2}', { a: 'x', b_2: 0 }, 'xx 0'],
    // a value is inserted as text, never read as a further placeholder
    ['{a}', { a: '{b}', b: 'no' }, '{b}'],
    ['{ a } {a-b}', { a: 1 }, '{ a } {a-b}'],
  ])('%s with %o', (text, values, expected) => {
    expect(fillPlaceholders(text, values)).toBe(expected);
  });
});

describe('back-end texts', () => {
  afterEach(() => i18n.setLang('en'));

  test('exact English texts are translated; any other text passes unchanged', () => {
    i18n.setLang('de');
    expect(tBackend('On.')).toBe('An.');
    expect(tBackend('On. ')).toBe('On. ');
    expect(tBackend('{free} GB free', { free: 12 })).toBe('12 GB frei');
    expect(tBackend('Something new', { n: 1 })).toBe('Something new');
    i18n.setLang('en');
    expect(tBackend('On.')).toBe('On.');
  });

  test('a sentence the back end filled in is translated by its template, its values put back', () => {
    i18n.setLang('de');
    expect(tBackend('Play ended with exit code 3 (0x00000003)')).toBe('Das Spiel endete mit dem Exit-Code 3 (0x00000003).');
    expect(tBackend("NVIDIA's shader heap is 4096 MiB for this game from now on."))
      .toBe('Der NVIDIA-Shader-Heap hat für dieses Spiel ab jetzt 4096 MiB.');
    // The row naming more of the sentence wins over the one that would also match.
    expect(tBackend('taverin.exe zip-logs made no zip (no answer within 20 s)')).toBe('taverin.exe hat kein Zip erstellt (keine Antwort in 20 s).');
    // A value that is a sentence of its own is translated too; the system's own words stay.
    i18n.setLang('ru');
    expect(tBackend('Starting taverin.exe zip-logs: Unknown runtime package'))
      .toBe(`Не удалось запустить taverin.exe для архива: ${tBackend('Unknown runtime package')}`);
    expect(tBackend('Starting taverin.exe zip-logs: denied (os error 13)')).toBe('Не удалось запустить taverin.exe для архива: denied (os error 13)');
    expect(tBackend('Play ended')).toBe('Play ended');
  });

  test('a row of placeholders with hardly a word around them takes no other sentence', () => {
    const { tBackend: own, i18n: state } = texts({}, { de: { '{n} GB': '{n} GB (de)', 'Value {a} of {b}.': 'Wert {a} von {b}.' } });
    state.setLang('de');
    expect(own('whatever GB')).toBe('whatever GB');
    expect(own('Value x of y.')).toBe('Wert x von y.');
  });
});

describe('formatting follows the language', () => {
  test.each([
    [1023, '1023 B'],
    [1536, '2 KiB'],
    [1024 * 1024 * 5.25, '5.3 MiB'],
    [1_610_612_736, '1.5 GiB'],
    [0, '0 B'],
  ])('formatBytes(%d) in English is %s', (bytes, expected) => {
    const { formatBytes } = texts({});
    expect(formatBytes(bytes)).toBe(expected);
  });

  test('sizes in Russian and German use their own units and separators', () => {
    const { i18n, formatBytes } = texts({});
    i18n.setLang('ru');
    expect(formatBytes(1_610_612_736)).toBe('1,5 ГиБ');
    expect(formatBytes(10)).toBe('10 Б');
    i18n.setLang('de');
    expect(formatBytes(1_610_612_736)).toBe('1,5 GiB');
  });

  test.each([
    [3725, '1 hr 2 min'],
    [0, '0 sec'],
    [59.6, '1 min'],
    [7200, '2 hr'],
    [-5, '0 sec'],
    [Number.NaN, '0 sec'],
    [61, '1 min 1 sec'],
  ])('formatDuration(%d) is %s', (secs, expected) => {
    expect(texts({}).formatDuration(secs)).toBe(expected);
  });

  test.each([
    [3600 + 61, 'about 1 h 1 min'],
    [61, 'about 2 min'],
    [60, 'about 1 min'],
    [0.2, 'about 1 s'],
    [42, 'about 42 s'],
  ])('formatAbout(%d) is %s', (secs, expected) => {
    const t = texts({ en: { 'time.about_h_min': 'about {n} h {m} min', 'time.about_min': 'about {n} min', 'time.about_s': 'about {n} s' } });
    expect(t.formatAbout(secs)).toBe(expected);
  });

  test.each([
    [30, 'now'],
    [-100, 'now'],
    [60 * 5, '5 minutes ago'],
    [3600 * 2, '2 hours ago'],
    [86400, 'yesterday'],
    [86400 * 3, '3 days ago'],
  ])('formatAgo %d seconds back is %s', (back, expected) => {
    const now = 1_700_000_000_000;
    expect(texts({}).formatAgo(now / 1000 - back, now)).toBe(expected);
  });

  test.each([[4505, '75:05'], [59.9, '0:59'], [-3, '0:00'], [725, '12:05']])('formatMinSec(%d) is %s', (s, e) => {
    expect(formatMinSec(s)).toBe(e);
  });

  test('clockTime writes two digits each', () => {
    expect(clockTime(new Date(2024, 0, 1, 7, 5, 9).getTime())).toBe('07:05:09');
  });
});

test('setLang writes the language to storage and ignores a storage that refuses', () => {
  const storage = installStorage();
  const { i18n } = texts({});
  i18n.setLang('pt');
  expect(storage.getItem('velmo.language')).toBe('pt');
  storage.setItem = () => { throw new Error('quota'); };
  i18n.setLang('es');
  expect(i18n.lang).toBe('es');
});
