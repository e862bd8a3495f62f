import { getContext, setContext } from 'svelte';
import type { PageId } from './pages';

export type Navigate = (page: PageId, settingsTab?: string) => void;

const NAVIGATE = Symbol('velmo.navigate');

export function provideNavigate(navigate: Navigate): void {
  setContext(NAVIGATE, navigate);
}

export function useNavigate(): Navigate {
  const navigate = getContext<Navigate | undefined>(NAVIGATE);
  if (!navigate) throw new Error('useNavigate() was called outside the shell: no navigation was provided');
  return navigate;
}
