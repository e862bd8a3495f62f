import { realTimer, type Cancel, type SetTimer } from './timers';

export type Tone = 'info' | 'warn' | 'error';

export interface NoticeAction {
  label: string;
  onclick: () => void;
}

export interface Notice {
  tone: Tone;
  title: string;
  body?: string;
  key?: string;
  actions?: NoticeAction[];
  ondismiss?: () => void;
}

export interface NoticeItem extends Notice {
  id: string;
}

export const NOTICE_LIMIT = 4;
export const NOTICE_CLOSE_MS = 6000;

// A caught error's class name ("BackendError: ", "TypeError: ") is the code's word, not the
// player's: it is taken off the start of a notice's lines.
const ERROR_NAME = /^(?:[A-Z][A-Za-z]*Error|Error): /gm;

function withoutErrorNames(notice: Notice): Notice {
  const clean = (text: string) => text.replace(ERROR_NAME, '');
  return { ...notice, title: clean(notice.title), ...(notice.body !== undefined && { body: clean(notice.body) }) };
}

export function sameNotice(a: Notice, b: Notice): boolean {
  if (a.key !== undefined || b.key !== undefined) return a.key === b.key;
  return a.tone === b.tone && a.title === b.title && a.body === b.body;
}

interface AutoClose {
  cancel: Cancel | null;
  holds: Set<string>;
}

export class NoticesStore {
  items = $state.raw<NoticeItem[]>([]);
  #counter = 0;
  #auto = new Map<string, AutoClose>();
  #setTimer: SetTimer;

  constructor(setTimer: SetTimer = realTimer) {
    this.#setTimer = setTimer;
  }

  push = (raw: Notice): string => {
    const notice = withoutErrorNames(raw);
    const id = `notice-${++this.#counter}`;
    const item: NoticeItem = { ...notice, id };
    let list = this.items.filter((old) => {
      if (!sameNotice(old, notice)) return true;
      this.#forget(old.id);
      return false;
    });
    list = [...list, item];
    const evicted: NoticeItem[] = [];
    while (list.length > NOTICE_LIMIT) {
      const older = list.slice(0, -1);
      const victim = older.find((n) => n.tone === 'info') ?? older[0];
      list = list.filter((n) => n !== victim);
      evicted.push(victim);
    }
    this.items = list;
    if (notice.tone === 'info' && !notice.actions?.length) {
      const record: AutoClose = { cancel: null, holds: new Set() };
      this.#auto.set(id, record);
      this.#arm(id, record);
    }
    for (const gone of evicted) {
      this.#forget(gone.id);
      gone.ondismiss?.();
    }
    return id;
  };

  dismiss = (id: string): void => {
    const item = this.items.find((n) => n.id === id);
    this.#forget(id);
    if (!item) return;
    this.items = this.items.filter((n) => n.id !== id);
    item.ondismiss?.();
  };

  hold = (id: string, reason: string): void => {
    const record = this.#auto.get(id);
    if (!record || record.holds.has(reason)) return;
    record.holds.add(reason);
    record.cancel?.();
    record.cancel = null;
  };

  release = (id: string, reason: string): void => {
    const record = this.#auto.get(id);
    if (!record || !record.holds.delete(reason)) return;
    if (record.holds.size === 0) this.#arm(id, record);
  };

  destroy = (): void => {
    for (const record of this.#auto.values()) record.cancel?.();
    this.#auto.clear();
  };

  #arm(id: string, record: AutoClose) {
    record.cancel?.();
    record.cancel = this.#setTimer(() => {
      record.cancel = null;
      this.dismiss(id);
    }, NOTICE_CLOSE_MS);
  }

  #forget(id: string) {
    const record = this.#auto.get(id);
    if (!record) return;
    record.cancel?.();
    this.#auto.delete(id);
  }
}
