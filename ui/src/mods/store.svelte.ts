// The mods store: the last report of the mods folder, the one install or removal under way with
// its download progress, and why the buttons are blocked. It lives as long as the front end.
import { errorText, type Commands, type Events } from '../backend/facade';
import type { Config, ModInstallResult, ModProgress, ModsReport } from '../backend/types';
import { t, tBackend } from '../i18n';
import type { Notice } from '../stores/notices.svelte';

export type Blocked = 'no-exe' | 'running' | 'busy' | null;

export interface ModsStoreDeps {
  commands: Pick<Commands, 'modsStatus' | 'installMod' | 'removeMod' | 'openModPage'>;
  events: Pick<Events, 'onModProgress'>;
  config: () => Config;
  processActive: () => boolean;
  runtimesBusy: () => boolean;
  notify: (notice: Notice) => void;
}

export class ModsStore {
  report = $state.raw<ModsReport | null>(null);
  loading = $state(false);
  working = $state<string | null>(null);
  progress = $state.raw<ModProgress | null>(null);

  #deps: ModsStoreDeps;
  #generation = 0;

  constructor(deps: ModsStoreDeps) {
    this.#deps = deps;
  }

  get busy(): boolean {
    return this.working !== null;
  }

  get blocked(): Blocked {
    if (this.#deps.config().paths.taverinExe === '') return 'no-exe';
    if (this.#deps.processActive()) return 'running';
    if (this.busy || this.#deps.runtimesBusy()) return 'busy';
    return null;
  }

  refresh = async (): Promise<void> => {
    const exe = this.#deps.config().paths.taverinExe;
    if (exe === '') return;
    const generation = ++this.#generation;
    this.loading = true;
    try {
      const report = await this.#deps.commands.modsStatus(exe);
      if (generation === this.#generation) this.report = report;
    } catch (e) {
      if (generation === this.#generation) {
        this.#deps.notify({ tone: 'error', title: t('mods.notice.status_failed'), body: tBackend(errorText(e)) });
      }
    } finally {
      if (generation === this.#generation) this.loading = false;
    }
  };

  install = async (id: string): Promise<void> => {
    const mod = this.report?.mods.find((m) => m.id === id);
    if (!mod || mod.pending) return;
    await this.#operate(id, (exe) => this.#deps.commands.installMod(exe, id),
      t('mods.notice.installed', { name: mod.name }), t('mods.notice.install_failed', { name: mod.name }));
  };

  remove = async (id: string): Promise<void> => {
    const mod = this.report?.mods.find((m) => m.id === id);
    if (!mod) return;
    await this.#operate(id, (exe) => this.#deps.commands.removeMod(exe, id),
      t('mods.notice.removed', { name: mod.name }), t('mods.notice.remove_failed', { name: mod.name }));
  };

  openPage = async (id: string): Promise<void> => {
    try {
      await this.#deps.commands.openModPage(id);
    } catch (e) {
      this.#deps.notify({ tone: 'error', title: t('mods.notice.link_failed'), body: tBackend(errorText(e)) });
    }
  };

  async #operate(id: string, run: (exe: string) => Promise<ModInstallResult>, done: string, failed: string) {
    if (this.blocked !== null) return;
    const exe = this.#deps.config().paths.taverinExe;
    this.working = id;
    ++this.#generation;
    this.loading = false;
    let unsubscribe: (() => void) | null = null;
    let ok = false;
    let reread = false;
    try {
      unsubscribe = await this.#deps.events.onModProgress((p) => {
        if (p.id === this.working) this.progress = p;
      });
      const result = await run(exe);
      ok = true;
      // A change that was made but could not be read back: the next look says why.
      if (result.report) this.report = result.report;
      else reread = true;
      const body = result.kept.length > 0 ? t('mods.notice.kept', { files: result.kept.join(', ') }) : undefined;
      this.#deps.notify(body === undefined ? { tone: 'info', title: done } : { tone: 'info', title: done, body });
    } catch (e) {
      this.#deps.notify({ tone: 'error', title: failed, body: tBackend(errorText(e)) });
    } finally {
      unsubscribe?.();
      this.working = null;
      this.progress = null;
    }
    if (!ok || reread) await this.refresh();
  }
}
