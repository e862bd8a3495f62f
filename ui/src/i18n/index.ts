// The texts every component uses, built once when the script loads.
import { createTexts } from './texts.svelte';
import { createFormatters } from './format';
import { BACKEND_TEXTS, TEXTS } from './tables';

export const texts = createTexts(TEXTS, BACKEND_TEXTS);
export const { i18n, t, tn, tId, tBackend } = texts;
export const { numberFormat, formatNumber, formatBytes, formatAbout, formatDuration, formatAgo, formatDate } =
  createFormatters(texts);
export { asSentence, clockTime, formatMinSec } from './format';
export { LANGUAGES, LANGUAGE_LOCALES, isLanguage, resolveLanguage, browserLanguages } from './languages';
export { fillPlaceholders } from './texts.svelte';
