// The run store: follows process-status and process-log for the whole life of the page and
// carries the player's PLAY, compile and STOP requests. The shader-state store beside it.
import { errorText, type Commands, type Events, type Unsubscribe } from '../backend/facade';
import type { Config, Kind, LogLine, ProcessStatus } from '../backend/types';
import { t } from '../i18n';
import type { Notice } from './notices.svelte';
import {
  READY, SHADER_END_NOTICES, isActiveKind, nextRunState, shaderEndOutcome, type PrepareState, type RunEvent, type RunState,
} from './runState';

export interface RunStoreDeps {
  commands: Pick<Commands, 'startProcess' | 'stopProcess'>;
  events: Pick<Events, 'onProcessStatus' | 'onProcessLog'>;
  config: () => Config;
  diagnostic: () => boolean;
  runtimesBusy: () => boolean;
  notify: (notice: Notice) => string;
  // The settings flush: answers the text of a settings save that failed, or null.
  beforeStart: () => Promise<string | null | void>;
  onEnded: () => void;
}

export class RunStore {
  state = $state.raw<RunState>(READY);
  saving = $state(false);
  error = $state<string | null>(null);
  reachedPlaying = $state(false);

  #deps: RunStoreDeps;
  #startInFlight = $state(false);
  #stopCount = 0;
  // the kind of the latest active status that was not a profile run
  #watched: Kind | null = null;

  constructor(deps: RunStoreDeps) {
    this.#deps = deps;
  }

  get active(): boolean {
    return this.#startInFlight || isActiveKind(this.state.kind);
  }

  connect = async (): Promise<Unsubscribe> => {
    const offStatus = await this.#deps.events.onProcessStatus(this.#onStatus);
    try {
      const offLog = await this.#deps.events.onProcessLog(this.#onLog);
      return () => {
        offStatus();
        offLog();
      };
    } catch (e) {
      offStatus();
      throw e;
    }
  };

  #onStatus = (status: ProcessStatus): void => {
    if (status.kind !== 'profile') this.#watched = status.active ? status.kind : null;
    this.#dispatch({ type: 'status', status });
    const outcome = shaderEndOutcome(status);
    if (outcome) {
      const notice = SHADER_END_NOTICES[outcome];
      this.#deps.notify({ tone: notice.tone, title: t(notice.title), body: t(notice.body), key: 'run.shaders_end' });
    }
  };

  #onLog = (lines: LogLine[]): void => {
    if (this.#watched === 'play') this.#dispatch({ type: 'log', lines });
  };

  #dispatch(event: RunEvent): void {
    const before = this.state;
    const next = nextRunState(before, event);
    if (next === before) return;
    this.state = next;
    if (next.kind !== before.kind) this.error = null;
    if (next.kind === 'playing') this.reachedPlaying = true;
    else if (before.kind === 'ready' || before.kind === 'failed') this.reachedPlaying = false;
    if (isActiveKind(before.kind) && (next.kind === 'ready' || next.kind === 'failed')) {
      this.#watched = null;
      this.#deps.onEnded();
    }
  }

  play = (): Promise<void> => this.#start('play');
  prepare = (): Promise<void> => this.#start('shaders');

  async #start(kind: 'play' | 'shaders'): Promise<void> {
    if (this.#startInFlight || !(this.state.kind === 'ready' || this.state.kind === 'failed')) return;
    if (this.#deps.runtimesBusy()) {
      this.#deps.notify({ tone: 'warn', title: t('play.notice.runtimes_busy'), key: 'run.runtimes_busy' });
      return;
    }
    this.#startInFlight = true;
    this.saving = true;
    this.error = null;
    this.#dispatch({ type: 'start-requested' });
    try {
      const stops = this.#stopCount;
      let failure: string | null = null;
      try {
        const answer = await this.#deps.beforeStart();
        if (typeof answer === 'string') failure = answer;
      } catch (e) {
        failure = errorText(e);
      } finally {
        this.saving = false;
      }
      if (failure !== null) {
        this.#refused(failure, kind);
        return;
      }
      // a stop asked during the flush: the start is never sent
      if (this.#stopCount !== stops) {
        this.#dispatch({ type: 'start-cancelled' });
        return;
      }
      this.#dispatch({ type: 'start-requested' });
      try {
        const config = $state.snapshot(this.#deps.config()) as Config;
        await this.#deps.commands.startProcess(config, kind, kind === 'play' && this.#deps.diagnostic());
      } catch (e) {
        this.#refused(errorText(e), kind);
      }
    } finally {
      this.#startInFlight = false;
    }
  }

  #refused(text: string, kind: Kind): void {
    const wasStopping = this.state.kind === 'stopping';
    this.#dispatch({ type: 'start-failed', text, kind });
    if (wasStopping && this.state.kind === 'ready') this.error = text;
  }

  stop = async (): Promise<void> => {
    const kind = this.state.kind;
    if (kind !== 'starting' && kind !== 'preparing' && kind !== 'playing') return;
    const before = this.state;
    const mine = ++this.#stopCount;
    this.error = null;
    this.#dispatch({ type: 'stop-requested' });
    if (this.saving) return;
    try {
      await this.#deps.commands.stopProcess();
    } catch (e) {
      if (this.#stopCount === mine && this.state.kind === 'stopping') {
        this.#dispatch({ type: 'stop-refused', before });
        this.error = errorText(e);
      }
    }
  };

  dismiss = (): void => this.#dispatch({ type: 'dismiss' });

  clearError = (): void => {
    this.error = null;
  };
}

const PREPARE_STATES: readonly PrepareState[] = ['prepared', 'not_prepared', 'new_driver', 'unknown'];

// The shader-preparation state of the current setup; a failed question reads as unknown.
export class PrepareStore {
  state = $state<PrepareState>('unknown');
  #generation = 0;
  #commands: Pick<Commands, 'prepareStatus'>;
  #config: () => Config;

  constructor(commands: Pick<Commands, 'prepareStatus'>, config: () => Config) {
    this.#commands = commands;
    this.#config = config;
  }

  refresh = async (): Promise<void> => {
    const generation = ++this.#generation;
    let next: PrepareState = 'unknown';
    try {
      const answer = await this.#commands.prepareStatus($state.snapshot(this.#config()) as Config);
      if (PREPARE_STATES.includes(answer?.state)) next = answer.state;
    } catch {
      // unknown: the next start may compile
    }
    if (generation === this.#generation) this.state = next;
  };
}
