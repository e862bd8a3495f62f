import type { Component } from 'svelte';
import ConsolePage from '../console/ConsolePage.svelte';
import SettingsPage from '../settings/page/SettingsPage.svelte';
import SetupPage from '../setup/SetupPage.svelte';
import PlayPage from '../play/PlayPage.svelte';
import ModsPage from '../mods/ModsPage.svelte';
import BenchmarkPage from '../benchmark/BenchmarkPage.svelte';

export const PAGES = [
  { id: 'play', label: 'nav.play' },
  { id: 'benchmark', label: 'nav.benchmark' },
  { id: 'setup', label: 'nav.setup' },
  { id: 'settings', label: 'nav.settings' },
  { id: 'mods', label: 'nav.mods' },
  { id: 'console', label: 'nav.console' },
] as const;

export type PageId = (typeof PAGES)[number]['id'];

export interface PageProps {
  tab?: string;
}

export const PAGE_COMPONENTS: Record<PageId, Component<PageProps>> = {
  play: PlayPage,
  benchmark: BenchmarkPage,
  setup: SetupPage,
  settings: SettingsPage,
  mods: ModsPage,
  console: ConsolePage,
};
