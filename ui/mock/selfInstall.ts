// Installing the launcher into a folder as the mock back end plays it: folders are resolved as
// the launcher does (a last folder named Velmo), an install sends `selfinstall-progress` file by
// file, and shortcuts answer the two paths they would write.
export interface MockSelfInstall {
  // Free bytes reported for every folder the player chooses; null: unknown.
  freeBytes?: number | null;
  // Time between two progress reports, in milliseconds.
  stepMs?: number;
  // A download-mode install that did not find its own version installs this one instead.
  fallbackTo?: string;
  // The install fails with this text halfway.
  failWith?: string;
}

type Dispatch = (event: string, payload: unknown) => void;

const FILES: Array<[string, number]> = [
  ['velmo-launcher.exe', 24_000_000], ['taverin.exe', 61_000_000], ['scripts/menu.lua', 40_000], ['licenses/LICENSE.txt', 12_000],
];

export function createMockSelfInstall(config: MockSelfInstall = {}, version: string, dispatch: Dispatch) {
  const stepMs = config.stepMs ?? 250;
  const wait = () => new Promise((r) => setTimeout(r, stepMs));
  const report = (stage: string, message: string, bytes = 0, total: number | null = null, extra: object = {}) =>
    dispatch('selfinstall-progress', { stage, message, bytes, total, ...extra });
  const resolve = (dir: string) => {
    const trimmed = dir.replace(/[\\/]+$/, '');
    const sep = dir.includes('\\') ? '\\' : '/';
    return /(^|[\\/])velmo$/i.test(trimmed) ? trimmed : `${trimmed}${sep}Velmo`;
  };

  async function install(dir: string): Promise<null> {
    if (!dir.startsWith('/') && !/^[A-Za-z]:\\/.test(dir)) throw `${dir} is not a full path: choose a folder`;
    report('checking', `Checking ${resolve(dir)}`);
    await wait();
    if (config.fallbackTo) {
      report('fallback', `Version ${version} not found: installing the latest version, ${config.fallbackTo}`, 0, null,
        { fallback: { wanted: version, latest: config.fallbackTo } });
      await wait();
    }
    const total = FILES.reduce((sum, [, size]) => sum + size, 0);
    let done = 0;
    for (const [index, [file, size]] of FILES.entries()) {
      if (config.failWith && index === 2) throw config.failWith;
      done += size;
      report('installing', `Installing Velmo… ${file}`, done, total);
      await wait();
    }
    report('restarting', 'Starting the installed Velmo…');
    return null;
  }

  const handlers: Record<string, (args: Record<string, unknown>) => Promise<unknown>> = {
    self_install_target: async (args) => ({ dir: resolve(String(args.dir ?? '')), freeBytes: config.freeBytes ?? null }),
    self_install: (args) => install(String(args.dir ?? '')),
    create_shortcuts: async () => ({
      links: ['/home/player/Desktop/Velmo.desktop', '/home/player/.local/share/applications/Velmo.desktop'],
      missingDesktop: null,
    }),
  };
  return { handlers };
}
