// The back-end object: the one place that talks to the window shell's page interface.
import type { ShellOpenOptions, Unsubscribe, VelmoShell } from './shell';
import type {
  BenchmarkHistory, BenchmarkRequest, BootstrapInfo, Config, CurrentSave, GameFilesProgress, GameFilesResult, HardwareInfo, InstallProgress, InstallTarget,
  Kind, LogLine, ModInstallResult, ModProgress, ModsReport, PcCheck, PrepareStatus, ProcessStatus, RuntimePackage,
  RuntimeProgress, SaveLogsResult, SaveSource, SelfInstallFinish, SettingValues, ShortcutsResult, Stats, UpdateInfo,
} from './types';

export type { Unsubscribe } from './shell';

export class BackendError extends Error {
  readonly command: string;
  constructor(command: string, message: string) {
    super(message);
    this.name = 'BackendError';
    this.command = command;
  }
}

export function errorText(caught: unknown): string {
  if (typeof caught === 'string') return caught;
  if (caught instanceof Error) return caught.message;
  if (caught !== null && typeof caught === 'object' && typeof (caught as { message?: unknown }).message === 'string') {
    return (caught as { message: string }).message;
  }
  return String(caught);
}

export const NO_BACKEND_TEXT =
  'There is no back end: this page must run inside the Velmo launcher, or against the mock back end.';

export interface Commands {
  bootstrap(): Promise<BootstrapInfo>;
  windowIsForeground(): Promise<boolean>;
  startProcess(config: Config, kind: Kind, diagnostic: boolean): Promise<null>;
  stopProcess(): Promise<null>;
  benchmarkHistory(): Promise<BenchmarkHistory>;
  startBenchmark(config: Config, request: BenchmarkRequest): Promise<null>;
  stopBenchmark(): Promise<null>;
  saveBenchmarkReport(png: number[]): Promise<boolean>;
  pcChecks(config: Config, console: string, texture: string): Promise<PcCheck[]>;
  pcFix(config: Config, id: string): Promise<string>;
  loadSettings(dataDir: string): Promise<SettingValues>;
  saveSettings(dataDir: string, changes: Record<string, string>): Promise<SettingValues>;
  saveConfig(config: Config): Promise<null>;
  checkPath(key: string, path: string): Promise<null>;
  checkUpdate(): Promise<UpdateInfo>;
  installUpdate(taverinExe: string): Promise<null>;
  checkGameFiles(config: Config): Promise<GameFilesResult>;
  cancelGameFilesCheck(): Promise<null>;
  hardwareInfo(): Promise<HardwareInfo>;
  launcherStats(): Promise<Stats>;
  runtimeStatus(taverinExe: string): Promise<RuntimePackage[]>;
  installRuntimes(taverinExe: string, id: string | null): Promise<RuntimePackage[]>;
  importRuntime(taverinExe: string, id: string, files: string[]): Promise<RuntimePackage[]>;
  removeRuntime(taverinExe: string, id: string): Promise<RuntimePackage[]>;
  modsStatus(taverinExe: string): Promise<ModsReport>;
  installMod(taverinExe: string, id: string): Promise<ModInstallResult>;
  removeMod(taverinExe: string, id: string): Promise<ModInstallResult>;
  openModPage(id: string): Promise<null>;
  findSaves(dataDir: string, gameDir: string | null, extra: string | null): Promise<SaveSource[]>;
  currentSave(dataDir: string): Promise<CurrentSave>;
  importSaves(source: string, dataDir: string): Promise<string>;
  clearShaderCache(config: Config): Promise<number>;
  copyInfo(config: Config, diagnostic: boolean): Promise<string>;
  saveLogs(config: Config, diagnostic: boolean): Promise<SaveLogsResult>;
  // Without an archive, the logs folder; with one Export logs wrote, that archive's folder.
  openLogs(archive?: string): Promise<null>;
  openLink(name: string): Promise<null>;
  createShortcuts(): Promise<ShortcutsResult>;
  selfInstallTarget(dir: string): Promise<InstallTarget>;
  selfInstall(dir: string): Promise<null>;
  finishSelfInstall(): Promise<SelfInstallFinish | null>;
  fgTools(config: Config): Promise<unknown>;
  prepareStatus(config: Config): Promise<PrepareStatus>;
}

// Method → command name and the JSON keys of its arguments, in argument order.
export const COMMAND_TABLE: Record<keyof Commands, readonly [string, readonly string[]]> = {
  bootstrap: ['bootstrap', []],
  windowIsForeground: ['window_is_foreground', []],
  startProcess: ['start_process', ['config', 'kind', 'diagnostic']],
  stopProcess: ['stop_process', []],
  benchmarkHistory: ['benchmark_history', []],
  startBenchmark: ['start_benchmark', ['config', 'request']],
  stopBenchmark: ['stop_benchmark', []],
  saveBenchmarkReport: ['save_benchmark_report', ['png']],
  pcChecks: ['pc_checks', ['config', 'console', 'texture']],
  pcFix: ['pc_fix', ['config', 'id']],
  loadSettings: ['load_settings', ['dataDir']],
  saveSettings: ['save_settings', ['dataDir', 'changes']],
  saveConfig: ['save_config', ['config']],
  checkPath: ['check_path', ['key', 'path']],
  checkUpdate: ['check_update', []],
  installUpdate: ['install_update', ['taverinExe']],
  checkGameFiles: ['check_game_files', ['config']],
  cancelGameFilesCheck: ['cancel_game_files_check', []],
  hardwareInfo: ['hardware_info', []],
  launcherStats: ['launcher_stats', []],
  runtimeStatus: ['runtime_status', ['taverinExe']],
  installRuntimes: ['install_runtimes', ['taverinExe', 'id']],
  importRuntime: ['import_runtime', ['taverinExe', 'id', 'files']],
  removeRuntime: ['remove_runtime', ['taverinExe', 'id']],
  modsStatus: ['mods_status', ['taverinExe']],
  installMod: ['install_mod', ['taverinExe', 'id']],
  removeMod: ['remove_mod', ['taverinExe', 'id']],
  openModPage: ['open_mod_page', ['id']],
  findSaves: ['find_saves', ['dataDir', 'gameDir', 'extra']],
  currentSave: ['current_save', ['dataDir']],
  importSaves: ['import_saves', ['source', 'dataDir']],
  clearShaderCache: ['clear_shader_cache', ['config']],
  copyInfo: ['copy_info', ['config', 'diagnostic']],
  saveLogs: ['save_logs', ['config', 'diagnostic']],
  openLogs: ['open_logs', ['archive']],
  openLink: ['open_link', ['name']],
  createShortcuts: ['create_shortcuts', []],
  selfInstallTarget: ['self_install_target', ['dir']],
  selfInstall: ['self_install', ['dir']],
  finishSelfInstall: ['finish_self_install', []],
  fgTools: ['fg_tools', ['config']],
  prepareStatus: ['prepare_status', ['config']],
};

type Handler<T> = (payload: T) => void;

export interface Events {
  onProcessStatus(handler: Handler<ProcessStatus>): Promise<Unsubscribe>;
  onProcessLog(handler: Handler<LogLine[]>): Promise<Unsubscribe>;
  onGameFilesProgress(handler: Handler<GameFilesProgress>): Promise<Unsubscribe>;
  onRuntimeProgress(handler: Handler<RuntimeProgress>): Promise<Unsubscribe>;
  onModProgress(handler: Handler<ModProgress>): Promise<Unsubscribe>;
  onUpdateProgress(handler: Handler<InstallProgress>): Promise<Unsubscribe>;
  onLauncherStats(handler: Handler<Stats>): Promise<Unsubscribe>;
  onSelfInstallProgress(handler: Handler<InstallProgress>): Promise<Unsubscribe>;
}

export const EVENT_TABLE: Record<keyof Events, string> = {
  onProcessStatus: 'process-status',
  onProcessLog: 'process-log',
  onGameFilesProgress: 'gamefiles-progress',
  onRuntimeProgress: 'runtime-progress',
  onModProgress: 'mod-progress',
  onUpdateProgress: 'update-progress',
  onLauncherStats: 'launcher-stats',
  onSelfInstallProgress: 'selfinstall-progress',
};

export interface WindowFacade {
  minimize(): Promise<unknown>;
  toggleMaximize(): Promise<unknown>;
  close(): Promise<unknown>;
  isMaximized(): Promise<boolean>;
  isMinimized(): Promise<boolean>;
  isHidden(): Promise<boolean>;
  isFocused(): Promise<boolean>;
  onResized(handler: () => void): Promise<Unsubscribe>;
  onFocusChanged(handler: (focused: boolean) => void): Promise<Unsubscribe>;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface Dialogs {
  pickFolder(defaultPath?: string, title?: string): Promise<string | null>;
  pickFiles(filters: DialogFilter[]): Promise<string[]>;
}

export interface Backend {
  commands: Commands;
  events: Events;
  window: WindowFacade;
  dialogs: Dialogs;
}

function subscribe<T>(shell: VelmoShell, event: string, handler: Handler<T>): Promise<Unsubscribe> {
  try {
    return Promise.resolve(shell.listen(event, (payload) => handler(payload as T)));
  } catch (e) {
    return Promise.reject(e);
  }
}

function makeCommands(shell: VelmoShell): Commands {
  const commands = {} as Record<string, (...args: unknown[]) => Promise<unknown>>;
  for (const [method, [name, keys]] of Object.entries(COMMAND_TABLE)) {
    commands[method] = async (...args: unknown[]) => {
      const json: Record<string, unknown> = {};
      keys.forEach((key, i) => { json[key] = args[i]; });
      if (name === 'start_process') json.changes = {};
      try {
        return await shell.invoke(name, json);
      } catch (e) {
        throw new BackendError(name, errorText(e));
      }
    };
  }
  return commands as unknown as Commands;
}

function makeEvents(shell: VelmoShell): Events {
  const events = {} as Record<string, (handler: Handler<unknown>) => Promise<Unsubscribe>>;
  for (const [method, name] of Object.entries(EVENT_TABLE)) {
    events[method] = (handler) => subscribe(shell, name, handler);
  }
  return events as unknown as Events;
}

function makeWindow(shell: VelmoShell): WindowFacade {
  const w = shell.window;
  return {
    minimize: () => w.minimize(),
    toggleMaximize: () => w.toggleMaximize(),
    close: () => w.close(),
    isMaximized: () => w.isMaximized(),
    isMinimized: () => w.isMinimized(),
    isHidden: () => w.isHidden(),
    isFocused: () => w.isFocused(),
    onResized: (handler) => subscribe(shell, 'shell:resized', () => handler()),
    onFocusChanged: (handler) =>
      subscribe<{ focused?: unknown }>(shell, 'shell:focus', (p) => handler(p?.focused === true)),
  };
}

function makeDialogs(shell: VelmoShell): Dialogs {
  return {
    async pickFolder(defaultPath, title) {
      const options: ShellOpenOptions = { directory: true, multiple: false };
      if (defaultPath) options.defaultPath = defaultPath;
      if (title !== undefined) options.title = title;
      const chosen = await shell.dialog.open(options);
      if (Array.isArray(chosen)) return chosen[0] ?? null;
      return chosen ?? null;
    },
    async pickFiles(filters) {
      const chosen = await shell.dialog.open({ directory: false, multiple: true, filters });
      if (chosen === null || chosen === undefined) return [];
      return Array.isArray(chosen) ? chosen : [chosen];
    },
  };
}

export const DRAG_REGION = 'data-drag-region';

// A press directly on an element marked as a drag region moves the window; presses on the
// buttons and tabs inside it land on those and do not.
export function installDragRegions(shell: VelmoShell, doc: Document): () => void {
  const onDown = (e: MouseEvent) => {
    if (e.button !== 0 || e.detail > 1) return;
    const target = e.target;
    if (target instanceof Element && target.hasAttribute(DRAG_REGION)) {
      e.preventDefault();
      shell.window.startDragging().catch(() => {});
    }
  };
  doc.addEventListener('mousedown', onDown);
  return () => doc.removeEventListener('mousedown', onDown);
}

export function createBackend(shell: VelmoShell, doc: Document | null = globalThis.document ?? null): Backend {
  if (doc) installDragRegions(shell, doc);
  return {
    commands: makeCommands(shell),
    events: makeEvents(shell),
    window: makeWindow(shell),
    dialogs: makeDialogs(shell),
  };
}

export function connectBackend(): Backend {
  const shell = (globalThis as { velmoShell?: VelmoShell }).velmoShell;
  if (!shell || typeof shell.invoke !== 'function' || typeof shell.listen !== 'function') {
    throw new Error(NO_BACKEND_TEXT);
  }
  return createBackend(shell);
}
