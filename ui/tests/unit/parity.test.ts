// Every language has every key, the same placeholders and the plural forms it needs.
import { describe, expect, test } from 'vitest';
import { LANGUAGES, LANGUAGE_LOCALES } from '../../src/i18n/languages';
import { BACKEND_TEXTS, GROUP_FILES, TEXTS, mergeGroups } from '../../src/i18n/tables';

const PLURAL = /\.(zero|one|two|few|many|other)$/;
const placeholders = (text: string) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();
const pluralBases = (keys: string[]) => [...new Set(keys.filter((k) => k.endsWith('.other')).map((k) => k.replace(PLURAL, '')))];

// The forms each language's plural rules can ask for, beyond .other.
function neededForms(lang: (typeof LANGUAGES)[number]): string[] {
  const rules = new Intl.PluralRules(LANGUAGE_LOCALES[lang]);
  return rules.resolvedOptions().pluralCategories.filter((c) => c !== 'other' && c !== 'zero' && c !== 'two');
}

describe('the text tables', () => {
  const english = Object.keys(TEXTS.en).filter((k) => !PLURAL.test(k) || k.endsWith('.one') || k.endsWith('.other'));

  test.each(LANGUAGES.filter((l) => l !== 'en'))('%s has every English key and no other', (lang) => {
    const keys = Object.keys(TEXTS[lang]);
    const missing = english.filter((k) => !(k in TEXTS[lang]));
    const extra = keys.filter((k) => !(k in TEXTS.en) && !(PLURAL.test(k) && `${k.replace(PLURAL, '')}.other` in TEXTS.en));
    expect({ missing, extra }).toEqual({ missing: [], extra: [] });
  });

  test.each(LANGUAGES)('%s uses the same placeholders as English and has no empty text', (lang) => {
    const differ = Object.entries(TEXTS[lang]).filter(([key, text]) => {
      const base = TEXTS.en[key] ?? TEXTS.en[key.replace(PLURAL, '.other')];
      return base === undefined || placeholders(text).join() !== placeholders(base).join() || text.trim() === '';
    });
    expect(differ).toEqual([]);
  });

  test.each(LANGUAGES)('%s has the plural forms its rules need', (lang) => {
    const missing = pluralBases(Object.keys(TEXTS.en)).flatMap((base) =>
      ['other', ...neededForms(lang)].map((form) => `${base}.${form}`).filter((key) => !(key in TEXTS[lang])));
    expect(missing).toEqual([]);
  });

  test('a key lives in one group file only', () => {
    expect(() => mergeGroups({ a: GROUP_FILES.frame, b: GROUP_FILES.frame })).toThrow(/app\.error\.start/);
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
