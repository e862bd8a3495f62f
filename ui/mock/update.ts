// The launcher's own update as the mock back end plays it: the check answers from the scenario,
// and an install sends `update-progress` through every stage as the launcher does.
import type { UpdateInfo } from '../src/backend/types';

export interface MockUpdate {
  // The newest release; the same as the running version (the default) means up to date.
  latest?: string;
  // The archive's size in bytes, or null when the release lists none.
  assetSize?: number | null;
  // Whether the download announces its length.
  announced?: boolean;
  // Time between two progress reports, in milliseconds.
  stepMs?: number;
  // The install fails with this text after the download.
  failWith?: string;
}

type Dispatch = (event: string, payload: unknown) => void;

export function createMockUpdate(config: MockUpdate = {}, current: string, dispatch: Dispatch) {
  const latest = config.latest ?? current;
  const size = config.assetSize === undefined ? 48_234_496 : config.assetSize;
  const stepMs = config.stepMs ?? 300;
  const wait = () => new Promise((r) => setTimeout(r, stepMs));
  const info = (): UpdateInfo => ({
    currentVersion: current,
    latestVersion: latest,
    updateAvailable: latest !== current,
    releaseName: `v${latest}`,
    releaseUrl: `https://github.com/velmo/launcher/releases/tag/v${latest}`,
    notes: '',
    assetUrl: `https://github.com/velmo/launcher/releases/download/v${latest}/velmo-win64.zip`,
    assetSize: size,
    checksumsUrl: `https://github.com/velmo/launcher/releases/download/v${latest}/SHA256SUMS.txt`,
  });
  const report = (stage: string, message: string, bytes = 0, total: number | null = null) =>
    dispatch('update-progress', { stage, message, bytes, total });

  async function install(): Promise<null> {
    if (latest === current) throw `Velmo v${current} is already up to date`;
    const total = size ?? 30_000_000;
    report('checking', 'Fetching checksums for v' + latest + ' from GitHub…');
    await wait();
    for (const part of [0, 0.25, 0.5, 0.75, 1]) {
      report('downloading', `Downloading Velmo v${latest} from GitHub…`, Math.round(total * part),
        config.announced === false ? null : total);
      await wait();
    }
    if (config.failWith) throw config.failWith;
    report('verifying', 'Verifying SHA-256 checksum…');
    await wait();
    report('installing', `Installing Velmo v${latest}…`);
    await wait();
    report('restarting', `Updated to v${latest} — restarting Velmo…`);
    return null;
  }

  const handlers: Record<string, (args: Record<string, unknown>) => Promise<unknown>> = {
    check_update: async () => info(),
    install_update: install,
  };
  return { handlers };
}
