// Every group file adds its keys in all six languages; a key lives in exactly one file.
import { LANGUAGES } from '../languages';
import type { BackendTables, TextTables } from '../texts.svelte';
import frame from './frame';
import consoleTexts from './console';
import run from './run';
import settingsStore from './settingsStore';
import drawer from './drawer';
import play from './play';
import setting from './setting';
import settingsPage from './settingsPage';
import runtimes from './runtimes';
import saves from './saves';
import setup from './setup';
import mods from './mods';
import update from './update';
import benchmark from './benchmark';
import prompts from './prompts';
import pages from './pages';
import backend from './backend';
import backendPages from './backendPages';

export const GROUP_FILES: Record<string, TextTables> = {
  frame, console: consoleTexts, run, settingsStore, play, drawer, setting, settingsPage, runtimes, saves, setup, mods, update, benchmark,
  prompts,
  pages,
};

export function mergeGroups(groups: Record<string, TextTables>): TextTables {
  const merged = Object.fromEntries(LANGUAGES.map((l) => [l, {}])) as TextTables;
  const owner = new Map<string, string>();
  for (const [file, tables] of Object.entries(groups)) {
    for (const lang of LANGUAGES) {
      for (const [key, text] of Object.entries(tables[lang])) {
        const first = owner.get(`${lang}\u0000${key}`);
        if (first !== undefined) throw new Error(`Text key ${key} is in both ${first} and ${file}`);
        owner.set(`${lang}\u0000${key}`, file);
        merged[lang][key] = text;
      }
    }
  }
  return merged;
}

export const TEXTS: TextTables = mergeGroups(GROUP_FILES);
// The sentences the back end fills in itself, by their English template, beside the exact texts.
export const BACKEND_TEXTS: BackendTables = Object.fromEntries(
  LANGUAGES.filter((l) => l !== 'en').map((l) => [l, { ...backend[l], ...backendPages[l] }]),
);
