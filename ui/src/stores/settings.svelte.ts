// The settings store: the configuration being edited, the game-setting values, and the saving of
// both. Setting changes are merged for 300 ms into one save_settings; save_config and
// save_settings calls each wait for the previous one of their kind, so they land in order.
import { errorText, type Commands } from '../backend/facade';
import type { BootstrapInfo, Config, HardwareInfo, LaunchOptions, Paths, SettingDefinition, SettingValues } from '../backend/types';
import { browserLanguages, i18n, resolveLanguage, t } from '../i18n';
import { countModified, extraDefinitions, tabRows, type RowContext, type TabId } from '../settings/layout';
import {
  SAVED_PATHS, THEME_PRESETS, mfgDefault, mfgMenuReset, mfgToggleChanges, ps5ProPreset, themeFor,
  valueOrDefault, type GraphicsPreset, type ThemeId,
} from '../settings/rules';
import { realTimer, type Cancel, type SetTimer } from './timers';

export const SETTINGS_DEBOUNCE_MS = 300;

export type PathKey = keyof Paths | 'mfgUnlocker';
type LaunchValue = LaunchOptions[keyof LaunchOptions];

export interface SettingsStoreOptions {
  setTimer?: SetTimer;
}

const deepCopy = <T>(value: T): T => JSON.parse(JSON.stringify(value));

function overlay(values: SettingValues, changes: Record<string, string>): SettingValues {
  const out = { ...values };
  for (const [key, value] of Object.entries(changes)) {
    if (value === 'default') delete out[key];
    else out[key] = value;
  }
  return out;
}

const without = (map: Record<string, string>, key: string): Record<string, string> => {
  if (!(key in map)) return map;
  const out = { ...map };
  delete out[key];
  return out;
};

export class SettingsStore {
  readonly definitions: SettingDefinition[];
  readonly defaultLaunch: LaunchOptions;
  config = $state() as Config;
  saves = $state(0);

  #commands: Commands;
  #setTimer: SetTimer;
  #loaded = $state.raw<SettingValues>({});
  #pending = $state.raw<Record<string, string>>({});
  #savingCount = $state(0);
  #configError = $state<string | null>(null);
  #settingsError = $state<string | null>(null);
  #loadError = $state<string | null>(null);
  #unsavedPathErrors = $state.raw<Record<string, string>>({});
  #savedPathErrors = $state.raw<Record<string, string>>({});
  #debounce: Cancel | null = null;
  #configQueue: Promise<void> = Promise.resolve();
  #settingsQueue: Promise<string | null> = Promise.resolve(null);
  #settingsInFlight = 0;
  #generation = 0;
  #latestLoad: Promise<void> = Promise.resolve();
  #pathChecks = new Set<Promise<string | null>>();
  // told the outcome of every game-settings save while a flush waits
  #saveWatchers = new Set<(failure: string | null) => void>();
  #mfgInFlight = 0;
  #mfgSerial = 0;
  #mfgConfirmed = false;

  constructor(commands: Commands, info: BootstrapInfo, options: SettingsStoreOptions = {}) {
    this.#commands = commands;
    this.#setTimer = options.setTimer ?? realTimer;
    this.defaultLaunch = deepCopy(info.defaultLaunch);
    this.definitions = info.definitions;
    const config = deepCopy(info.config);
    config.launch = { ...deepCopy(info.defaultLaunch), ...config.launch };
    config.shortcutsAsked = config.shortcutsAsked === true;
    this.config = config;
  }

  // read by every row: worked out once per change of either map
  #values = $derived(overlay(this.#loaded, this.#pending));

  get values(): SettingValues {
    return this.#values;
  }

  get theme(): ThemeId {
    return themeFor(this.config.theme?.preset);
  }

  get pathErrors(): Record<string, string> {
    return { ...this.#savedPathErrors, ...this.#unsavedPathErrors };
  }

  get savedPathErrors(): Record<string, string> {
    return this.#savedPathErrors;
  }

  get saving(): boolean {
    return this.#savingCount > 0;
  }

  get error(): string | null {
    return this.#configError ?? this.#settingsError ?? this.#loadError;
  }

  // --- saving ---

  #saveConfig(): Promise<void> {
    const copy = $state.snapshot(this.config) as Config;
    this.#savingCount++;
    const call = this.#configQueue.then(() => this.#commands.saveConfig(copy)).then(
      () => {
        this.#configError = null;
        this.saves++;
        this.#savingCount--;
      },
      (e) => {
        this.#configError = errorText(e);
        this.#savingCount--;
      },
    );
    this.#configQueue = call;
    return call;
  }

  #tellWatchers(failure: string | null) {
    for (const watch of this.#saveWatchers) watch(failure);
  }

  // Answers the failure text of this send, or null; with nothing pending, waits for the last
  // save and reports nothing of it.
  #sendPending(callback?: (ok: boolean) => void): Promise<string | null> {
    this.#debounce?.();
    this.#debounce = null;
    const changes = this.#pending;
    if (Object.keys(changes).length === 0) return this.#settingsQueue.then(() => null);
    this.#pending = {};
    const dataDir = this.config.paths.dataDir;
    if (!dataDir) {
      const text = t('settings.error.no_data_dir');
      this.#settingsError = text;
      callback?.(false);
      this.#tellWatchers(text);
      return Promise.resolve(text);
    }
    this.#loaded = overlay(this.#loaded, changes);
    this.#savingCount++;
    this.#settingsInFlight++;
    this.#generation++;
    const copy = { ...changes };
    const call = this.#settingsQueue.then(() => this.#commands.saveSettings(dataDir, copy)).then(
      (answer) => {
        this.#settingsInFlight--;
        this.#settingsError = null;
        this.#loadError = null;
        this.saves++;
        if (this.#settingsInFlight === 0) {
          this.#loaded = answer ?? {};
          this.#resolutionSync();
        }
        this.#savingCount--;
        callback?.(true);
        this.#tellWatchers(null);
        return null;
      },
      (e) => {
        const text = errorText(e);
        this.#settingsInFlight--;
        this.#settingsError = text;
        this.#savingCount--;
        callback?.(false);
        this.#tellWatchers(text);
        // show what is really on disk again
        if (this.#settingsInFlight === 0) void this.loadValues();
        return text;
      },
    );
    this.#settingsQueue = call;
    return call;
  }

  // The game's settings.ini wins over the stored launch option.
  #resolutionSync() {
    const resolution = this.#loaded.resolution;
    if (resolution === undefined || 'resolution' in this.#pending) return;
    if (resolution === this.config.launch.resolution) return;
    this.config.launch.resolution = resolution;
    void this.#saveConfig();
  }

  loadValues = (): Promise<void> => {
    const dataDir = this.config.paths.dataDir;
    if (!dataDir) return Promise.resolve();
    const generation = ++this.#generation;
    this.#latestLoad = this.#commands.loadSettings(dataDir).then(
      (answer) => {
        if (generation !== this.#generation || this.#settingsInFlight > 0) return;
        this.#loaded = answer ?? {};
        this.#loadError = null;
        this.#resolutionSync();
      },
      (e) => {
        if (generation === this.#generation) this.#loadError = errorText(e);
      },
    );
    return this.#untilLatestLoad();
  };

  async #untilLatestLoad(): Promise<void> {
    let seen: Promise<void>;
    do {
      seen = this.#latestLoad;
      await seen;
    } while (seen !== this.#latestLoad);
  }

  // --- changes ---

  setValue = (key: string, value: string): void => {
    this.#pending = { ...this.#pending, [key]: value };
    this.#debounce?.();
    this.#debounce = this.#setTimer(() => {
      this.#debounce = null;
      void this.#sendPending();
    }, SETTINGS_DEBOUNCE_MS);
  };

  setLaunch = <K extends keyof LaunchOptions>(key: K, value: LaunchOptions[K]): void => {
    this.config.launch[key] = value;
    if (key === 'console') this.#undoPs5Pro();
    void this.#saveConfig();
    if (key === 'resolution') this.setValue('resolution', String(value));
    if (key === 'console' && 'picture_preset' in this.values) this.setValue('picture_preset', 'default');
  };

  setGraphicsPreset = (preset: GraphicsPreset, hw: HardwareInfo | null): void => {
    this.setLaunch('console', preset === 'ps5-pro' ? 'series-x' : preset);
    if (preset !== 'ps5-pro') return;
    this.setValue('picture_preset', 'ps5-pro');
    const before: Record<string, string> = {};
    const wrote: Record<string, string> = {};
    for (const [key, value] of ps5ProPreset(hw)) {
      const current = key === 'dlssPreset' ? this.config.launch.dlssPreset : valueOrDefault(this.values, key);
      if (current === value) continue;
      before[key] = current;
      wrote[key] = value;
      if (key === 'dlssPreset') this.config.launch.dlssPreset = value;
      else this.setValue(key, value);
    }
    this.config.ps5ProReplaced = { before, wrote };
    void this.#saveConfig();
  };

  // Puts back what the PS5 Pro preset replaced, except what the player changed since. The
  // caller saves the configuration.
  #undoPs5Pro() {
    const replaced = this.config.ps5ProReplaced;
    if (!replaced) return;
    this.config.ps5ProReplaced = null;
    for (const [key, written] of Object.entries(replaced.wrote)) {
      const current = key === 'dlssPreset' ? this.config.launch.dlssPreset : valueOrDefault(this.values, key);
      if (current !== written) continue;
      const back = replaced.before[key] ?? 'default';
      if (key === 'dlssPreset') this.config.launch.dlssPreset = back;
      else this.setValue(key, back);
    }
  }

  setPath = (key: PathKey, value: string): Promise<string | null> => {
    const run = this.#setPath(key, value);
    this.#pathChecks.add(run);
    void run.then(() => this.#pathChecks.delete(run));
    return run;
  };

  async #setPath(key: PathKey, value: string): Promise<string | null> {
    const isMfg = key === 'mfgUnlocker';
    const current = isMfg ? this.config.launch.mfgUnlocker : this.config.paths[key];
    const hadError = !isMfg && (key in this.#unsavedPathErrors || key in this.#savedPathErrors);
    if (value === current && !hadError) return null;
    try {
      await this.#commands.checkPath(key, value);
    } catch (e) {
      const text = errorText(e);
      if (!isMfg) this.#unsavedPathErrors = { ...this.#unsavedPathErrors, [key]: text };
      return text;
    }
    if (!isMfg) {
      this.#unsavedPathErrors = without(this.#unsavedPathErrors, key);
      this.#savedPathErrors = without(this.#savedPathErrors, key);
    }
    // changes made so far belong to the old data folder
    if (key === 'dataDir') await this.#sendPending();
    if (isMfg) this.config.launch.mfgUnlocker = value;
    else this.config.paths[key] = value;
    await this.#saveConfig();
    if (key === 'dataDir') {
      this.#generation++;
      this.#loaded = {};
      await this.loadValues();
    }
    return null;
  }

  checkSavedPaths = async (): Promise<void> => {
    await Promise.all(SAVED_PATHS.map(async (key) => {
      const stored = this.config.paths[key];
      if (stored.trim() === '') return;
      try {
        await this.#commands.checkPath(key, stored);
      } catch (e) {
        if (this.config.paths[key] === stored) this.#savedPathErrors = { ...this.#savedPathErrors, [key]: errorText(e) };
      }
    }));
  };

  setTheme = (id: ThemeId): void => {
    this.config.theme = { preset: THEME_PRESETS[id], colors: {} };
    void this.#saveConfig();
  };

  setLanguage = (code: string): void => {
    this.config.language = code;
    i18n.setLang(resolveLanguage(code, browserLanguages()));
    void this.#saveConfig();
  };

  markShortcutsAsked = (): void => {
    if (this.config.shortcutsAsked === true) return;
    this.config.shortcutsAsked = true;
    void this.#saveConfig();
  };

  markSavesOffered = (): void => {
    if (this.config.savesOffered === true) return;
    this.config.savesOffered = true;
    void this.#saveConfig();
  };

  // The switch returns to the last value whose setting changes were saved.
  setMfgUnlocker = (on: boolean, hw: HardwareInfo | null): void => {
    const noted = this.config.launch.useMfgUnlocker;
    const { settings } = mfgToggleChanges(on, this.values, hw);
    this.setLaunch('useMfgUnlocker', on);
    for (const change of settings) this.setValue(change.key, change.value);
    const menuReset = mfgMenuReset(on, this.values);
    if (menuReset) this.setValue(menuReset.key, menuReset.value);
    if (settings.length === 0 || on === noted) return;
    if (this.#mfgInFlight === 0) this.#mfgConfirmed = noted;
    this.#mfgInFlight++;
    const serial = ++this.#mfgSerial;
    void this.#sendPending((ok) => {
      this.#mfgInFlight--;
      if (ok) this.#mfgConfirmed = on;
      else if (serial === this.#mfgSerial && this.config.launch.useMfgUnlocker === on) {
        this.setLaunch('useMfgUnlocker', this.#mfgConfirmed);
      }
    });
  };

  applyMfgDefault = (hw: HardwareInfo | null): void => {
    const value = mfgDefault(hw, this.config.launch.useMfgUnlocker);
    if (value !== null) this.setLaunch('useMfgUnlocker', value);
  };

  rowContext(): RowContext {
    return {
      config: this.config,
      values: this.values,
      definitions: this.definitions,
      defaultLaunch: this.defaultLaunch,
      app: { language: this.config.language, theme: this.theme, uiSize: 'auto' },
    };
  }

  modifiedCount = (tab: TabId): number => countModified(tab, this.rowContext());

  resetTab = async (tab: TabId): Promise<void> => {
    const rows = tabRows(tab);
    const settingKeys = rows.filter((r) => r.source.kind === 'setting').map((r) => r.source.key);
    const launchKeys = rows.filter((r) => r.source.kind === 'launch').map((r) => r.source.key as keyof LaunchOptions);
    if (tab === 'advanced') {
      settingKeys.push(...extraDefinitions(this.definitions).filter((d) => !d.launchOnly).map((d) => d.key));
    }
    const values = this.values;
    const reset: Record<string, string> = {};
    let changed = false;
    if (launchKeys.includes('console') && this.config.ps5ProReplaced) {
      this.#undoPs5Pro();
      changed = true;
    }
    const launch = this.config.launch as unknown as Record<string, LaunchValue>;
    for (const key of launchKeys) {
      if (launch[key] === this.defaultLaunch[key]) continue;
      launch[key] = this.defaultLaunch[key] as LaunchValue;
      changed = true;
      if (key === 'resolution') reset.resolution = this.defaultLaunch.resolution;
    }
    if (launchKeys.includes('console') && 'picture_preset' in values) reset.picture_preset = 'default';
    if (changed) void this.#saveConfig();
    for (const key of settingKeys) if (key in values) reset[key] = 'default';
    this.#pending = { ...this.#pending, ...reset };
    await this.flush();
  };

  // Sends what is pending and waits until nothing is left to send or to answer. Answers the
  // text of the first game-settings save that failed while it waited (null when all landed),
  // so a start never goes on with a settings.ini that lacks the player's change. A failed
  // configuration save does not count: the start sends the whole configuration itself.
  flush = async (): Promise<string | null> => {
    let failure: string | null = null;
    const watch = (text: string | null) => {
      if (failure === null && text !== null) failure = text;
    };
    this.#saveWatchers.add(watch);
    try {
      for (;;) {
        const mine = this.#sendPending();
        const configTail = this.#configQueue;
        const settingsTail = this.#settingsQueue;
        await Promise.all([mine, configTail, settingsTail, ...this.#pathChecks]);
        const settled = configTail === this.#configQueue && settingsTail === this.#settingsQueue
          && this.#pathChecks.size === 0 && Object.keys(this.#pending).length === 0;
        if (settled) return failure;
      }
    } finally {
      this.#saveWatchers.delete(watch);
    }
  };
}
