// Test stand-ins: a clock whose timers fire only when told, a local storage in memory, and a
// window shell that records what it is asked.
import type { VelmoShell } from '../../src/backend/shell';

export class FakeClock {
  now = 1_000_000;
  #timers: Array<{ at: number; fn: () => void; live: boolean }> = [];

  setTimer = (fn: () => void, ms: number) => {
    const timer = { at: this.now + ms, fn, live: true };
    this.#timers.push(timer);
    return () => {
      timer.live = false;
    };
  };

  get pending(): number {
    return this.#timers.filter((t) => t.live).length;
  }

  advance(ms: number) {
    const end = this.now + ms;
    for (;;) {
      const next = this.#timers.filter((t) => t.live && t.at <= end).sort((a, b) => a.at - b.at)[0];
      if (!next) break;
      this.now = next.at;
      next.live = false;
      next.fn();
    }
    this.now = end;
  }
}

export function memoryStorage(initial: Record<string, string> = {}): Storage {
  const data = new Map(Object.entries(initial));
  return {
    get length() { return data.size; },
    clear: () => data.clear(),
    getItem: (k) => data.get(k) ?? null,
    key: (i) => [...data.keys()][i] ?? null,
    removeItem: (k) => void data.delete(k),
    setItem: (k, v) => void data.set(k, String(v)),
  };
}

export function installStorage(initial: Record<string, string> = {}): Storage {
  const storage = memoryStorage(initial);
  Object.defineProperty(globalThis, 'localStorage', { value: storage, configurable: true, writable: true });
  return storage;
}

export function setBrowserLanguages(languages: string[]) {
  Object.defineProperty(globalThis, 'navigator', {
    value: { languages, language: languages[0] ?? '' },
    configurable: true,
    writable: true,
  });
}

export interface RecordingShell extends VelmoShell {
  invoked: Array<{ name: string; args: unknown }>;
  answers: Record<string, unknown>;
  rejections: Record<string, unknown>;
  handlers: Map<string, Array<(p: unknown) => void>>;
  fire(event: string, payload: unknown): void;
  failListen: Set<string>;
}

export function recordingShell(): RecordingShell {
  const handlers = new Map<string, Array<(p: unknown) => void>>();
  const shell: RecordingShell = {
    invoked: [],
    answers: {},
    rejections: {},
    handlers,
    failListen: new Set(),
    async invoke(name, args) {
      shell.invoked.push({ name, args });
      if (name in shell.rejections) throw shell.rejections[name];
      return shell.answers[name] ?? null;
    },
    listen(event, handler) {
      if (shell.failListen.has(event)) throw new Error(`no ${event}`);
      const list = handlers.get(event) ?? [];
      list.push(handler);
      handlers.set(event, list);
      return () => {
        const at = list.indexOf(handler);
        if (at >= 0) list.splice(at, 1);
      };
    },
    fire(event, payload) {
      for (const h of [...(handlers.get(event) ?? [])]) h(payload);
    },
    window: {
      minimize: async () => {}, toggleMaximize: async () => {}, close: async () => {}, startDragging: async () => {},
      isMaximized: async () => false, isMinimized: async () => false, isHidden: async () => false, isFocused: async () => true,
    },
    dialog: { open: async () => null },
    alert: () => {},
    confirm: async () => true,
  };
  return shell;
}

export const flushPromises = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
