// The saves offer: once, to a player whose data folder holds no saves yet while saves lie
// elsewhere on this PC.
import type { Commands } from '../backend/facade';
import { t } from '../i18n';
import type { NoticesStore } from '../stores/notices.svelte';
import type { SettingsStore } from '../stores/settings.svelte';
import type { SavesStore } from './saves.svelte';

export interface SavesOfferContext {
  commands: Pick<Commands, 'currentSave'>;
  saves: Pick<SavesStore, 'find' | 'sources' | 'requestReveal'>;
  settings: Pick<SettingsStore, 'config' | 'markSavesOffered'>;
  notices: Pick<NoticesStore, 'push' | 'dismiss'>;
  open: () => void;
}

// True when the offer was shown.
export async function offerSaves(ctx: SavesOfferContext): Promise<boolean> {
  const offered = () => ctx.settings.config.savesOffered === true;
  const dataDir = ctx.settings.config.paths.dataDir;
  if (offered() || dataDir === '') return false;
  try {
    if ((await ctx.commands.currentSave(dataDir)).slots > 0) return false;
  } catch {
    return false;
  }
  await ctx.saves.find();
  if (ctx.saves.sources.length === 0 || offered()) return false;
  const id = ctx.notices.push({
    tone: 'info',
    key: 'saves-offer',
    title: t('saves.offer.title'),
    actions: [
      {
        label: t('saves.offer.open'),
        onclick: () => {
          ctx.settings.markSavesOffered();
          ctx.saves.requestReveal();
          ctx.open();
          ctx.notices.dismiss(id);
        },
      },
    ],
    ondismiss: () => ctx.settings.markSavesOffered(),
  });
  return true;
}
