// What the root undoes when it is removed. A step still pending at that moment registers its
// teardown late: it runs at once, so no subscription or watcher outlives the root.
export interface Teardowns {
  add(fn: () => void): void;
  runAll(): void;
  readonly removed: boolean;
}

export function createTeardowns(): Teardowns {
  let removed = false;
  const pending: Array<() => void> = [];
  return {
    add(fn) {
      if (removed) fn();
      else pending.push(fn);
    },
    runAll() {
      removed = true;
      for (const fn of pending.splice(0)) fn();
    },
    get removed() {
      return removed;
    },
  };
}
