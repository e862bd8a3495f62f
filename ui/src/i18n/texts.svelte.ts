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

interface Template {
  match: RegExp;
  names: string[];
  text: string;
}

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// The rows whose English text holds placeholders, the most specific first, so that "… ({reason})"
// yields to a row that names more of the same sentence. A row of placeholders with hardly any
// words around them would take any sentence, and is left to exact use.
export function compileTemplates(table: TextTable): Template[] {
  const list: Array<Template & { literal: number }> = [];
  for (const [english, text] of Object.entries(table)) {
    const names: string[] = [];
    const literals = english.split(PLACEHOLDER).filter((_, i) => i % 2 === 0);
    english.replace(PLACEHOLDER, (_, name: string) => { names.push(name); return ''; });
    const literal = literals.join('').length;
    if (names.length === 0 || literal < 6) continue;
    const source = literals.map(escapeRegExp).join('(.+?)');
    list.push({ match: new RegExp(`^${source}$`, 's'), names, text, literal });
  }
  return list.sort((a, b) => b.literal - a.literal);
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

  const templates = new Map<Language, Template[]>();
  function templatesOf(lang: Language): Template[] {
    let list = templates.get(lang);
    if (!list) {
      list = compileTemplates(backend[lang] ?? {});
      templates.set(lang, list);
    }
    return list;
  }

  function tBackend(english: string, values?: Values): string {
    const table = backend[i18n.lang];
    if (table && Object.prototype.hasOwnProperty.call(table, english)) return fillPlaceholders(table[english], values);
    // A sentence the back end filled in itself: its row is the English text with placeholders,
    // and each value goes back in, translated too where it is a sentence of its own.
    if (!values && table) {
      for (const template of templatesOf(i18n.lang)) {
        const found = template.match.exec(english);
        if (!found) continue;
        const filled: Values = {};
        template.names.forEach((name, i) => { filled[name] = tBackend(found[i + 1]); });
        return fillPlaceholders(template.text, filled);
      }
    }
    return fillPlaceholders(english, values);
  }

  return { i18n, locale, t, tn, tId, tBackend };
}

export type Texts = ReturnType<typeof createTexts>;
