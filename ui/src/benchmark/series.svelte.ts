// The Benchmark page's own state of the series: the history it polls, the start call that stays
// pending for the whole series, and the stop. It lives as long as the page; the series itself
// goes on in the back end when the page is left.
import type { Commands } from '../backend/facade';
import { errorText } from '../backend/facade';
import type { BenchmarkHistory, BenchmarkRequest, Config } from '../backend/types';
import { POLL_MS } from './model';

type SeriesCommands = Pick<Commands, 'benchmarkHistory' | 'startBenchmark' | 'stopBenchmark' | 'openLink'>;

export class BenchmarkSeries {
  history = $state.raw<BenchmarkHistory>({ active: false, runs: [] });
  starting = $state(false);
  stopping = $state(false);
  error = $state('');
  #commands: SeriesCommands;

  constructor(commands: SeriesCommands) {
    this.#commands = commands;
  }

  get busy(): boolean {
    return this.starting || this.history.active;
  }

  // Answers may overlap; each replaces the history as it arrives.
  refresh = async (): Promise<void> => {
    try {
      const answer = await this.#commands.benchmarkHistory();
      this.history = { active: answer?.active === true, runs: Array.isArray(answer?.runs) ? answer.runs : [] };
      if (!this.history.active) this.stopping = false;
    } catch (e) {
      this.error = errorText(e);
    }
  };

  // Polls every 2.5 s while busy; the returned function stops the timer.
  watch(): () => void {
    const timer = setInterval(() => {
      if (this.busy) void this.refresh();
    }, POLL_MS);
    return () => clearInterval(timer);
  }

  start = async (config: Config, request: BenchmarkRequest): Promise<void> => {
    if (this.busy) return;
    this.starting = true;
    this.error = '';
    try {
      await this.#commands.startBenchmark(config, request);
    } catch (e) {
      this.error = errorText(e);
    } finally {
      this.starting = false;
    }
    await this.refresh();
  };

  stop = async (): Promise<void> => {
    this.stopping = true;
    try {
      await this.#commands.stopBenchmark();
    } catch (e) {
      this.stopping = false;
      this.error = errorText(e);
    }
  };

  openTool = async (): Promise<void> => {
    try {
      await this.#commands.openLink('nevrel');
    } catch (e) {
      this.error = errorText(e);
    }
  };
}
