// The console's lines: everything the core and the launcher printed since the page started,
// at most 8,000 lines, each sorted into a category once, when it arrives.
import type { Kind, LogLine } from '../backend/types';
import { clockTime } from '../i18n/format';

export type Category = 'launcher' | 'game' | 'shaders' | 'errors';
export type Filter = 'all' | 'game' | 'shaders' | 'errors';

export interface ConsoleLine {
  source: string;
  text: string;
  id: number;
  at: number;
  category: Category;
}

export type Counts = Record<Filter, number>;

export const CONSOLE_LIMIT = 8000;

const ERROR_WORDS = /\b(error|panicked|failed|exception)\b/i;
const ERROR_CODE = /\b0x[0-9a-f]{8}\b/i;
const SHADER_OUTPUT = /^(?:PROGRESS |programs\s+\d+|containers\s+\d+|DXIL\s+|replaced\s+\d+)/i;

export function categoryOf(line: LogLine, kind: Kind | null): Category {
  if (ERROR_WORDS.test(line.text) || ERROR_CODE.test(line.text)) return 'errors';
  if (kind === 'shaders' || SHADER_OUTPUT.test(line.text)) return 'shaders';
  if (line.source === 'launcher') return 'launcher';
  return 'game';
}

export type Clipboard = { writeText(text: string): Promise<void> };

// Runs `flush` once, soon: at the next frame by default, or after a short wait where no frame
// comes (a hidden window draws none); answers a function that cancels it.
export type Schedule = (flush: () => void) => () => void;

const FRAME_FALLBACK_MS = 100;

export const nextFrame: Schedule = (flush) => {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    flush();
  };
  const frame = requestAnimationFrame(once);
  const timer = setTimeout(once, FRAME_FALLBACK_MS);
  return () => {
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
};

export interface ConsoleOptions {
  now?: () => number;
  clipboard?: () => Clipboard | undefined;
  schedule?: Schedule;
}

const zeroCounts = (): Counts => ({ all: 0, game: 0, shaders: 0, errors: 0 });

export class ConsoleStore {
  lines = $state.raw<ConsoleLine[]>([]);
  filter = $state<Filter>('all');
  follow = $state(true);
  // Kept in step with every append and trim, so no count walks the whole list.
  #counts = $state.raw<Counts>(zeroCounts());
  #nextId = 1;
  #now: () => number;
  #clipboard: () => Clipboard | undefined;
  #schedule: Schedule;
  // Batches that came since the last frame, with the kind each came under.
  #pending: Array<{ batch: LogLine[]; kind: Kind | null }> = [];
  #pendingLines = 0;
  #cancel: (() => void) | null = null;

  constructor(options: ConsoleOptions = {}) {
    this.#now = options.now ?? Date.now;
    this.#clipboard = options.clipboard ?? (() => globalThis.navigator?.clipboard);
    this.#schedule = options.schedule ?? nextFrame;
  }

  // A flood of batches costs the page one append a frame, never one per batch: the list, its
  // counts and the view change once. Beyond the list's cap the oldest waiting batches go unseen.
  enqueue = (batch: LogLine[], kind: Kind | null): void => {
    if (batch.length === 0) return;
    this.#pending.push({ batch, kind });
    this.#pendingLines += batch.length;
    while (this.#pending.length > 1 && this.#pendingLines - this.#pending[0].batch.length >= CONSOLE_LIMIT) {
      const dropped = this.#pending.shift()!;
      this.#pendingLines -= dropped.batch.length;
      this.#nextId += dropped.batch.length;
    }
    this.#cancel ??= this.#schedule(this.flush);
  };

  // Appends what waits, batches of one kind together.
  flush = (): void => {
    this.#cancel?.();
    this.#cancel = null;
    const waiting = this.#pending;
    this.#pending = [];
    this.#pendingLines = 0;
    for (let i = 0; i < waiting.length;) {
      const kind = waiting[i].kind;
      let j = i;
      const lines: LogLine[] = [];
      for (; j < waiting.length && waiting[j].kind === kind; j++) {
        for (const line of waiting[j].batch) lines.push(line);
      }
      this.append(lines, kind);
      i = j;
    }
  };

  get counts(): Counts {
    return this.#counts;
  }

  readonly #visible = $derived.by(() => {
    const filter = this.filter;
    const lines = this.lines;
    return filter === 'all' ? lines : lines.filter((l) => l.category === filter);
  });

  get visible(): ConsoleLine[] {
    return this.#visible;
  }

  append = (batch: LogLine[], kind: Kind | null): void => {
    if (batch.length === 0) return;
    const at = this.#now();
    // Lines of the batch that would be trimmed at once are never made.
    const skip = Math.max(0, batch.length - CONSOLE_LIMIT);
    this.#nextId += skip;
    const counts = { ...this.#counts };
    const fresh: ConsoleLine[] = new Array(batch.length - skip);
    for (let i = skip; i < batch.length; i++) {
      const line = batch[i];
      const category = categoryOf(line, kind);
      fresh[i - skip] = { source: line.source, text: line.text, id: this.#nextId++, at, category };
      counts.all++;
      if (category !== 'launcher') counts[category]++;
    }
    const old = this.lines;
    const keep = Math.max(0, Math.min(old.length, CONSOLE_LIMIT - fresh.length));
    for (let i = 0; i < old.length - keep; i++) {
      const gone = old[i];
      counts.all--;
      if (gone.category !== 'launcher') counts[gone.category]--;
    }
    this.lines = keep === 0 ? fresh : old.slice(old.length - keep).concat(fresh);
    this.#counts = counts;
  };

  clear = (): void => {
    this.#cancel?.();
    this.#cancel = null;
    for (const { batch } of this.#pending) this.#nextId += batch.length;
    this.#pending = [];
    this.#pendingLines = 0;
    this.lines = [];
    this.#counts = zeroCounts();
  };

  copyVisible = async (): Promise<void> => {
    this.flush();
    const text = this.visible.map((l) => `${clockTime(l.at)} ${l.source} ${l.text}`).join('\n');
    const clipboard = this.#clipboard();
    if (!clipboard) throw new Error('The clipboard is not available');
    await clipboard.writeText(text);
  };
}
