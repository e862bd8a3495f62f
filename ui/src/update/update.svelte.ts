// The launcher's own update: the check for a newer release and the install that replaces and
// restarts the launcher, with the progress the back end reports on the way.
import type { Commands, Events } from '../backend/facade';
import type { Config, InstallProgress, UpdateInfo } from '../backend/types';
import { t } from '../i18n';
import type { Notice } from '../stores/notices.svelte';
import { releaseErrorText } from './releaseError';

export type UpdateState =
  | { kind: 'idle' }
  | { kind: 'checking' }
  | { kind: 'available'; info: UpdateInfo }
  | { kind: 'up-to-date' }
  | { kind: 'failed'; message: string }
  | { kind: 'installing'; progress: InstallProgress | null };

export interface UpdateInputs {
  commands: Pick<Commands, 'checkUpdate' | 'installUpdate'>;
  events: Pick<Events, 'onUpdateProgress'>;
  config: () => Config;
  processActive: () => boolean;
  runtimeBusy: () => boolean;
  notify: (notice: Notice) => unknown;
}

export class UpdateStore {
  state = $state.raw<UpdateState>({ kind: 'idle' });
  #in: UpdateInputs;

  constructor(inputs: UpdateInputs) {
    this.#in = inputs;
  }

  #busy(): boolean {
    return this.state.kind === 'checking' || this.state.kind === 'installing';
  }

  check = async (): Promise<void> => {
    if (this.#busy()) return;
    this.state = { kind: 'checking' };
    try {
      const info = await this.#in.commands.checkUpdate();
      this.state = info.updateAvailable ? { kind: 'available', info } : { kind: 'up-to-date' };
    } catch (e) {
      this.state = { kind: 'failed', message: releaseErrorText(e) };
    }
  };

  install = async (): Promise<void> => {
    if (this.#busy()) return;
    const refuse = (key: string) =>
      this.#in.notify({ tone: 'warn', title: t(key), key: 'update.refused' });
    if (this.#in.processActive()) return void refuse('update.error.process_running');
    if (this.#in.runtimeBusy()) return void refuse('update.error.runtime_busy');
    this.state = { kind: 'installing', progress: null };
    let unsubscribe: (() => void) | undefined;
    try {
      unsubscribe = await this.#in.events.onUpdateProgress((progress) => {
        if (this.state.kind === 'installing') this.state = { kind: 'installing', progress };
      });
      await this.#in.commands.installUpdate(this.#in.config().paths.taverinExe);
    } catch (e) {
      this.state = { kind: 'failed', message: releaseErrorText(e) };
    } finally {
      unsubscribe?.();
    }
  };
}
