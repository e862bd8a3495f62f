// Every sentence the back end fills in with a value and sends to a notice or a panel has its
// template in every language's table, and that template is the one the page finds for it. The
// sentences are read from the C++ sources that send them, so a new one fails here until it is
// translated or named below as one the page never shows.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';
import { i18n, tBackend } from '../../src/i18n';
import { BACKEND_TEXTS } from '../../src/i18n/tables';

const SOURCES = [
  'src/pcsetup/pc_checks.cpp',
  'src/pcsetup/pc_fix.cpp',
  'src/process/exit_diagnosis.cpp',
  'src/process/session.cpp',
  'src/diagnostics/log_archive.cpp',
];

// Formats that never reach the page as a sentence of their own.
const NOT_SHOWN = new Map<string, string>([
  ['{:.0f}', 'a number'],
  ['{}.{:02}', 'a driver version'],
  ['{} · {} GB VRAM', 'a card name and its size, inside the sentences below'],
  [' (+{})', 'a count inside the missing-files sentence'],
  ["$p = Start-Process powershell.exe -Verb RunAs -WindowStyle Hidden -Wait -PassThru -ArgumentList '-NoProfile','-NonInteractive','-Command','{}'; exit $p.ExitCode", 'a command'],
  [': the game said "{}"', 'part of a crash the page words itself'],
  [' ({})', 'part of a crash the page words itself'],
  ['0x{:08x}', 'a code'],
  ['{} stopped on an error the game or a graphics component did not handle (0xE06D7363)', 'a crash the page words itself'],
  ['{} stopped on an internal Velmo error ({}): {}. Update Velmo to the latest version; if it still happens, report it on Velmo\'s GitHub with your logs (Console → Open Logs Folder).', 'a crash the page words itself'],
  ['{} finished', 'a Console line'],
  ['taverin-logs-{}-launcher.zip', 'a file name'],
  ['@{} {}', 'the core\'s progress marker'],
  ['{} • {}', 'a Console line'],
  ["NVIDIA's shader heap is 512 MiB, and the game fills it (device lost, 0x887A0005). Windows asks to raise it to {} MiB.", 'a Console line'],
  ["NVIDIA's shader heap is {} MiB for this game from now on.", 'a Console line'],
  ['Reading process output: {}', 'a Console line'],
  ['Mods were loaded ({}): try once without them first, a mod can cause this.', 'a Console line; the notice has its own'],
]);

const ESCAPES: Record<string, string> = { '"': '"', '\\': '\\', n: '\n' };
const unescape = (literal: string) => literal.replace(/\\(u([0-9a-fA-F]{4})|.)/g, (_, c: string, hex?: string) =>
  (hex ? String.fromCharCode(parseInt(hex, 16)) : ESCAPES[c] ?? c));

// The format strings of fmt::format, adjacent literals joined.
function formats(file: string): string[] {
  const text = readFileSync(resolve(process.cwd(), '..', file), 'utf8');
  const found: string[] = [];
  for (const call of text.matchAll(/fmt::format\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)/g)) {
    found.push([...call[1].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => unescape(m[1])).join(''));
  }
  return found;
}

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// A value of the format is a placeholder of the template, or a word the template spells out
// (a row per kind of run); values side by side are one placeholder.
const asPattern = (format: string) =>
  new RegExp(`^${format.split(/(?:\{[^}]*\})+/).map(escapeRegExp).join('(?:\\{[A-Za-z0-9_]+\\}|[^{}]+?)')}$`);

const shown = SOURCES.flatMap((file) => formats(file).map((format) => ({ file, format })))
  .filter(({ format }) => !NOT_SHOWN.has(format));

describe('back-end sentences with values', () => {
  afterEach(() => i18n.setLang('en'));

  test('the sources still hold every format named as never shown, and the rest are found', () => {
    const all = new Set(SOURCES.flatMap(formats));
    expect([...NOT_SHOWN.keys()].filter((f) => !all.has(f))).toEqual([]);
    expect(shown.length).toBeGreaterThan(15);
  });

  test.each(['fr', 'de', 'es', 'pt', 'ru'] as const)('%s has a template for each, and the page finds it', (lang) => {
    i18n.setLang(lang);
    const untranslated = shown.filter(({ format }) => {
      const pattern = asPattern(format);
      const rows = Object.keys(BACKEND_TEXTS[lang]!).filter((english) => pattern.test(english));
      // Each row, filled in as the back end would, comes out translated.
      return rows.length === 0 || rows.every((english) => {
        const seven = (text: string) => text.replace(/\{[A-Za-z0-9_]+\}/g, '7');
        return tBackend(seven(english)) !== seven(BACKEND_TEXTS[lang]![english]);
      });
    });
    expect(untranslated).toEqual([]);
  });
});
