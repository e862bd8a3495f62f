// The store container: built once at start-up, handed to every component of the frame.
import { getContext, setContext } from 'svelte';
import type { Backend, Commands, Dialogs, WindowFacade } from '../backend/facade';
import type { BootstrapInfo, HardwareInfo, Stats } from '../backend/types';
import type { LaterStores, Screen } from './contracts';
import { ConsoleStore } from '../console/store.svelte';
import { createMotionEnvironment, MotionStore, type MotionEnvironment } from './motion.svelte';
import { NoticesStore, type Notice } from './notices.svelte';
import { SettingsStore } from './settings.svelte';
import { SessionClock } from './session.svelte';
import { UiScaleStore } from './uiscale.svelte';
import { FlagStore, ValueStore } from './value.svelte';

export interface CoreStores {
  settings: SettingsStore;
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
  version: string;
  readonly screen: Screen;
  dispose(): void;
}

export type Stores = CoreStores & LaterStores;

export interface StoreOptions {
  motionEnv?: MotionEnvironment;
}

const ACTIVE_KINDS = new Set(['starting', 'preparing', 'playing', 'stopping']);

export function processActive(stores: Pick<Stores, 'profileActive' | 'run'>): boolean {
  return stores.profileActive.current || ACTIVE_KINDS.has(stores.run?.state.kind ?? 'ready');
}

export function createStores(backend: Backend, info: BootstrapInfo, options: StoreOptions = {}): Stores {
  const { commands, dialogs, window } = backend;
  // Read lazily: the stores that follow a run are added to the container after these.
  let stores: Stores | undefined;
  const runKind = () => stores?.run?.state.kind ?? 'ready';

  const notices = new NoticesStore();
  const motion = new MotionStore(
    options.motionEnv ?? createMotionEnvironment(window, () => commands.windowIsForeground()),
    () => runKind() === 'starting' || runKind() === 'playing',
  );
  const session = new SessionClock({ playing: () => runKind() === 'playing', seen: () => motion.seen });

  stores = {
    settings: new SettingsStore(commands, info),
    notices,
    motion,
    stats: new ValueStore<Stats>(() => commands.launcherStats()),
    hardware: new ValueStore<HardwareInfo>(() => commands.hardwareInfo()),
    commands,
    dialogs,
    window,
    uiScale: new UiScaleStore(),
    session,
    profileActive: new FlagStore(),
    console: new ConsoleStore(),
    version: info.appVersion,
    // Until the run state machine is part of the build, nothing runs and nothing needs setting up.
    get screen(): Screen {
      return 'ready';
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
