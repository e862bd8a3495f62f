// A stand-in for the window shell's page interface, for development and browser tests. It
// answers commands from a script, records every call, and sends events on request.
import type { ShellOpenOptions, VelmoShell } from '../src/backend/shell';
import { defaultAnswers } from './defaults';
import { createMockBenchmark, type MockBenchmark } from './benchmark';
import { createMockRuntimes, type MockRuntimes } from './runtimes';
import { createMockSelfInstall, type MockSelfInstall } from './selfInstall';
import { createMockUpdate, type MockUpdate } from './update';

export type MockAnswer = { value: unknown; delayMs?: number } | { error: string; delayMs?: number };

export interface MockScenario {
  answers?: Record<string, MockAnswer>;
  window?: { maximized?: boolean; minimized?: boolean; focused?: boolean };
  // How long each isMaximized call in turn takes to answer, with the state at the time it was asked.
  maximizedDelaysMs?: number[];
  dialog?: string | string[] | null;
  // Event subscriptions that fail, to exercise start-up failures.
  failListen?: string[];
  // The game settings in settings.ini; load_settings and save_settings read and change them
  // unless the scenario scripts those commands.
  settingValues?: Record<string, string>;
  // The runtime packages the four runtime commands work on, unless `answers` scripts them.
  runtimes?: MockRuntimes;
  // The release the update commands find and how an install goes, unless `answers` scripts them.
  update?: MockUpdate;
  // The benchmark history and series the four benchmark commands work on, unless `answers` scripts them.
  benchmark?: MockBenchmark;
  // How choosing a folder and installing into it go, unless `answers` scripts those commands.
  selfInstall?: MockSelfInstall;
}

export interface MockCall {
  kind: 'command' | 'shell';
  name: string;
  args: unknown;
}

export interface MockControl {
  calls: MockCall[];
  emit(event: string, payload: unknown): void;
  setAnswer(name: string, answer: MockAnswer): void;
  listeners(event: string): number;
  state: { maximized: boolean; minimized: boolean; focused: boolean };
}

declare global {
  interface Window {
    __velmoMock?: MockControl;
    __velmoMockScenario?: MockScenario;
  }
}

const clone = <T>(value: T): T => (value === undefined ? value : JSON.parse(JSON.stringify(value)));

export function installMockShell(target: Window, scenario: MockScenario = {}): MockControl {
  const answers: Record<string, MockAnswer> = { ...defaultAnswers(), ...scenario.answers };
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const calls: MockCall[] = [];
  const state = { maximized: false, minimized: false, focused: true, ...scenario.window };

  const scriptedNames = new Set(Object.keys(scenario.answers ?? {}));
  let values: Record<string, string> = { ...scenario.settingValues };
  const stateful: Record<string, (args: Record<string, unknown>) => unknown> = {
    load_settings: () => values,
    save_settings: (args) => {
      const next = { ...values };
      for (const [key, value] of Object.entries((args.changes ?? {}) as Record<string, string>)) {
        if (value === 'default') delete next[key];
        else next[key] = value;
      }
      values = next;
      return values;
    },
  };

  const answer = async (name: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    const own = stateful[name];
    if (own && !scriptedNames.has(name)) return clone(own(args));
    const simulated = simulations[name];
    if (simulated && !(name in answers)) return clone(await simulated(args));
    const scripted = answers[name] ?? { value: null };
    if (scripted.delayMs) await new Promise((r) => setTimeout(r, scripted.delayMs));
    if ('error' in scripted) throw scripted.error;
    return clone(scripted.value);
  };

  const dispatch = (event: string, payload: unknown) => {
    for (const handler of [...(handlers.get(event) ?? [])]) handler(clone(payload));
  };

  const runtimes = createMockRuntimes(scenario.runtimes, (event, payload) => dispatch(event, payload));
  const benchmark = createMockBenchmark(scenario.benchmark);
  const version = (answers.bootstrap as { value?: { appVersion?: string } }).value?.appVersion ?? '2.1.4';
  const update = createMockUpdate(scenario.update, version, (event, payload) => dispatch(event, payload));
  const selfInstall = createMockSelfInstall(scenario.selfInstall, version, (event, payload) => dispatch(event, payload));
  const simulations: Record<string, (args: Record<string, unknown>) => unknown> = {
    ...runtimes.handlers,
    ...update.handlers,
    ...benchmark.handlers,
    ...selfInstall.handlers,
  };

  const shellCall = <T>(name: string, args: unknown, result: () => T): Promise<T> => {
    calls.push({ kind: 'shell', name, args });
    return Promise.resolve().then(result);
  };

  const resized = () => dispatch('shell:resized', {
    width: target.innerWidth, height: target.innerHeight, maximized: state.maximized, minimized: state.minimized, hidden: state.minimized,
  });

  const shell: VelmoShell & { __dispatch: typeof dispatch } = {
    invoke(name, args = {}) {
      calls.push({ kind: 'command', name, args: clone(args) });
      return answer(name, (args ?? {}) as Record<string, unknown>);
    },
    listen(event, handler) {
      if (scenario.failListen?.includes(event)) throw new Error(`Could not subscribe to ${event}`);
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return () => set.delete(handler);
    },
    window: {
      minimize: () => shellCall('window.minimize', {}, () => {
        state.minimized = true;
        resized();
      }),
      toggleMaximize: () => shellCall('window.toggleMaximize', {}, () => {
        state.maximized = !state.maximized;
        resized();
      }),
      close: () => shellCall('window.close', {}, () => undefined),
      startDragging: () => shellCall('window.startDragging', {}, () => undefined),
      isMaximized: () => {
        const asked = state.maximized;
        const delay = scenario.maximizedDelaysMs?.shift() ?? 0;
        return shellCall('window.isMaximized', {}, () => asked)
          .then((m) => new Promise<boolean>((r) => setTimeout(() => r(m), delay)));
      },
      isMinimized: () => shellCall('window.isMinimized', {}, () => state.minimized),
      isHidden: () => shellCall('window.isHidden', {}, () => state.minimized),
      isFocused: () => shellCall('window.isFocused', {}, () => state.focused),
    },
    dialog: {
      open: (options: ShellOpenOptions) => shellCall('dialog.open', options, () => clone(scenario.dialog ?? null)),
    },
    alert: (text) => {
      calls.push({ kind: 'shell', name: 'alert', args: { text } });
    },
    confirm: (text) => shellCall('confirm', { text }, () => true),
    __dispatch: dispatch,
  };

  const control: MockControl = {
    calls,
    emit: dispatch,
    setAnswer: (name, scripted) => {
      scriptedNames.add(name);
      answers[name] = scripted;
    },
    listeners: (event) => handlers.get(event)?.size ?? 0,
    state,
  };
  target.velmoShell = shell;
  target.__velmoMock = control;
  return control;
}
