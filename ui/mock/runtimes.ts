// The runtime packages as the mock back end keeps them: the four commands change this list and
// an install sends `runtime-progress` as the launcher does (start, a piece, the end).
import type { RuntimePackage } from '../src/backend/types';

export interface MockRuntimes {
  // The packages the mock starts with; by default the ten rows, all missing.
  packages?: RuntimePackage[];
  // Time between two progress reports of an install, in milliseconds.
  stepMs?: number;
}

const ROWS: Array<[string, string, string, boolean]> = [
  ['agility', 'Direct3D 12 Agility SDK 1.620.2', 'D3D12', false],
  ['sdl', 'SDL3 3.4.20', '', false],
  ['dlss', 'NVIDIA DLSS 310.9.16', 'dlss', false],
  ['fsr', 'AMD FidelityFX 2.4.0', 'fsr', false],
  ['xess', 'Intel XeSS Frame Generation 3.0.2', 'xess', true],
  ['dlss-nr', 'NVIDIA DLSS 5 Neural Rendering', 'dlssnr', true],
  ['dlss-latewarp', 'NVIDIA Reflex 2 Frame Warp 310.7', 'dlss', true],
  ['dlss-nr-compat', 'DLSS 5 Neural Rendering, compatibility build (unsigned, third-party, experimental, RTX 20/30/40)', 'dlss-nr-compat', true],
  ['streamline', 'NVIDIA Streamline 2.14.16', 'streamline', false],
  ['mfg', 'Universal MFG-Unlocker 1.7.3', 'mfg', false],
];

export function defaultRuntimePackages(): RuntimePackage[] {
  return ROWS.map(([id, title, folder, onRequest]) => ({
    id, title, detail: '', folder, status: 'Missing', missing: [`${id}.dll`], mismatched: [], onRequest,
    license: id === 'xess' ? 'xess-license' : null, unavailable: null,
  }));
}

type Dispatch = (event: string, payload: unknown) => void;

export function createMockRuntimes(config: MockRuntimes = {}, dispatch: Dispatch) {
  let packages = config.packages ?? defaultRuntimePackages();
  const stepMs = config.stepMs ?? 40;
  const wait = () => new Promise((r) => setTimeout(r, stepMs));
  const verified = (p: RuntimePackage): RuntimePackage => ({ ...p, status: 'Verified', missing: [], mismatched: [] });

  async function install(id: string | null): Promise<RuntimePackage[]> {
    const chosen = id === null
      ? packages.filter((p) => p.status === 'Missing' && !p.onRequest && !p.unavailable)
      : packages.filter((p) => p.id === id);
    if (id !== null && chosen.length === 0) throw 'Unknown runtime package';
    for (const p of chosen) {
      if (p.status === 'Verified') continue;
      if (p.unavailable) throw p.unavailable;
      const total = 3_000_000;
      for (const bytes of [0, total / 3, total]) {
        dispatch('runtime-progress', { id: p.id, message: 'Downloading official archive', bytes, total });
        await wait();
      }
      dispatch('runtime-progress', { id: p.id, message: 'Verifying archive files', bytes: 0, total: null });
      packages = packages.map((q) => (q.id === p.id ? verified(q) : q));
    }
    return packages;
  }

  const handlers: Record<string, (args: Record<string, unknown>) => Promise<unknown>> = {
    runtime_status: async () => packages,
    install_runtimes: (args) => install((args.id as string | null) ?? null),
    import_runtime: async (args) => {
      const files = (args.files as string[]) ?? [];
      if (files.length === 0) throw 'Choose at least one runtime file';
      for (const f of files) {
        dispatch('runtime-progress', { id: args.id, message: `Verifying ${f.split(/[\\/]/).pop()}`, bytes: 0, total: null });
      }
      packages = packages.map((p) => (p.id === args.id ? verified(p) : p));
      return packages;
    },
    remove_runtime: async (args) => {
      const p = packages.find((q) => q.id === args.id);
      if (!p) throw 'Unknown runtime package';
      if (!p.onRequest) throw `${p.title} is not removed from the launcher`;
      packages = packages.map((q) => (q.id === args.id ? { ...q, status: 'Missing' } : q));
      return packages;
    },
  };
  return { handlers };
}
