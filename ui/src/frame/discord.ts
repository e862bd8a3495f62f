// The Discord link of the title bar and of PC Setup's help panel.
import { errorText } from '../backend/facade';
import { t, tBackend } from '../i18n';
import type { Stores } from '../stores/container.svelte';

export async function openDiscord(stores: Pick<Stores, 'commands' | 'notices'>): Promise<void> {
  try {
    await stores.commands.openLink('discord');
  } catch (e) {
    stores.notices.push({ tone: 'error', title: t('setup.help.discord_failed'), body: tBackend(errorText(e)) });
  }
}
