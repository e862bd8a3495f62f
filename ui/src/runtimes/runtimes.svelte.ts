// The front end's picture of the runtime packages of the configured core: the list as the back
// end last reported it, the one job at a time that installs, imports or removes packages with its
// live progress, and the automatic installation of what this card uses, once per core path.
import type { Commands, Dialogs, Events, Unsubscribe } from '../backend/facade';
import { errorText } from '../backend/facade';
import type { HardwareInfo, RuntimePackage, RuntimeProgress } from '../backend/types';
import { t, tBackend } from '../i18n';
import { isInPlace } from '../settings/hardware';
import type { Notice } from '../stores/notices.svelte';

// The ids the automatic installation installs for this card (the settings model's rule).
export type InstallList = (packages: readonly RuntimePackage[], hardware: HardwareInfo | null) => string[];

export interface RuntimesInputs {
  commands: Pick<Commands, 'runtimeStatus' | 'installRuntimes' | 'importRuntime' | 'removeRuntime'>;
  events: Pick<Events, 'onRuntimeProgress'>;
  dialogs: Dialogs;
  corePath: () => string;
  processActive: () => boolean;
  notify: (notice: Notice) => unknown;
  installList: InstallList;
}

// What is wrong with a list of packages, in the player's words.
export function runtimeProblemText(packages: readonly RuntimePackage[]): string {
  const names = (status: RuntimePackage['status']) =>
    packages.filter((p) => p.status === status).map((p) => tBackend(p.title)).join(', ');
  const parts: string[] = [];
  const missing = names('Missing');
  if (missing) parts.push(t('setup.runtimes.missing', { names: missing }));
  const mismatched = names('Installed');
  if (mismatched) parts.push(t('setup.runtimes.hash_mismatch', { names: mismatched }));
  return parts.join(' · ');
}

// The core folder: the path without its last component.
function coreFolder(path: string): string {
  const cut = Math.max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
  return cut < 0 ? '' : path.slice(0, cut);
}

class JobFailed extends Error {}

export class RuntimesStore {
  packages = $state.raw<RuntimePackage[]>([]);
  progress = $state.raw<RuntimeProgress | null>(null);
  busy = $state(false);
  checked = $state(false);

  #generation = 0;
  #statusPath = '';
  #autoInstalledPath = '';
  #picking = false;
  #pendingAutoInstall: { hardware: HardwareInfo | null } | null = null;
  #in: RuntimesInputs;

  constructor(inputs: RuntimesInputs) {
    this.#in = inputs;
  }

  refresh = async (): Promise<void> => {
    const generation = ++this.#generation;
    const path = this.#in.corePath();
    if (!path) return;
    try {
      const list = await this.#in.commands.runtimeStatus(path);
      if (generation !== this.#generation) return;
      this.packages = list;
      this.checked = true;
      this.#statusPath = path;
    } catch (e) {
      if (generation !== this.#generation) return;
      this.#in.notify({ tone: 'error', title: t('runtimes.notice.status_failed'), body: tBackend(errorText(e)) });
    }
  };

  install = (id: string | null): Promise<void> =>
    this.#job('runtimes.notice.installed', 'runtimes.notice.install_failed', async (path) => {
      this.progress = { id: id ?? '', message: t('runtimes.progress.preparing'), bytes: 0, total: null };
      this.packages = await this.#in.commands.installRuntimes(path, id);
    });

  installMany = async (ids: readonly string[]): Promise<void> => {
    if (ids.length === 0) return;
    await this.#job('runtimes.notice.all_installed', 'runtimes.notice.install_failed', async (path) => {
      for (const id of ids) {
        this.progress = { id, message: t('runtimes.progress.installing', { id }), bytes: 0, total: null };
        this.packages = await this.#in.commands.installRuntimes(path, id);
      }
      const unverified = this.packages.filter((p) => ids.includes(p.id) && !isInPlace(p));
      if (unverified.length > 0) throw new JobFailed(runtimeProblemText(unverified));
    });
  };

  autoInstall = async (hardware: HardwareInfo | null): Promise<void> => {
    const path = this.#in.corePath();
    if (!path || path !== this.#statusPath || path === this.#autoInstalledPath) return;
    if (this.#picking) {
      this.#pendingAutoInstall = { hardware };
      return;
    }
    if (this.busy || this.#in.processActive()) return;
    this.#autoInstalledPath = path;
    // What this build has no address or digest for cannot be fetched: left out without a word,
    // since the player can do nothing about it here.
    const available = this.packages.filter((p) => !p.unavailable);
    await this.installMany(this.#in.installList(available, hardware));
  };

  remove = (id: string): Promise<void> =>
    this.#job('runtimes.notice.removed', 'runtimes.notice.remove_failed', async (path) => {
      this.packages = await this.#in.commands.removeRuntime(path, id);
    });

  importFiles = async (id: string): Promise<void> => {
    const path = this.#in.corePath();
    if (this.busy || this.#picking || this.#in.processActive() || !path) return;
    try {
      let files: string[];
      this.#picking = true;
      try {
        files = await this.#in.dialogs.pickFiles([
          { name: t('runtimes.import.filter'), extensions: ['dll', 'zip', 'nupkg', 'txt'] },
        ]);
      } catch (e) {
        this.#in.notify({ tone: 'error', title: t('runtimes.notice.import_failed'), body: errorText(e) });
        return;
      } finally {
        this.#picking = false;
      }
      if (files.length === 0) return;
      await this.#job('runtimes.notice.imported', 'runtimes.notice.import_failed', async (corePath) => {
        this.progress = { id, message: t('runtimes.progress.preparing'), bytes: 0, total: null };
        this.packages = await this.#in.commands.importRuntime(corePath, id, files);
      });
    } finally {
      const pending = this.#pendingAutoInstall;
      this.#pendingAutoInstall = null;
      if (pending) await this.autoInstall(pending.hardware);
    }
  };

  openFolder = async (id: string): Promise<void> => {
    const core = coreFolder(this.#in.corePath());
    if (!core) return;
    const pkg = this.packages.find((p) => p.id === id);
    const target = pkg && pkg.status !== 'Missing' && pkg.folder ? `${core}\\${pkg.folder}` : core;
    const coreTitle = t('runtimes.folder.title', { folder: core });
    const title = pkg ? t('runtimes.folder.package_title', { name: tBackend(pkg.title), folder: target }) : coreTitle;
    try {
      await this.#in.dialogs.pickFolder(target, title);
    } catch {
      try {
        await this.#in.dialogs.pickFolder(core, coreTitle);
      } catch (e) {
        this.#in.notify({ tone: 'error', title: t('runtimes.notice.folder_failed'), body: errorText(e) });
      }
    }
  };

  async #job(doneKey: string, failedKey: string, work: (path: string) => Promise<void>): Promise<void> {
    const path = this.#in.corePath();
    if (this.busy || this.#picking || this.#in.processActive() || !path) return;
    this.busy = true;
    this.#generation++;
    let unsubscribe: Unsubscribe | null = null;
    let failed = false;
    try {
      unsubscribe = await this.#in.events.onRuntimeProgress((payload) => {
        if (this.busy) this.progress = payload;
      });
      await work(path);
      this.checked = true;
      this.#in.notify({ tone: 'info', title: t(doneKey) });
    } catch (e) {
      failed = true;
      this.#in.notify({ tone: 'error', title: t(failedKey), body: tBackend(errorText(e)) });
    } finally {
      unsubscribe?.();
      this.busy = false;
      this.progress = null;
    }
    if (failed) await this.refresh();
  }
}

// The core's report on its frame-generation tools, for the quick settings.
export class FgToolsStore {
  tools = $state.raw<unknown>(null);
  #generation = 0;
  #load: () => Promise<unknown> | null;

  // `load` gives nothing when no core is configured.
  constructor(load: () => Promise<unknown> | null) {
    this.#load = load;
  }

  refresh = async (): Promise<void> => {
    const generation = ++this.#generation;
    let value: unknown = null;
    try {
      value = (await this.#load()) ?? null;
    } catch {
      value = null;
    }
    if (generation === this.#generation) this.tools = value;
  };
}
