// What happens between page load and the first frame: language, back end, bootstrap, stores,
// listeners, watchers and the first refreshes. Every step is a function of its own so each
// can be driven with stand-in stores.
import { untrack } from 'svelte';
import { connectBackend, type Backend, type Unsubscribe } from '../backend/facade';
import type { BootstrapInfo, Kind, PreparedFor } from '../backend/types';
import { browserLanguages, i18n, resolveLanguage, t, tBackend } from '../i18n';
import { LANGUAGE_KEY } from '../i18n/texts.svelte';
import { readStored } from '../lib/storage';
import { launchCacheDir } from '../settings/launchOptions';
import { createStores, type StoreOptions, type Stores } from '../stores/container.svelte';

export function sameFingerprint(a: PreparedFor | null, b: PreparedFor | null): boolean {
  if (a === null || b === null) return a === b;
  return a.exeSha256 === b.exeSha256 && a.gpu === b.gpu && a.driver === b.driver && a.cacheDir === b.cacheDir;
}

const settle = (work: Promise<unknown> | unknown): Promise<void> =>
  Promise.resolve(work).then(() => {}, () => {});

// Keeps one notice in step with the run store's refusal text.
export function watchRunError(stores: Stores): () => void {
  let shown: string | null = null;
  let noticeId: string | null = null;
  const apply = (error: string | null) => {
    if (error === shown) return;
    if (noticeId !== null) stores.notices.dismiss(noticeId);
    shown = null;
    noticeId = null;
    if (error === null) return;
    noticeId = stores.notices.push({
      tone: 'error',
      title: t('play.notice.run_error'),
      body: tBackend(error),
      ondismiss: () => {
        if (stores.run?.error === error) stores.run.clearError();
      },
    });
    shown = error;
  };
  return $effect.root(() => {
    $effect(() => {
      const error = stores.run?.error ?? null;
      untrack(() => apply(error));
    });
  });
}

export async function connectListeners(stores: Stores, backend: Backend): Promise<() => void> {
  const made: Unsubscribe[] = [];
  const disconnect = () => {
    for (const remove of made.splice(0)) remove();
  };
  let lastKind: Kind | null = null;
  try {
    if (stores.run) made.push(await stores.run.connect());
    made.push(await backend.events.onProcessStatus((status) => {
      const wasActive = stores.profileActive.current;
      stores.profileActive.set(status.kind === 'profile' && status.active);
      lastKind = status.kind;
      if (status.kind === 'profile' && wasActive && !status.active && status.message) {
        stores.notices.push({ tone: status.failed ? 'error' : 'info', title: tBackend(status.message) });
      }
    }));
    made.push(await backend.events.onProcessLog((lines) => stores.console?.enqueue(lines, lastKind)));
    made.push(await backend.events.onLauncherStats((record) => {
      const before = stores.stats.current?.preparedFor ?? null;
      stores.stats.set(record);
      if (!sameFingerprint(before, record?.preparedFor ?? null)) void settle(stores.prepare?.refresh());
    }));
    made.push(watchRunError(stores));
  } catch (e) {
    disconnect();
    throw e;
  }
  return disconnect;
}

export async function runFirstRefreshes(stores: Stores): Promise<void> {
  const values = settle(stores.settings?.loadValues());
  void values.then(() => settle(stores.setup?.refresh()));
  void settle(stores.stats.refresh());
  void settle(stores.fgTools?.refresh());
  const hardware = settle(stores.hardware.refresh());
  void hardware.then(() => settle(stores.settings?.applyMfgDefault(stores.hardware.current)));
  const promptShown = stores.selfInstall?.shown ?? false;
  if (!promptShown) void settle(stores.update?.check());
  const runtimes = settle(stores.runtimes?.refresh());
  if (!promptShown) {
    void Promise.all([hardware, runtimes]).then(() => settle(stores.runtimes?.autoInstall(stores.hardware.current)));
  }
  await Promise.all([settle(stores.prepare?.refresh()), values, settle(stores.settings?.checkSavedPaths())]);
}

export function watchPaths(stores: Stores): () => void {
  return $effect.root(() => {
    let lastPaths: string | null = null;
    $effect(() => {
      const paths = stores.settings?.config.paths;
      const key = JSON.stringify([paths?.gameDir, paths?.taverinExe, paths?.dataDir, paths?.cacheDir]);
      untrack(() => {
        const first = lastPaths === null;
        const changed = key !== lastPaths;
        lastPaths = key;
        if (first || !changed) return;
        void settle(stores.settings?.loadValues()).then(() => settle(stores.setup?.refresh()));
        void settle(stores.runtimes?.refresh()).then(() => {
          if (!(stores.selfInstall?.shown ?? false)) return settle(stores.runtimes?.autoInstall(stores.hardware.current));
        });
        void settle(stores.prepare?.refresh());
      });
    });

    let lastCacheDir: string | null = null;
    $effect(() => {
      const cacheDir = launchCacheDir(stores.settings?.config.launch.advanced ?? '');
      untrack(() => {
        const before = lastCacheDir;
        lastCacheDir = cacheDir;
        if (before === null || before === cacheDir) return;
        void settle(stores.prepare?.refresh());
        void settle(stores.setup?.refresh());
      });
    });
  });
}

export interface StartInputs {
  backend?: Backend;
  motionEnv?: StoreOptions['motionEnv'];
  removed: () => boolean;
  teardown: (fn: () => void) => void;
  // Told the back end as soon as there is one, so the start-up view can offer the window buttons.
  onBackend?: (backend: Backend) => void;
}

export async function startUp({ backend, motionEnv, removed, teardown, onBackend }: StartInputs): Promise<Stores | null> {
  i18n.setLang(resolveLanguage(readStored(LANGUAGE_KEY), browserLanguages()));
  const back = backend ?? connectBackend();
  onBackend?.(back);
  const info: BootstrapInfo = await back.commands.bootstrap();
  if (removed()) return null;
  i18n.setLang(resolveLanguage(info.config?.language, browserLanguages()));

  const stores = createStores(back, info, { motionEnv });
  teardown(() => stores.dispose());
  teardown(await connectListeners(stores, back));
  teardown(watchPaths(stores));

  if (info.notice !== null && info.notice !== undefined) {
    stores.notices.push({
      tone: 'error',
      title: t('notice.config_failed'),
      body: `${info.notice}\n${info.configPath}`,
    });
  }
  await runFirstRefreshes(stores);
  return removed() ? null : stores;
}
