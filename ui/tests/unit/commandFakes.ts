// A command facade whose answers the test gives one by one: each call waits until the test
// answers or refuses it, so overlapping answers can arrive in any order.
import type { Commands } from '../../src/backend/facade';
import { BackendError } from '../../src/backend/facade';

export interface PendingCall {
  method: keyof Commands;
  args: unknown[];
  answer(value?: unknown): Promise<void>;
  refuse(text: string): Promise<void>;
}

const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export class HeldCommands {
  calls: PendingCall[] = [];
  // methods answered at once with this value instead of being held
  auto = new Map<keyof Commands, (...args: unknown[]) => unknown>();

  readonly commands: Commands = new Proxy({} as Commands, {
    get: (_target, method: string) => (...args: unknown[]) => {
      const auto = this.auto.get(method as keyof Commands);
      if (auto) {
        this.calls.push({ method: method as keyof Commands, args, answer: settle, refuse: settle });
        try {
          return Promise.resolve(auto(...args));
        } catch (e) {
          return Promise.reject(e);
        }
      }
      return new Promise((resolve, reject) => {
        this.calls.push({
          method: method as keyof Commands,
          args,
          answer: (value = null) => {
            resolve(value);
            return settle();
          },
          refuse: (text) => {
            reject(new BackendError(method, text));
            return settle();
          },
        });
      });
    },
  });

  of(method: keyof Commands): PendingCall[] {
    return this.calls.filter((c) => c.method === method);
  }

  last(method: keyof Commands): PendingCall {
    const list = this.of(method);
    if (!list.length) throw new Error(`${method} was never called`);
    return list[list.length - 1];
  }
}

export { settle };
