// The runtimes store as the Settings sections read it; without one there is nothing to show.
import { onMount } from 'svelte';
import type { Stores } from '../../stores/container.svelte';
import { tBackend } from '../../i18n';
import { cannotFetch, type PackageRecord } from '../hardware';

export interface SectionPackage extends PackageRecord {
  license?: string | null;
}

// The package's name for "Not available in this build: …" when this build cannot fetch it.
export const unavailableName = (pkg: SectionPackage | undefined): string | null =>
  pkg && cannotFetch(pkg) ? tBackend(pkg.title ?? pkg.id) : null;

export function runtimePackage(stores: Stores, id: string): SectionPackage | undefined {
  return (stores.runtimes?.packages as SectionPackage[] | undefined)?.find((p) => p.id === id);
}

export const runtimesChecked = (stores: Stores): boolean => stores.runtimes?.checked === true;

// Downloads and removals wait while one runs and need the core's folder.
export const runtimeActionsDisabled = (stores: Stores): boolean =>
  (stores.runtimes?.busy ?? false) || stores.settings.config.paths.taverinExe.trim() === '';

export function refreshRuntimesOnMount(stores: Stores): void {
  onMount(() => {
    if (stores.runtimes && !stores.runtimes.checked) void stores.runtimes.refresh().catch(() => {});
  });
}
