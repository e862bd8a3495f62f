// The pieces the frame shows that arrive with the prompts and the update control. An empty slot
// shows nothing, and without an intro overlay the frame starts without an intro.
import type { Component } from 'svelte';
import type { Stores } from '../stores/container.svelte';
import { offerSaves } from '../setup/offerSaves';
import IntroOverlay from '../prompts/IntroOverlay.svelte';
import SelfInstallPrompt from '../prompts/SelfInstallPrompt.svelte';
import ShortcutsPrompt from '../prompts/ShortcutsPrompt.svelte';
import UpdatePill from '../update/UpdatePill.svelte';

export interface IntroProps {
  onuiin: () => void;
  onend: () => void;
}

export interface SavesOfferInputs {
  stores: Stores;
  open: () => void;
}

export const frameSlots: {
  intro: Component<IntroProps> | null;
  updatePill: Component | null;
  selfInstallPrompt: Component | null;
  shortcutsPrompt: Component | null;
  offerSaves: ((inputs: SavesOfferInputs) => void) | null;
} = {
  intro: IntroOverlay,
  updatePill: UpdatePill,
  selfInstallPrompt: SelfInstallPrompt,
  shortcutsPrompt: ShortcutsPrompt,
  offerSaves: ({ stores, open }) =>
    void offerSaves({ commands: stores.commands, saves: stores.saves, settings: stores.settings, notices: stores.notices, open }),
};
