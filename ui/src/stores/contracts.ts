// What the run store, the pages and the start-up read of the stores that arrive with later
// pages. A store the build does not have yet is simply absent from the container, and whoever
// reads it does without: no problems line, no diagnostic switch, no wait for runtimes.
import type { HardwareInfo, RuntimePackage, RuntimeProgress, SaveLogsResult } from '../backend/types';

export type { RunKind, RunState, Screen } from './runState';

type Refresh = () => Promise<unknown>;

export interface SetupStoreContract {
  // the path rule of the settings model (needsSetup in settings/rules), exposed unchanged
  readonly needsSetup: boolean;
  readonly diagnostic: boolean;
  readonly problemCount: number;
  // the titles of the PC Setup rows whose tone is warn or bad
  readonly problems?: readonly string[];
  refresh: Refresh;
  // Both report their own success and failure; `saveLogs` also passes a failure on.
  saveLogs?(): Promise<SaveLogsResult>;
  openLogs?(archive?: string): Promise<void>;
}

export interface RuntimesStoreContract {
  // a runtime installation runs
  readonly busy: boolean;
  readonly packages: RuntimePackage[];
  readonly progress: RuntimeProgress | null;
  readonly checked: boolean;
  refresh: Refresh;
  install(id: string | null): Promise<void>;
  installMany(ids: readonly string[]): Promise<void>;
  autoInstall(hardware: HardwareInfo | null): Promise<unknown>;
  remove(id: string): Promise<void>;
  importFiles(id: string): Promise<void>;
  openFolder(id: string): Promise<void>;
}

export interface UpdateStoreContract {
  readonly state?: { readonly kind: string };
  check: Refresh;
}

export interface LaterStores {
  setup?: SetupStoreContract;
  fgTools?: { readonly tools: unknown; refresh: Refresh };
  runtimes?: RuntimesStoreContract;
  update?: UpdateStoreContract;
  gamefiles?: { readonly state: { readonly kind: string }; start: Refresh; cancel: Refresh };
  selfInstall?: { readonly shown: boolean; finish: Refresh };
}
