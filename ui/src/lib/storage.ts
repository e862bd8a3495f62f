// Local storage that may be missing or refuse: reads yield null, writes are skipped.

export function readStored(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

// True when the value was stored.
export function writeStored(key: string, value: string): boolean {
  try {
    const storage = globalThis.localStorage;
    if (!storage) return false;
    storage.setItem(key, value);
    return true;
  } catch {
    // storage full or disabled: the value lasts until the launcher closes
    return false;
  }
}
