// A value loaded by one command: the latest request wins, and a failed refresh keeps the old value.
export class ValueStore<T> {
  current = $state.raw<T | null>(null);
  #generation = 0;
  #load: () => Promise<T>;

  constructor(load: () => Promise<T>) {
    this.#load = load;
  }

  set = (value: T): void => {
    this.#generation++;
    this.current = value;
  };

  refresh = async (): Promise<void> => {
    const generation = ++this.#generation;
    try {
      const value = await this.#load();
      if (generation === this.#generation) this.current = value;
    } catch {
      // the previous value stays; this store reports nothing
    }
  };
}

export class FlagStore {
  current = $state(false);

  set = (value: boolean): void => {
    this.current = value;
  };
}
