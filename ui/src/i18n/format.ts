// Numbers, sizes and times in the current language's locale. Every helper reads the current
// language, so what it formats is re-read when the language changes.
import type { Texts } from './texts.svelte';

const GIB = 1024 ** 3;
const MIB = 1024 ** 2;
const KIB = 1024;

const UNITS: Record<'latin' | 'ru', readonly [string, string, string, string]> = {
  latin: ['B', 'KiB', 'MiB', 'GiB'],
  ru: ['Б', 'КиБ', 'МиБ', 'ГиБ'],
};

export function createFormatters(texts: Texts) {
  const { i18n, locale, t } = texts;

  const numberFormat = (options?: Intl.NumberFormatOptions) => new Intl.NumberFormat(locale(), options);
  const formatNumber = (value: number) => numberFormat().format(value);

  function formatBytes(bytes: number): string {
    const [b, kib, mib, gib] = UNITS[i18n.lang === 'ru' ? 'ru' : 'latin'];
    const one = numberFormat({ maximumFractionDigits: 1 });
    if (bytes >= GIB) return `${one.format(bytes / GIB)} ${gib}`;
    if (bytes >= MIB) return `${one.format(bytes / MIB)} ${mib}`;
    if (bytes >= KIB) return `${numberFormat({ maximumFractionDigits: 0 }).format(bytes / KIB)} ${kib}`;
    return `${Math.round(bytes)} ${b}`;
  }

  function formatAbout(seconds: number): string {
    if (seconds >= 3600) {
      const n = Math.floor(seconds / 3600);
      return t('time.about_h_min', { n, m: Math.floor((seconds - n * 3600) / 60) });
    }
    if (seconds >= 60) return t('time.about_min', { n: Math.ceil(seconds / 60) });
    return t('time.about_s', { n: Math.max(1, Math.round(seconds)) });
  }

  function formatDuration(seconds: number): string {
    const whole = Number.isFinite(seconds) ? Math.max(0, Math.round(seconds)) : 0;
    const h = Math.floor(whole / 3600);
    const m = Math.floor((whole % 3600) / 60);
    const s = whole % 60;
    const unit = (value: number, name: string) =>
      numberFormat({ style: 'unit', unit: name, unitDisplay: 'short' }).format(value);
    const parts: string[] = [];
    if (h > 0) parts.push(unit(h, 'hour'));
    if (m > 0) parts.push(unit(m, 'minute'));
    if (h === 0 && (s > 0 || parts.length === 0)) parts.push(unit(s, 'second'));
    return parts.join(' ');
  }

  function formatAgo(unixSeconds: number, nowMs: number = Date.now()): string {
    const elapsed = Math.max(0, Math.floor(nowMs / 1000 - unixSeconds));
    const rtf = new Intl.RelativeTimeFormat(locale(), { numeric: 'auto' });
    if (elapsed < 60) return rtf.format(0, 'second');
    if (elapsed < 3600) return rtf.format(-Math.floor(elapsed / 60), 'minute');
    if (elapsed < 86400) return rtf.format(-Math.floor(elapsed / 3600), 'hour');
    return rtf.format(-Math.floor(elapsed / 86400), 'day');
  }

  // Two-digit day, month and year in the language's order; with `time` also hour and minute.
  function formatDate(unixSeconds: number, time = false): string {
    const options: Intl.DateTimeFormatOptions = { day: '2-digit', month: '2-digit', year: '2-digit' };
    if (time) Object.assign(options, { hour: '2-digit', minute: '2-digit' });
    return new Intl.DateTimeFormat(locale(), options).format(new Date(unixSeconds * 1000));
  }

  return { numberFormat, formatNumber, formatBytes, formatAbout, formatDuration, formatAgo, formatDate };
}

export function formatMinSec(seconds: number): string {
  const whole = Math.max(0, Math.floor(Number.isFinite(seconds) ? seconds : 0));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

export function clockTime(ms: number): string {
  const d = new Date(ms);
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

// A sentence the back end ended without a stop, made ready for the next sentence after it.
export const asSentence = (text: string): string => (/[.!?…]$/.test(text.trim()) ? text : `${text}.`);
