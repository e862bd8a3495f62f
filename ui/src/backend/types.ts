// Records that cross the bridge, as the back end writes them (camelCase keys).

export type LanguageSetting = '' | 'en' | 'fr' | 'de' | 'es' | 'pt' | 'ru';

export interface Paths {
  gameDir: string;
  taverinExe: string;
  dataDir: string;
  cacheDir: string;
  shaderReplace: string;
}

export interface LaunchOptions {
  console: string;
  resolution: string;
  skipIntro: boolean;
  streamBudget: number | null;
  cardBudget: number | null;
  dlssPreset: string;
  textureSharpness: string;
  subrenderWorkers: number;
  dstorageCacheGb: number | null;
  useMfgUnlocker: boolean;
  mfgUnlocker: string;
  displayMode: string;
  hdr: string;
  advanced: string;
}

export interface Theme {
  preset: string;
  colors: Record<string, string>;
}

export interface Replaced {
  before: Record<string, string>;
  wrote: Record<string, string>;
}

export interface Config {
  paths: Paths;
  launch: LaunchOptions;
  theme: Theme;
  language: string;
  shortcutsAsked: boolean;
  installDir: string;
  savesOffered: boolean;
  ps5ProReplaced?: Replaced | null;
}

export interface SettingDefinition {
  key: string;
  label: string;
  description: string;
  choices: string[];
  defaultDetail: string | null;
  advanced: boolean;
  launchOnly: boolean;
}

export type SettingValues = Record<string, string>;

export interface DriveInfo {
  root: string;
  freeBytes: number;
  totalBytes: number;
}

export interface SelfInstallStatus {
  state: 'installed' | 'offer' | 'extractZip' | 'skip';
  mode: 'copy' | 'download' | null;
  defaultDir: string;
  currentDir: string;
  drives: DriveInfo[];
  lowSpaceBytes: number;
  inPlace: boolean;
  /** The running launcher's file name. */
  exeName: string;
}

export interface ShortcutsResult {
  links: string[];
  /** The Desktop folder that is not there, so only the menu entry was written; null otherwise. */
  missingDesktop: string | null;
}

export interface BootstrapInfo {
  appVersion: string;
  config: Config;
  configPath: string;
  defaultLaunch: LaunchOptions;
  definitions: SettingDefinition[];
  notice: string | null;
  selfInstall: SelfInstallStatus;
  /** The names of the links this build can open; a button for any other is not shown. */
  links: string[];
  /** The benchmark tool's project page that the link "nevrel" opens; null when this build has none. */
  toolPage?: string | null;
}

export type Kind = 'play' | 'shaders' | 'profile';

export interface ProcessStatus {
  kind: Kind;
  active: boolean;
  message: string;
  done: number | null;
  total: number | null;
  failed: boolean;
  diagnostic: boolean;
  reason: string | null;
  playedSecs: number | null;
  mods: string[];
}

export interface LogLine {
  source: 'launcher' | 'stdout' | 'stderr';
  text: string;
}

export interface PreparedFor {
  exeSha256: string;
  gpu: string;
  driver: string;
  cacheDir: string;
}

export interface Stats {
  known: number | null;
  madeBefore: number | null;
  bad: number | null;
  ready: number | null;
  lastCheckSecs: number | null;
  lastFullPrecompileSecs: number | null;
  lastFullPrecompileAt: number | null;
  lastFullPrecompileMade: number | null;
  lastStartAt: number | null;
  lastStopAt: number | null;
  preparedFor: PreparedFor | null;
}

export interface HardwareInfo {
  gpu: string | null;
  vendor: number | null;
  series: number | null;
  vramBytes: number;
  logicalCores: number;
  os: string;
  driver: string | null;
}

export interface PrepareStatus {
  state: 'prepared' | 'not_prepared' | 'new_driver' | 'unknown';
}

export interface InstallProgress {
  stage: string;
  message: string;
  bytes: number;
  total: number | null;
  fallback?: { wanted: string; latest: string };
}

export interface UpdateInfo {
  currentVersion: string;
  latestVersion: string;
  updateAvailable: boolean;
  releaseName: string;
  releaseUrl: string;
  notes: string;
  assetUrl: string | null;
  assetSize: number | null;
  checksumsUrl: string | null;
}

export interface InstallTarget {
  dir: string;
  freeBytes: number | null;
}

export interface SelfInstallFinish {
  installedDir: string;
  leftover: string | null;
}

// Present: every file is there and none fails a pin this build has, but some have no digest here.
export type RuntimeStatus = 'Verified' | 'Present' | 'Installed' | 'Missing';

export interface RuntimePackage {
  id: string;
  title: string;
  detail: string;
  folder: string;
  status: RuntimeStatus;
  missing: string[];
  mismatched: string[];
  onRequest: boolean;
  license: string | null;
  // The sentence naming the address or digest this build lacks for the package, or null.
  unavailable: string | null;
}

export interface RuntimeProgress {
  id: string;
  message: string;
  bytes: number;
  total: number | null;
}

export interface GameFilesProgress {
  doneFiles: number;
  totalFiles: number;
  doneBytes: number;
  totalBytes: number;
  file: string;
}

export interface SaveLogsResult {
  path: string;
  warning: string | null;
}

// One folder that holds saves which could be imported (find_saves).
export type SaveKind = 'velmo15' | 'velmo2' | 'velmoCopy' | 'pirsk' | 'folder' | 'chosen';
export interface SaveSource {
  savesDir: string;
  kind: SaveKind;
  label: string;
  slots: number;
  newest: number;
  copied: number;
  title: string | null;
  auto: boolean;
  current: boolean;
}

// The saves in use (current_save).
export interface CurrentSave {
  slots: number;
  newest: number;
  title: string | null;
  auto: boolean;
}

export interface LocalText {
  text: string;
  vars: Record<string, string>;
}

// 'na': the check has no meaning on this system (a Windows setting on Linux).
export type CheckStatus = 'ok' | 'warn' | 'bad' | 'info' | 'na';

export interface PcCheck {
  id: string;
  title: string;
  status: CheckStatus;
  detail: string;
  fix: string | null;
  admin: boolean;
  reboot: boolean;
  measured: LocalText | null;
  expected: LocalText | null;
}

export interface GameFileProblem {
  name: string;
  kind: 'missing' | 'size' | 'changed' | 'unreadable';
  found: number | null;
  expected: number;
}

export interface GameFilesResult {
  state: 'ok' | 'bad' | 'cancelled' | 'noFolder';
  total: number;
  problems: GameFileProblem[];
  bytes?: number;
  seconds?: number;
  checkedAt?: number;
}

export type ModKind = 'menu' | 'camera' | 'picture' | 'scripts' | 'world' | 'multiplayer';
export type ModState = 'notInstalled' | 'installed' | 'update' | 'changed' | 'byHand';

export interface ModStatus {
  id: string;
  name: string;
  author: string;
  kind: ModKind;
  version: string;
  repo: string;
  description: Record<string, string>;
  needs: string[];
  missingNeeds: string[];
  size: number;
  pending: boolean;
  withdrawn: boolean;
  state: ModState;
  installedVersion: string | null;
  changed: string[];
}

export interface ModsReport {
  folder: string;
  mods: ModStatus[];
}

// `report` is null when the change was made but reading the folder after it failed.
export interface ModInstallResult {
  report: ModsReport | null;
  kept: string[];
}

export interface ModProgress {
  id: string;
  bytes: number;
  total: number | null;
}

export interface BenchmarkSummary {
  fps_mean: number;
  frametime_p95_ms: number;
  frametime_p99_ms: number;
}

export interface BenchmarkPass {
  name: string;
  summary: BenchmarkSummary | null;
}

export interface HistoryRun {
  id: string;
  batch: string;
  variant: number;
  repeat: number;
  warmup: boolean;
  warmed: boolean;
  started: number;
  duration: number | null;
  track: string;
  note: string;
  status: string;
  message: string | null;
  settings: Record<string, string>;
  velmo: string;
  nevrel: string;
  adapter: string | null;
  trackHash: string | null;
  summary: BenchmarkSummary | null;
  passes: BenchmarkPass[];
}

export interface BenchmarkHistory {
  active: boolean;
  runs: HistoryRun[];
}

export interface BenchmarkVariant {
  resolution: string;
  profile: string;
  upscaler: string;
  upscalerMode: string;
  textureDetail: string;
}

export interface BenchmarkRequest {
  track: string;
  repeats: number;
  warmup: boolean;
  uncapped: boolean;
  note: string;
  variants: BenchmarkVariant[];
}
