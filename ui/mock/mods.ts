// The mock's mods folder: a few mods of the built-in catalogue in each state the page shows.
import type { ModInstallResult, ModKind, ModsReport, ModStatus } from '../src/backend/types';

function mod(id: string, name: string, kind: ModKind, over: Partial<ModStatus> = {}): ModStatus {
  const sentence = `${name} is a ${kind} mod.`;
  return {
    id, name, author: '', kind, version: 'v1.1.0', repo: '',
    description: { en: sentence, fr: sentence, de: sentence, es: sentence, pt: sentence, ru: sentence },
    needs: [], missingNeeds: [], size: 0, pending: true, withdrawn: false, state: 'notInstalled',
    installedVersion: null, changed: [], ...over,
  };
}

export function modsReport(): ModsReport {
  return {
    folder: '/games/velmo/mods',
    mods: [
      mod('tolvahook', 'TolvaHook', 'menu', { pending: false, size: 2_400_000, author: 'Tolva', repo: 'https://github.com/tolva/hook' }),
      mod('cheat-menu', 'Cheat Menu', 'menu', { withdrawn: true, state: 'installed', installedVersion: 'v1.1.0', pending: false }),
      mod('vimenu', 'VImenu', 'menu'),
      mod('tolvacam', 'TolvaCam', 'camera', { pending: false, state: 'update', installedVersion: 'v1.0.0', size: 380_000 }),
      mod('tolvamon', 'TolvaMon', 'picture', { pending: false, state: 'changed', changed: ['TolvaMon.asi'], installedVersion: 'v1.1.0' }),
      mod('tolvaradio', 'TolvaRadio', 'scripts', { needs: ['TolvaHook.dll'], missingNeeds: ['TolvaHook.dll'] }),
      mod('spotify-radio', 'VI Radio', 'scripts', { state: 'byHand' }),
    ],
  };
}

// The report after installing `id`: that mod installed at the catalogue's version.
export function installedResult(id: string, kept: string[] = []): ModInstallResult {
  const report = modsReport();
  report.mods = report.mods.map((m) => (m.id === id ? { ...m, state: 'installed', installedVersion: m.version, changed: [] } : m));
  return { report, kept };
}
