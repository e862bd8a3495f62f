// The store container: built once at start-up, handed to every component of the frame.
import { getContext, setContext } from 'svelte';
import type { Backend, Commands, Dialogs, WindowFacade } from '../backend/facade';
import type { BootstrapInfo, HardwareInfo, Stats } from '../backend/types';
import { needsSetup } from '../settings/rules';
import type { LaterStores } from './contracts';
import { ConsoleStore } from '../console/store.svelte';
import { FgToolsStore, RuntimesStore } from '../runtimes/runtimes.svelte';
import { buildSetupRows, problemRows, type SetupRow } from '../setup/rows';
import { GameFilesStore, SetupStore } from '../setup/setup.svelte';
import { autoInstallIds } from '../settings/hardware';
import { ModsStore } from '../mods/store.svelte';
import { createMotionEnvironment, MotionStore, type MotionEnvironment } from './motion.svelte';
import { NoticesStore, type Notice } from './notices.svelte';
import { PrepareStore, RunStore } from './run.svelte';
import { isActiveKind, presentedRun, screenFor, type Screen } from './runState';
import { SettingsStore } from './settings.svelte';
import { SessionClock } from './session.svelte';
import { SavesStore } from '../setup/saves.svelte';
import { UiScaleStore } from './uiscale.svelte';
import { UpdateStore } from '../update/update.svelte';
import { SelfInstallStore } from '../prompts/selfInstall.svelte';
import { FlagStore, ValueStore } from './value.svelte';

export interface CoreStores {
  run: RunStore;
  settings: SettingsStore;
  prepare: PrepareStore;
  notices: NoticesStore;
  motion: MotionStore;
  stats: ValueStore<Stats>;
  hardware: ValueStore<HardwareInfo>;
  commands: Commands;
  dialogs: Dialogs;
  window: WindowFacade;
  uiScale: UiScaleStore;
  session: SessionClock;
  profileActive: FlagStore;
  console: ConsoleStore;
  saves: SavesStore;
  mods: ModsStore;
  version: string;
  /** The links this build can open by name (`commands.openLink`). */
  links: ReadonlySet<string>;
  /** The address the link "nevrel" opens, shown on the report image; null when not set. */
  toolPage: string | null;
  readonly screen: Screen;
  dispose(): void;
}

export type Stores = CoreStores & LaterStores;

export interface StoreOptions {
  motionEnv?: MotionEnvironment;
}

// A core operation runs: the process-busy test the runtimes, mods and update stores are given.
export function processActive(stores: Pick<Stores, 'profileActive' | 'run'>): boolean {
  return stores.profileActive.current || isActiveKind(stores.run.state.kind);
}

// Set-up is done when the saved paths pass the path rule; the setup store, once there, says it.
export function setupDone(stores: Pick<Stores, 'setup' | 'settings'>): boolean {
  if (stores.setup) return !stores.setup.needsSetup;
  return !needsSetup(stores.settings.config.paths, stores.settings.savedPathErrors);
}

// The rows the PC Setup tab counts and the Play page names: the warnings and problems.
export function setupProblemRows(stores: Stores): SetupRow[] {
  const setup = stores.setup as SetupStore | undefined;
  return problemRows(buildSetupRows({
    checks: setup?.checks ?? [],
    run: stores.run.state,
    prepare: stores.prepare.state,
    stats: stores.stats.current,
    packages: stores.runtimes?.packages ?? [],
    progress: stores.runtimes?.progress ?? null,
    hardware: stores.hardware.current,
  }));
}

export function createStores(backend: Backend, info: BootstrapInfo, options: StoreOptions = {}): Stores {
  const { commands, dialogs, window, events } = backend;
  // Read lazily: the stores that arrive with later pages are added to the container after these.
  let stores: Stores | undefined;
  const runKind = () => stores?.run.state.kind ?? 'ready';

  const notices = new NoticesStore();
  const settings = new SettingsStore(commands, info);
  const corePath = () => settings.config.paths.taverinExe;
  const prepare = new PrepareStore(commands, () => settings.config);
  const stats = new ValueStore<Stats>(() => commands.launcherStats());
  const hardware = new ValueStore<HardwareInfo>(() => commands.hardwareInfo());
  const quietly = (work: Promise<unknown> | undefined) => void work?.catch(() => {});
  const run = new RunStore({
    commands,
    events,
    config: () => settings.config,
    diagnostic: () => stores?.setup?.diagnostic ?? false,
    runtimesBusy: () => stores?.runtimes?.busy ?? false,
    notify: notices.push,
    beforeStart: () => settings.flush(),
    onEnded: () => {
      quietly(prepare.refresh());
      quietly(stats.refresh());
      quietly(stores?.setup?.refresh());
      quietly(settings.loadValues());
      quietly(stores?.runtimes?.autoInstall(hardware.current));
    },
  });
  const motion = new MotionStore(
    options.motionEnv ?? createMotionEnvironment(window, () => commands.windowIsForeground()),
    () => runKind() === 'starting' || runKind() === 'playing',
  );
  const mods = new ModsStore({
    commands,
    events,
    config: () => settings.config,
    processActive: () => (stores ? processActive(stores) : false),
    runtimesBusy: () => stores?.runtimes?.busy ?? false,
    notify: notices.push,
  });
  const session = new SessionClock({ playing: () => runKind() === 'playing', seen: () => motion.seen });

  stores = {
    run,
    settings,
    prepare,
    runtimes: new RuntimesStore({
      commands,
      events,
      dialogs,
      corePath,
      processActive: () => (stores ? processActive(stores) : false),
      notify: (notice) => notices.push(notice),
      installList: autoInstallIds,
    }),
    fgTools: new FgToolsStore(() => (corePath() ? commands.fgTools(settings.config) : null)),
    setup: new SetupStore({
      commands,
      settings,
      hardware: () => hardware.current,
      notify: notices.push,
      problemCount: () => (stores ? setupProblemRows(stores).length : 0),
      problems: () => (stores ? setupProblemRows(stores).map((r) => r.title) : []),
    }),
    gamefiles: new GameFilesStore(commands, events, () => settings.config),
    update: new UpdateStore({
      commands,
      events,
      config: () => settings.config,
      processActive: () => (stores ? processActive(stores) : false),
      runtimeBusy: () => stores?.runtimes?.busy ?? false,
      notify: notices.push,
    }),
    selfInstall: new SelfInstallStore({
      commands,
      dialogs,
      events,
      notify: notices.push,
      resume: () => {
        quietly(stores?.update?.check());
        quietly(stores?.runtimes?.refresh().then(() => stores?.runtimes?.autoInstall(hardware.current)));
      },
      status: info.selfInstall,
    }),
    notices,
    motion,
    stats,
    hardware,
    commands,
    dialogs,
    window,
    uiScale: new UiScaleStore(),
    session,
    profileActive: new FlagStore(),
    console: new ConsoleStore(),
    saves: new SavesStore({
      commands,
      dataDir: () => settings.config.paths.dataDir,
      gameDir: () => settings.config.paths.gameDir,
    }),
    mods,
    version: info.appVersion,
    links: new Set(info.links),
    toolPage: info.toolPage ?? null,
    get screen(): Screen {
      return screenFor({
        run: presentedRun(run.state, prepare.state),
        prepare: prepare.state,
        saving: run.saving,
        setupDone: setupDone(this),
        update: this.update?.state?.kind ?? null,
      });
    },
    dispose() {
      motion.destroy();
      session.destroy();
      notices.destroy();
    },
  };
  return stores;
}

const STORES = Symbol('velmo.stores');

export function provideStores(stores: Stores): void {
  setContext(STORES, stores);
}

export function useStores(): Stores {
  const stores = getContext<Stores | undefined>(STORES);
  if (!stores) throw new Error('useStores() was called outside the app: no stores were provided');
  return stores;
}

export type { Notice };
