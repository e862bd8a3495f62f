// The mock's benchmark: a history of run folders and a series that adds a run every `runMs`
// while `benchmark_history` says it is active, as the launcher does, until its last run or a stop.
import type { BenchmarkHistory, BenchmarkRequest, HistoryRun } from '../src/backend/types';

export interface MockBenchmark {
  // The run folders the history starts with; none by default.
  runs?: HistoryRun[];
  // How long each run of a series takes, in milliseconds.
  runMs?: number;
  // How long the tool takes to end after a stop, in milliseconds.
  stopMs?: number;
}

const ADAPTER = 'NVIDIA GeForce RTX 4070 (vendor 0x10de, device 0x2786)';

export function mockRun(over: Partial<HistoryRun> = {}): HistoryRun {
  return {
    id: 'run-000001', batch: '.tmpaaaaaa', variant: 0, repeat: 1, warmup: false, warmed: false,
    started: 1_767_225_600, duration: 212, track: 'nevrel-reference', note: '', status: 'complete', message: null,
    settings: {
      profile: 'series-x', resolution: '2560x1440', upscaler: 'dlss', upscaler_mode: 'quality',
      texture_detail: 'default', frame_rate: 'unlimited',
    },
    velmo: '2.1.4', nevrel: '0.7.2', adapter: ADAPTER, trackHash: 'a1b2c3',
    summary: { fps_mean: 92.4, frametime_p95_ms: 14.2, frametime_p99_ms: 18.9 },
    passes: [{ name: 'causeway', summary: { fps_mean: 95.1, frametime_p95_ms: 13.8, frametime_p99_ms: 17.2 } }],
    ...over,
  };
}

// A short history: a series of a baseline and one variant, and an older failed run.
export function sampleRuns(): HistoryRun[] {
  return [
    mockRun({ id: 'run-b2', batch: '.tmpseries', variant: 1, started: 1_767_229_200, summary: { fps_mean: 118.6, frametime_p95_ms: 10.1, frametime_p99_ms: 12.7 }, settings: { ...mockRun().settings, upscaler_mode: 'performance' } }),
    mockRun({ id: 'run-b1', batch: '.tmpseries', variant: 0, started: 1_767_228_900 }),
    mockRun({ id: 'run-a1', batch: '.tmpolder', started: 1_767_142_500, status: 'failed', summary: null, trackHash: null, passes: [], message: 'Nevrel produced no report. See the run\'s runner-errors.log.' }),
  ];
}

export function createMockBenchmark(config: MockBenchmark = {}) {
  let runs = [...(config.runs ?? [])];
  const runMs = config.runMs ?? 400;
  const stopMs = config.stopMs ?? 600;
  let active = false;
  let stop: (() => void) | null = null;
  let serial = 0;

  const newest = (run: HistoryRun) => {
    runs = [run, ...runs.filter((r) => r.id !== run.id)];
  };

  async function start(args: Record<string, unknown>): Promise<null> {
    if (active) throw 'Another operation is in progress';
    const request = args.request as BenchmarkRequest;
    const batch = `.tmpm${String(++serial).padStart(5, '0')}`;
    active = true;
    let stopped = false;
    const stopRequested = new Promise<void>((resolve) => {
      stop = () => {
        stopped = true;
        setTimeout(resolve, stopMs);
      };
    });
    try {
      for (let variant = 0; variant <= request.variants.length && !stopped; variant++) {
        for (let repeat = request.warmup ? 0 : 1; repeat <= request.repeats && !stopped; repeat++) {
          const run = mockRun({
            id: `run-m${serial}${variant}${repeat}`, batch, variant, repeat, warmup: repeat === 0,
            started: Math.floor(Date.now() / 1000), duration: null, status: 'running', summary: null, passes: [],
            adapter: null, track: request.track, trackHash: null,
          });
          newest(run);
          await Promise.race([new Promise((r) => setTimeout(r, runMs)), stopRequested]);
          newest(stopped
            ? { ...run, status: 'cancelled', duration: 1 }
            : { ...mockRun(), ...run, status: 'complete', duration: 1, adapter: ADAPTER, trackHash: 'a1b2c3',
                summary: { fps_mean: 90 + 10 * variant + repeat, frametime_p95_ms: 14, frametime_p99_ms: 19 } });
        }
      }
    } finally {
      active = false;
      stop = null;
    }
    return null;
  }

  return {
    handlers: {
      benchmark_history: (): BenchmarkHistory => ({ active, runs }),
      start_benchmark: start,
      stop_benchmark: () => {
        stop?.();
        return null;
      },
      save_benchmark_report: () => true,
    } as Record<string, (args: Record<string, unknown>) => unknown>,
  };
}
