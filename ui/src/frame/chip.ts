// The status chip's words and tone for the current screen.
import { formatMinSec, t } from '../i18n';
import type { RunState, Screen } from '../stores/contracts';

export type ChipTone = 'ok' | 'idle' | 'busy' | 'warn';

export interface Chip {
  text: string;
  tone: ChipTone;
  // What screen readers are told: fixed words while a clock or a percentage changes.
  live: string;
}

export function compilePercent(run: RunState): number | null {
  if (run.kind !== 'preparing' || run.done === null || run.total === null || run.total <= 0) return null;
  return Math.round(Math.min(1, Math.max(0, run.done / run.total)) * 100);
}

export function chipFor(screen: Screen, run: RunState, secs: number | null): Chip {
  const chip = (text: string, tone: ChipTone, live = text): Chip => ({ text, tone, live });
  const pct = compilePercent(run);
  switch (screen) {
    case 'ready':
    case 'update-ready':
      return chip(t('chip.ready'), 'ok');
    case 'first-start':
    case 'new-driver':
      return chip(t('chip.not_ready'), 'idle');
    case 'may-compile':
      return chip(t('chip.may_compile'), 'idle');
    case 'compiling-shaders':
      return chip(pct === null ? t('chip.compiling_unknown') : t('chip.compiling', { pct }), 'busy',
        t('chip.compiling_unknown'));
    case 'compiling-pipelines':
      return chip(pct === null ? t('chip.compiling_pipelines_unknown') : t('chip.compiling_pipelines', { pct }), 'busy',
        t('chip.compiling_pipelines_unknown'));
    case 'starting':
      return chip(t('chip.starting'), 'busy');
    case 'stopping':
      return chip(t('chip.stopping'), 'busy');
    case 'playing':
      return chip(secs === null ? t('chip.playing_no_time') : t('chip.playing', { time: formatMinSec(secs) }), 'ok',
        t('play.headline.playing'));
    case 'failed':
      return run.kind === 'failed' && run.refused
        ? chip(t('chip.not_started'), 'idle')
        : chip(t('chip.last_failed'), 'warn');
    case 'first-run':
      return chip(t('chip.setup_needed'), 'idle');
  }
}
