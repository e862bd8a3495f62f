// Every language has every key, the same placeholders and the plural forms it needs.
import { describe, expect, test } from 'vitest';
import { LANGUAGES, LANGUAGE_LOCALES } from '../../src/i18n/languages';
import { BACKEND_TEXTS, GROUP_FILES, TEXTS, mergeGroups } from '../../src/i18n/tables';
import { choiceKey } from '../../src/settings/rules';
import DEFINITIONS from '../../mock/definitions.json';

const PLURAL = /\.(zero|one|two|few|many|other)$/;
const placeholders = (text: string) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();
// A plural key has its .one and .other forms in English; a lone key ending in .other (crash.other) is
// an ordinary key.
const pluralBases = (keys: string[]) =>
  keys.filter((k) => k.endsWith('.other') && keys.includes(k.replace(PLURAL, '.one'))).map((k) => k.replace(PLURAL, ''));

// The forms a table holds: .other, and every category the language's rules give whole counts.
// French, Spanish and Portuguese put round millions in a category "many" of their own; those
// counts take the .other text, so the tables hold no .many for them.
function neededForms(lang: (typeof LANGUAGES)[number]): string[] {
  const rules = new Intl.PluralRules(LANGUAGE_LOCALES[lang]);
  const forms = new Set(['other']);
  for (let n = 0; n <= 1000; n++) forms.add(rules.select(n));
  return [...forms].sort();
}

const formsOf = (table: Record<string, string>, base: string) =>
  Object.keys(table).filter((k) => k.startsWith(`${base}.`) && PLURAL.test(k)).map((k) => k.slice(base.length + 1)).sort();

describe('the text tables', () => {
  const english = Object.keys(TEXTS.en);
  const plurals = new Set(pluralBases(english));

  test.each(LANGUAGES.filter((l) => l !== 'en'))('%s has every English key and no other', (lang) => {
    const keys = Object.keys(TEXTS[lang]);
    const missing = english.filter((k) => !(k in TEXTS[lang]));
    const extra = keys.filter((k) => !(k in TEXTS.en) && !(PLURAL.test(k) && plurals.has(k.replace(PLURAL, ''))));
    expect({ missing, extra }).toEqual({ missing: [], extra: [] });
  });

  // A game setting's hint is empty in every language while nobody has checked what it does.
  const emptyHint = (key: string) => /^setting\.[a-z0-9_]+\.hint$/.test(key) && TEXTS.en[key] === '';

  test.each(LANGUAGES)('%s uses the same placeholders as English and has no empty text', (lang) => {
    const differ = Object.entries(TEXTS[lang]).filter(([key, text]) => {
      const base = TEXTS.en[key] ?? TEXTS.en[key.replace(PLURAL, '.other')];
      return base === undefined || placeholders(text).join() !== placeholders(base).join()
        || (text.trim() === '') !== emptyHint(key);
    });
    expect(differ).toEqual([]);
  });

  test.each(LANGUAGES)('%s has exactly the plural forms its rules need', (lang) => {
    const wrong = [...plurals].filter((base) =>
      formsOf(TEXTS[lang], base).join() !== neededForms(lang).join());
    expect(wrong).toEqual([]);
  });

  test('a key lives in one group file only', () => {
    expect(() => mergeGroups({ a: GROUP_FILES.frame, b: GROUP_FILES.frame })).toThrow(/app\.error\.start/);
  });
});

describe('the game settings', () => {
  const defs = DEFINITIONS as Array<{ key: string; choices: string[] }>;
  const settingKeys = Object.keys(TEXTS.en).filter((k) => k.startsWith('setting.'));

  test('every definition of the back end has its label, hint and choice keys, and the group holds nothing else', () => {
    const expected = new Set([
      ...defs.flatMap((d) => [`setting.${d.key}.label`, `setting.${d.key}.hint`, ...d.choices.map((c) => choiceKey(d.key, c))]),
      'setting.trainer.choice.default', 'setting.upscaler_mode.choice.default', 'setting.frame_generator.off',
      'setting.upscaler_mode.off', 'setting.upscaler_sharpening.off', 'setting.motion_blur_limit.off', 'setting.motion_blur_scale.off',
    ]);
    expect(defs).toHaveLength(114);
    expect(expected.size).toBe(772);
    expect(new Set(settingKeys)).toEqual(expected);
  });

  test('the hints nobody has checked are the untested settings and ten others', () => {
    const empty = settingKeys.filter((k) => k.endsWith('.hint') && TEXTS.en[k] === '');
    expect(empty).toHaveLength(91);
    for (const lang of LANGUAGES) expect(empty.filter((k) => TEXTS[lang][k] !== '')).toEqual([]);
  });
});

describe('the back-end text table', () => {
  const english = Object.keys(BACKEND_TEXTS.fr!);

  test.each(['de', 'es', 'pt', 'ru'] as const)('%s translates the same English texts as French', (lang) => {
    expect(Object.keys(BACKEND_TEXTS[lang]!).sort()).toEqual([...english].sort());
  });

  test.each(['fr', 'de', 'es', 'pt', 'ru'] as const)('%s keeps every placeholder of the English text', (lang) => {
    const differ = Object.entries(BACKEND_TEXTS[lang]!).filter(([en, text]) =>
      placeholders(en).join() !== placeholders(text).join() || text.trim() === '');
    expect(differ).toEqual([]);
  });
});
