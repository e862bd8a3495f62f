// Text lookup: one table per language by dotted key, English as the fallback, and a smaller
// table for the English texts the back end sends.
import { LANGUAGE_LOCALES, isLanguage, type Language } from './languages';
import { writeStored } from '../lib/storage';

export type TextTable = Record<string, string>;
export type TextTables = Record<Language, TextTable>;
export type BackendTables = Partial<Record<Language, TextTable>>;
export type Values = Record<string, unknown>;

export const LANGUAGE_KEY = 'velmo.language';

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

export function fillPlaceholders(text: string, values?: Values): string {
  if (!values) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole);
}

class LanguageState {
  lang = $state<Language>('en');

  setLang = (code: Language) => {
    if (!isLanguage(code)) return;
    this.lang = code;
    globalThis.document?.documentElement?.setAttribute('lang', code);
    writeStored(LANGUAGE_KEY, code);
  };
}

export function createTexts(tables: TextTables, backend: BackendTables) {
  const i18n = new LanguageState();
  const locale = () => LANGUAGE_LOCALES[i18n.lang];

  function lookup(key: string): string | undefined {
    const own = tables[i18n.lang]?.[key];
    if (own !== undefined) return own;
    return tables.en[key];
  }

  function t(key: string, values?: Values): string {
    return fillPlaceholders(lookup(key) ?? key, values);
  }

  function tn(key: string, count: number, values?: Values): string {
    const category = new Intl.PluralRules(locale()).select(count);
    const text = lookup(`${key}.${category}`) ?? lookup(`${key}.other`) ?? `${key}.other`;
    const n = new Intl.NumberFormat(locale()).format(count);
    return fillPlaceholders(text, { n, ...values });
  }

  function tId(key: string, fallback: string, values?: Values): string {
    return fillPlaceholders(lookup(key) ?? fallback, values);
  }

  function tBackend(english: string, values?: Values): string {
    const table = backend[i18n.lang];
    const own = table && Object.prototype.hasOwnProperty.call(table, english) ? table[english] : english;
    return fillPlaceholders(own, values);
  }

  return { i18n, locale, t, tn, tId, tBackend };
}

export type Texts = ReturnType<typeof createTexts>;
