// What the start-up, the frame and the title bar use of the stores that their own pages bring.
// A store the build does not have yet is simply absent from the container.
import type { HardwareInfo, ProcessStatus, SaveLogsResult } from '../backend/types';

export type RunKind = 'ready' | 'starting' | 'preparing' | 'playing' | 'stopping' | 'failed';

export type RunState =
  | { kind: 'ready' | 'starting' | 'playing' | 'stopping' }
  | {
      kind: 'preparing';
      step: 'shaders' | 'pipelines';
      done: number | null;
      total: number | null;
      secondsLeft: number | null;
      note: { note: string | null; text: string } | null;
    }
  | {
      kind: 'failed';
      processKind: ProcessStatus['kind'];
      reason: string | null;
      message: string;
      playedSecs: number | null;
      mods?: string[];
      refused?: true;
    };

export type Screen =
  | 'first-run' | 'ready' | 'update-ready' | 'failed' | 'first-start' | 'new-driver' | 'may-compile'
  | 'compiling-shaders' | 'compiling-pipelines' | 'starting' | 'playing' | 'stopping';

type Refresh = () => Promise<unknown>;

export interface RunStoreContract {
  readonly state: RunState;
  readonly error: string | null;
  readonly saving: boolean;
  clearError(): void;
  connect(): Promise<() => void>;
}

export interface SetupStoreContract {
  readonly needsSetup: boolean;
  readonly diagnostic: boolean;
  readonly problemCount: number;
  refresh: Refresh;
  // Both report their own success and failure; `saveLogs` also passes a failure on.
  saveLogs?(): Promise<SaveLogsResult>;
  openLogs?(): Promise<void>;
}

export interface LaterStores {
  run?: RunStoreContract;
  setup?: SetupStoreContract;
  prepare?: { readonly state: string; refresh: Refresh };
  fgTools?: { refresh: Refresh };
  runtimes?: { refresh: Refresh; autoInstall(hardware: HardwareInfo | null): Promise<unknown> };
  update?: { check: Refresh };
  selfInstall?: { readonly shown: boolean; finish: Refresh };
}
