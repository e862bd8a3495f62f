export const LANGUAGES = ['en', 'fr', 'de', 'es', 'pt', 'ru'] as const;
export type Language = (typeof LANGUAGES)[number];

export const LANGUAGE_LOCALES: Record<Language, string> = {
  en: 'en-US',
  fr: 'fr-FR',
  de: 'de-DE',
  es: 'es-ES',
  pt: 'pt-BR',
  ru: 'ru-RU',
};

export function isLanguage(value: unknown): value is Language {
  return typeof value === 'string' && (LANGUAGES as readonly string[]).includes(value);
}

export function resolveLanguage(candidate: unknown, preferred: readonly string[] | null | undefined): Language {
  if (isLanguage(candidate)) return candidate;
  for (const entry of preferred ?? []) {
    if (typeof entry !== 'string') continue;
    const base = entry.toLowerCase().split(/[-_]/, 1)[0];
    if (isLanguage(base)) return base;
  }
  return 'en';
}

export function browserLanguages(): readonly string[] {
  const nav = globalThis.navigator;
  if (!nav) return [];
  if (Array.isArray(nav.languages) && nav.languages.length) return nav.languages;
  return nav.language ? [nav.language] : [];
}
