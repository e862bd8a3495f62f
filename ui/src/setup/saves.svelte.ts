// The saves store: the folders on this PC that hold saves which could be imported, the saves in
// use, and the imports. A search answers only while it is the latest one.
import type { Commands } from '../backend/facade';
import { errorText } from '../backend/facade';
import type { CurrentSave, SaveSource } from '../backend/types';

export interface ImportResult {
  text: string;
  failed: boolean;
}

export interface SavesInputs {
  commands: Pick<Commands, 'findSaves' | 'currentSave' | 'importSaves'>;
  dataDir: () => string;
  gameDir: () => string;
}

export class SavesStore {
  sources = $state.raw<SaveSource[]>([]);
  current = $state.raw<CurrentSave | null>(null);
  error = $state<string | null>(null);
  busy = $state<string | null>(null);
  results = $state.raw<Record<string, ImportResult>>({});
  #extra: string | null = null;
  #generation = 0;
  #reveal = false;
  #in: SavesInputs;

  constructor(inputs: SavesInputs) {
    this.#in = inputs;
  }

  // A given folder is searched with this and every later search.
  find = async (folder?: string): Promise<void> => {
    if (folder !== undefined) this.#extra = folder;
    const generation = ++this.#generation;
    const dataDir = this.#in.dataDir();
    if (dataDir === '') {
      this.sources = [];
      this.current = null;
      this.error = null;
      return;
    }
    const gameDir = this.#in.gameDir();
    const current = this.#in.commands.currentSave(dataDir).catch(() => null);
    try {
      const sources = await this.#in.commands.findSaves(dataDir, gameDir === '' ? null : gameDir, this.#extra);
      const now = await current;
      if (generation !== this.#generation) return;
      this.sources = sources;
      this.current = now;
      this.error = null;
    } catch (e) {
      await current;
      if (generation === this.#generation) this.error = errorText(e);
    }
  };

  import = async (savesDir: string): Promise<string> => {
    this.busy = savesDir;
    let result: ImportResult;
    try {
      result = { text: await this.#in.commands.importSaves(savesDir, this.#in.dataDir()), failed: false };
    } catch (e) {
      result = { text: errorText(e), failed: true };
    }
    this.results = { ...this.results, [savesDir]: result };
    this.busy = null;
    return result.text;
  };

  requestReveal = (): void => {
    this.#reveal = true;
  };

  takeReveal = (): boolean => {
    const reveal = this.#reveal;
    this.#reveal = false;
    return reveal;
  };
}
