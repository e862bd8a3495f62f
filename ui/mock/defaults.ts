// What the mock back end answers when a scenario does not say otherwise: a fresh launcher on a
// PC with one NVIDIA card, nothing installed yet.
import type { BootstrapInfo, HardwareInfo, LaunchOptions, Stats } from '../src/backend/types';
import { installedResult, modsReport } from './mods';
import type { MockAnswer } from './shell';
// The back end's own definitions, written by the build (tools/export_definitions).
import DEFINITIONS from './definitions.json';

export const DEFAULT_LAUNCH: LaunchOptions = {
  console: 'series-s', resolution: 'default', skipIntro: false, streamBudget: null, cardBudget: null,
  dlssPreset: 'default', textureSharpness: 'default', subrenderWorkers: 8, dstorageCacheGb: null,
  useMfgUnlocker: false, mfgUnlocker: '', displayMode: 'default', hdr: 'off', advanced: '',
};

export function bootstrapInfo(overrides: Partial<BootstrapInfo> = {}, language = ''): BootstrapInfo {
  return {
    appVersion: '2.1.4',
    config: {
      paths: { gameDir: '', taverinExe: '', dataDir: '', cacheDir: '', shaderReplace: '' },
      launch: { ...DEFAULT_LAUNCH },
      theme: { preset: 'velmo', colors: {} },
      language,
      // a returning player: the one-time shortcuts question was answered before
      shortcutsAsked: true,
      installDir: '',
      savesOffered: false,
    },
    configPath: '/home/player/.local/share/taverin-launcher/launcher-config.json',
    defaultLaunch: { ...DEFAULT_LAUNCH },
    definitions: DEFINITIONS as BootstrapInfo['definitions'],
    notice: null,
    selfInstall: {
      state: 'skip', mode: null, defaultDir: '', currentDir: '/opt/velmo', drives: [],
      lowSpaceBytes: 1_000_000_000, inPlace: false, exeName: 'velmo-launcher.exe',
    },
    links: ['nevrel', 'velmo-releases', 'discord', 'nvidia-driver', 'xess-license', 'dlssnr-source'],
    ...overrides,
  };
}

const EMPTY_STATS: Stats = {
  known: null, madeBefore: null, bad: null, ready: null, lastCheckSecs: null, lastFullPrecompileSecs: null,
  lastFullPrecompileAt: null, lastFullPrecompileMade: null, lastStartAt: null, lastStopAt: null, preparedFor: null,
};

const HARDWARE: HardwareInfo = {
  gpu: 'NVIDIA GeForce RTX 4070', vendor: 4318, series: null, vramBytes: 12 * 1024 ** 3, logicalCores: 16,
  os: 'Linux', driver: '572.16',
};

export const MANIFEST_INCOMPLETE = "This build cannot check every game file yet: its list of the game's files lacks "
  + 'sizes or SHA-256 digests, and the check needs a list made from the game package.';

const PC_INFO = [
  'Velmo launcher info', 'Launcher: 2.1.4', 'System: Linux', 'GPU: NVIDIA GeForce RTX 4070, 12 GB VRAM, driver 572.16',
  'Profile: Series S', 'Upscaler: default', 'Frame generation: default', 'Resolution: default',
  'Texture detail: default', 'Game folder found: no', 'taverin.exe found: no', 'Game files: not checked (no game folder)', '',
].join('\n');

export function defaultAnswers(): Record<string, MockAnswer> {
  return {
    bootstrap: { value: bootstrapInfo() },
    window_is_foreground: { value: true },
    launcher_stats: { value: EMPTY_STATS },
    hardware_info: { value: HARDWARE },
    prepare_status: { value: { state: 'unknown' } },
    load_settings: { value: {} },
    finish_self_install: { value: null },
    find_saves: { value: [] },
    current_save: { value: { slots: 0, newest: 0, title: null, auto: false } },
    // As this build's back end answers: its manifest holds no digests, so the full check refuses.
    check_game_files: { error: MANIFEST_INCOMPLETE },
    copy_info: { value: PC_INFO },
    save_logs: {
      value: {
        path: '/home/player/.config/app.velmo.launcher/logs/taverin-logs-1767225600-launcher.zip',
        warning: 'taverin.exe (Velmo core) is not set. Choose it in Settings → Game & Paths.',
      },
    },
    open_logs: { value: null },
    pc_checks: { value: [] },
  };
}

// A launcher whose folders are chosen and whose shaders are prepared: the Play page is ready.
export function setUpAnswers(): Record<string, MockAnswer> {
  const info = bootstrapInfo();
  info.config.paths = {
    gameDir: '/games/Zerath VI', taverinExe: '/games/velmo/taverin.exe', dataDir: '/games/velmo/data',
    cacheDir: '/games/velmo/cache', shaderReplace: '',
  };
  return {
    bootstrap: { value: info },
    prepare_status: { value: { state: 'prepared' } },
    mods_status: { value: modsReport() },
    install_mod: { value: installedResult('tolvahook') },
    remove_mod: { value: installedResult('tolvahook') },
  };
}
