// Installing the launcher into a folder of its own: the folder proposed, the drive and free space
// there, the install with its progress, and the notice once the installed copy has started.
import type { Commands, Dialogs, Events } from '../backend/facade';
import { errorText } from '../backend/facade';
import type { DriveInfo, InstallProgress, SelfInstallStatus } from '../backend/types';
import { t, tBackend } from '../i18n';
import type { Notice } from '../stores/notices.svelte';
import { releaseErrorText } from '../update/releaseError';

export type FallbackNote = NonNullable<InstallProgress['fallback']>;

export interface SelfInstallInputs {
  commands: Pick<Commands, 'selfInstallTarget' | 'selfInstall' | 'finishSelfInstall'>;
  dialogs: Pick<Dialogs, 'pickFolder'>;
  events: Pick<Events, 'onSelfInstallProgress'>;
  notify: (notice: Notice) => unknown;
  // The start-up steps left out while the prompt shows: the update check and the runtimes.
  resume: () => void;
  status: SelfInstallStatus | null | undefined;
}

const INSTALLED: SelfInstallStatus = {
  state: 'installed', mode: null, defaultDir: '', currentDir: '', drives: [], lowSpaceBytes: 0, inPlace: false, exeName: '',
};

export function driveOf(drives: readonly DriveInfo[], folder: string): DriveInfo | null {
  const lower = folder.toLowerCase();
  return drives.find((d) => lower.startsWith(d.root.toLowerCase())) ?? null;
}

export class SelfInstallStore {
  readonly status: SelfInstallStatus;
  target = $state('');
  freeBytes = $state<number | null>(null);
  installing = $state(false);
  dismissed = $state(false);
  error = $state<string | null>(null);
  progress = $state.raw<InstallProgress | null>(null);
  fallback = $state.raw<FallbackNote | null>(null);
  #in: SelfInstallInputs;

  constructor(inputs: SelfInstallInputs) {
    this.#in = inputs;
    this.status = inputs.status ?? INSTALLED;
    this.target = this.status.inPlace ? this.status.currentDir : this.status.defaultDir;
    this.freeBytes = driveOf(this.drives, this.target)?.freeBytes ?? null;
  }

  get drives(): DriveInfo[] {
    return this.status.drives ?? [];
  }

  get drive(): DriveInfo | null {
    return driveOf(this.drives, this.target);
  }

  get lowSpace(): boolean {
    return this.freeBytes !== null && this.freeBytes < (this.status.lowSpaceBytes ?? 0);
  }

  get shown(): boolean {
    return !this.dismissed && (this.status.state === 'offer' || this.status.state === 'extractZip');
  }

  get canLater(): boolean {
    return this.status.state === 'offer' && this.status.mode === 'copy';
  }

  later = (): void => {
    if (!this.canLater || this.installing || this.dismissed) return;
    this.dismissed = true;
    this.#in.resume();
  };

  choose = async (): Promise<void> => {
    if (this.installing) return;
    let picked: string | null;
    try {
      picked = await this.#in.dialogs.pickFolder(this.target || undefined, t('selfinstall.pick'));
    } catch (e) {
      this.error = tBackend(errorText(e));
      return;
    }
    if (picked) await this.place(picked);
  };

  chooseDrive = async (root: string): Promise<void> => {
    if (this.installing) return;
    await this.place(root);
  };

  place = async (folder: string): Promise<void> => {
    try {
      const answer = await this.#in.commands.selfInstallTarget(folder);
      // A folder chosen before the install began must not move the install that now runs.
      if (this.installing) return;
      this.target = answer.dir;
      this.freeBytes = answer.freeBytes;
      this.error = null;
    } catch (e) {
      if (!this.installing) this.error = tBackend(errorText(e));
    }
  };

  install = async (): Promise<void> => {
    if (this.installing || this.status.state !== 'offer') return;
    this.installing = true;
    this.error = null;
    this.progress = null;
    this.fallback = null;
    let unsubscribe: (() => void) | undefined;
    try {
      unsubscribe = await this.#in.events.onSelfInstallProgress((p) => {
        if (p.fallback) this.fallback = p.fallback;
        else this.progress = p;
      });
      await this.#in.commands.selfInstall(this.target);
    } catch (e) {
      this.error = releaseErrorText(e);
      this.installing = false;
      this.progress = null;
      this.fallback = null;
    } finally {
      unsubscribe?.();
    }
  };

  finish = async (): Promise<void> => {
    try {
      const done = await this.#in.commands.finishSelfInstall();
      if (!done) return;
      if (done.leftover === null) {
        this.#in.notify({ tone: 'info', title: t('selfinstall.done', { dir: done.installedDir }), key: 'selfinstall' });
      } else {
        this.#in.notify({
          tone: 'warn', title: t('selfinstall.leftover.title'),
          body: t('selfinstall.leftover.body', { path: done.leftover }), key: 'selfinstall',
        });
      }
    } catch {
      // The old copy stays where it is; nothing the player must act on now.
    }
  };
}
