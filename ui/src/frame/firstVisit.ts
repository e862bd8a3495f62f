export const SETUP_SEEN_KEY = 'velmo.setupSeen';

// True exactly once per browser profile: the first time PC Setup should open by itself.
export function takeFirstVisit(): boolean {
  try {
    if (globalThis.localStorage.getItem(SETUP_SEEN_KEY) === '1') return false;
    globalThis.localStorage.setItem(SETUP_SEEN_KEY, '1');
    return true;
  } catch {
    return false;
  }
}
