// The release host's failures as the player reads them: the back end marks an unreachable or
// refusing host with a bracketed code, and the page says it in its own words.
import { errorText } from '../backend/facade';
import { t, tBackend } from '../i18n';

const CODE_TEXTS: Record<string, string> = {
  'github-unreachable': 'update.error.github_unreachable',
  'github-rate-limited': 'update.error.github_rate_limited',
};

export function releaseErrorText(caught: unknown): string {
  const text = errorText(caught);
  const code = /^\[([a-z-]+)\] /.exec(text)?.[1];
  const key = code === undefined ? undefined : CODE_TEXTS[code];
  return key ? t(key) : tBackend(text);
}
