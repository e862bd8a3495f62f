// The setup store: runs the PC checks (one run at a time, a request during a run makes it run
// once more), applies their fixes and keeps each one's result, holds the diagnostic switch and
// the support actions. And the game-files store: the full check with its progress.
import type { Commands, Events, Unsubscribe } from '../backend/facade';
import { errorText } from '../backend/facade';
import type { Config, GameFilesProgress, GameFilesResult, HardwareInfo, PcCheck, SaveLogsResult } from '../backend/types';
import { t, tBackend, tId } from '../i18n';
import { vramPreset } from '../settings/hardware';
import { needsSetup } from '../settings/rules';
import type { Notice } from '../stores/notices.svelte';
import type { SettingsStore } from '../stores/settings.svelte';
import { savedLogsNotice } from '../stores/logs';
import { writeClipboardText, type TextClipboard } from '../lib/clipboard';

export interface FixResult {
  text: string;
  failed: boolean;
}

export interface SetupStoreDeps {
  commands: Pick<Commands, 'pcChecks' | 'pcFix' | 'copyInfo' | 'saveLogs' | 'openLogs' | 'openLink'>;
  settings: Pick<SettingsStore, 'config' | 'values' | 'setLaunch' | 'setValue' | 'flush' | 'savedPathErrors'>;
  hardware: () => HardwareInfo | null;
  notify: (notice: Notice) => void;
  // the number of rows the PC Setup tab counts as problems
  problemCount?: () => number;
  // the titles of those rows, in the page's order, for the Play page's problems line
  problems?: () => string[];
  clipboard?: () => TextClipboard | undefined;
  now?: () => number;
}

// The two rows whose fix is a page of the outside world.
const LINK_FIXES: Record<string, string> = { gpu: 'velmo-releases', driver: 'nvidia-driver' };

export class SetupStore {
  checks = $state.raw<PcCheck[]>([]);
  loading = $state(false);
  busy = $state<string | null>(null);
  results = $state.raw<Record<string, FixResult>>({});
  diagnostic = $state(false);
  // when the last check run answered (ms), shown so that a run that changed nothing still shows
  checkedAt = $state<number | null>(null);
  #run: Promise<void> | null = null;
  #again = false;
  #in: SetupStoreDeps;

  constructor(deps: SetupStoreDeps) {
    this.#in = deps;
  }

  get needsSetup(): boolean {
    return needsSetup(this.#in.settings.config.paths, this.#in.settings.savedPathErrors);
  }

  get problemCount(): number {
    return this.#in.problemCount?.() ?? 0;
  }

  get problems(): string[] {
    return this.#in.problems?.() ?? [];
  }

  refresh = (): Promise<void> => {
    if (this.#run) {
      this.#again = true;
      return this.#run;
    }
    this.loading = true;
    this.#run = (async () => {
      try {
        do {
          this.#again = false;
          await this.#checkOnce();
        } while (this.#again);
      } finally {
        this.loading = false;
        this.#run = null;
      }
    })();
    return this.#run;
  };

  async #checkOnce(): Promise<void> {
    const config: Config = this.#in.settings.config;
    const texture = this.#in.settings.values.texture_detail ?? '';
    try {
      this.checks = await this.#in.commands.pcChecks(config, config.launch.console, texture);
      this.checkedAt = (this.#in.now ?? Date.now)();
    } catch (e) {
      this.#in.notify({ tone: 'error', title: t('setup.notice.checks_failed'), body: errorText(e) });
    }
  }

  recheck = (): Promise<void> => {
    this.results = {};
    return this.refresh();
  };

  async #applyPreset(): Promise<void> {
    const preset = vramPreset(this.#in.hardware());
    const settings = this.#in.settings;
    if (preset) {
      if (settings.config.launch.console !== preset.console) settings.setLaunch('console', preset.console);
      if (preset.texture !== 'default' && settings.values.texture_detail !== preset.texture) {
        settings.setValue('texture_detail', preset.texture);
        await settings.flush();
      }
    }
  }

  // One fix, its result stored under the id; the link fixes store nothing when the page opens.
  async #fixOne(id: string): Promise<FixResult | null> {
    this.busy = id;
    let result: FixResult | null = null;
    try {
      if (id === 'preset') {
        await this.#applyPreset();
        result = { text: t('setup.notice.preset_applied'), failed: false };
      } else if (LINK_FIXES[id]) {
        await this.#in.commands.openLink(LINK_FIXES[id]);
      } else {
        result = { text: tBackend(await this.#in.commands.pcFix(this.#in.settings.config, id)), failed: false };
      }
    } catch (e) {
      result = { text: tBackend(errorText(e)), failed: true };
    } finally {
      this.busy = null;
    }
    if (result) this.results = { ...this.results, [id]: result };
    return result;
  }

  fix = async (id: string): Promise<string> => {
    const result = await this.#fixOne(id);
    await this.refresh();
    return result?.text ?? '';
  };

  fixAll = async (): Promise<void> => {
    const fixable = this.checks.filter((c) => c.fix && !LINK_FIXES[c.id]);
    const failures: string[] = [];
    let restart = false;
    for (const check of fixable) {
      const result = await this.#fixOne(check.id);
      if (result?.failed) failures.push(`${tId(`check.${check.id}.title`, tBackend(check.title))}: ${result.text}`);
      else if (check.reboot) restart = true;
    }
    await this.refresh();
    if (failures.length) {
      this.#in.notify({ tone: 'error', title: t('setup.notice.fixes_failed'), body: failures.join('\n') });
    } else if (restart) {
      this.#in.notify({ tone: 'warn', title: t('setup.notice.fixes_applied'), body: t('setup.notice.fixes_restart') });
    } else {
      this.#in.notify({ tone: 'info', title: t('setup.notice.fixes_applied') });
    }
  };

  // Started inside the click: the clipboard write must begin before the back end has answered.
  copyInfo = async (): Promise<void> => {
    const text = this.#in.commands.copyInfo(this.#in.settings.config, this.diagnostic);
    const written = writeClipboardText(text, (this.#in.clipboard ?? (() => globalThis.navigator?.clipboard))());
    try {
      await text;
    } catch (e) {
      written.catch(() => {});
      this.#in.notify({ tone: 'error', title: t('setup.notice.copy_failed'), body: tBackend(errorText(e)) });
      return;
    }
    try {
      await written;
      this.#in.notify({ tone: 'info', title: t('setup.notice.copied') });
    } catch {
      this.#in.notify({ tone: 'error', title: t('setup.notice.copy_failed'), body: t('ui.clipboard.refused') });
    }
  };

  saveLogs = async (): Promise<SaveLogsResult> => {
    let result: SaveLogsResult;
    try {
      await this.#in.settings.flush();
      result = await this.#in.commands.saveLogs(this.#in.settings.config, this.diagnostic);
    } catch (e) {
      this.#in.notify({ tone: 'error', title: t('setup.notice.logs_failed'), body: tBackend(errorText(e)) });
      throw e;
    }
    this.#in.notify(savedLogsNotice(result, () => void this.openLogs(result.path)));
    return result;
  };

  openLogs = async (archive?: string): Promise<void> => {
    try {
      await this.#in.commands.openLogs(archive);
    } catch (e) {
      this.#in.notify({ tone: 'error', title: t('setup.notice.open_logs_failed'), body: tBackend(errorText(e)) });
    }
  };
}

export type GameFilesState =
  | { kind: 'idle' }
  | { kind: 'checking'; progress: GameFilesProgress | null }
  | { kind: 'done'; result: GameFilesResult }
  | { kind: 'failed'; message: string };

export class GameFilesStore {
  state = $state.raw<GameFilesState>({ kind: 'idle' });
  #commands: Pick<Commands, 'checkGameFiles' | 'cancelGameFilesCheck'>;
  #events: Pick<Events, 'onGameFilesProgress'>;
  #config: () => Config;

  constructor(
    commands: Pick<Commands, 'checkGameFiles' | 'cancelGameFilesCheck'>,
    events: Pick<Events, 'onGameFilesProgress'>,
    config: () => Config,
  ) {
    this.#commands = commands;
    this.#events = events;
    this.#config = config;
  }

  start = async (): Promise<void> => {
    if (this.state.kind === 'checking') return;
    this.state = { kind: 'checking', progress: null };
    let unsubscribe: Unsubscribe | null = null;
    try {
      unsubscribe = await this.#events.onGameFilesProgress((progress) => {
        if (this.state.kind === 'checking') this.state = { kind: 'checking', progress };
      });
      this.state = { kind: 'done', result: await this.#commands.checkGameFiles(this.#config()) };
    } catch (e) {
      this.state = { kind: 'failed', message: errorText(e) };
    } finally {
      unsubscribe?.();
    }
  };

  cancel = async (): Promise<void> => {
    if (this.state.kind !== 'checking') return;
    await this.#commands.cancelGameFilesCheck();
  };
}
