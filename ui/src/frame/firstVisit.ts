import { readStored, writeStored } from '../lib/storage';

export const SETUP_SEEN_KEY = 'velmo.setupSeen';

// True exactly once per browser profile: the first time PC Setup should open by itself. A
// storage that cannot keep the mark never takes it, so the page does not open on every start.
export function takeFirstVisit(): boolean {
  return readStored(SETUP_SEEN_KEY) !== '1' && writeStored(SETUP_SEEN_KEY, '1');
}
