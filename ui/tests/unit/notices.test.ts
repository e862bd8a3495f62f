import { describe, expect, test, vi } from 'vitest';
import { NoticesStore, type Notice, type Tone } from '../../src/stores/notices.svelte';
import { FakeClock } from './fakes';

function store() {
  const clock = new FakeClock();
  return { clock, notices: new NoticesStore(clock.setTimer) };
}

describe('the notice column keeps at most four notices', () => {
  test.each([
    { tones: ['error', 'error', 'info', 'error', 'error'], evicted: 2 },
    { tones: ['error', 'error', 'error', 'error', 'error'], evicted: 0 },
    { tones: ['warn', 'info', 'info', 'error', 'error'], evicted: 1 },
    // the newest is never the one evicted, even when it is the only info notice
    { tones: ['error', 'error', 'error', 'error', 'info'], evicted: 0 },
  ] as Array<{ tones: Tone[]; evicted: number }>)('$tones evicts notice $evicted', ({ tones, evicted }) => {
    const { notices } = store();
    const dismissed: number[] = [];
    tones.forEach((tone, i) => notices.push({ tone, title: `n${i}`, ondismiss: () => dismissed.push(i) }));
    expect(notices.items.map((n) => n.title)).toEqual(tones.map((_, i) => `n${i}`).filter((_, i) => i !== evicted));
    expect(dismissed).toEqual([evicted]);
  });

  test('ids count up from notice-1', () => {
    const { notices } = store();
    expect(notices.push({ tone: 'error', title: 'a' })).toBe('notice-1');
    expect(notices.push({ tone: 'error', title: 'b' })).toBe('notice-2');
  });
});

describe('a notice the same as a shown one replaces it', () => {
  test('by key: the new one goes last and the old one is dropped without its ondismiss', () => {
    const { notices } = store();
    const oldGone = vi.fn();
    notices.push({ tone: 'info', title: 'Saves found', key: 'saves-offer', actions: [{ label: 'Open', onclick() {} }], ondismiss: oldGone });
    notices.push({ tone: 'error', title: 'other' });
    notices.push({ tone: 'info', title: 'Saves found again', key: 'saves-offer', actions: [{ label: 'Open', onclick() {} }] });
    expect(notices.items.map((n) => n.title)).toEqual(['other', 'Saves found again']);
    expect(oldGone).not.toHaveBeenCalled();
  });

  test.each([
    { a: { tone: 'error', title: 't', body: 'b' }, b: { tone: 'error', title: 't', body: 'b' }, same: true },
    { a: { tone: 'error', title: 't', body: 'b' }, b: { tone: 'warn', title: 't', body: 'b' }, same: false },
    { a: { tone: 'error', title: 't' }, b: { tone: 'error', title: 't', body: 'b' }, same: false },
    // a key decides alone: equal keys replace even with other words, a key never matches no key
    { a: { tone: 'error', title: 'x', key: 'k' }, b: { tone: 'info', title: 'y', key: 'k' }, same: true },
    { a: { tone: 'error', title: 't', key: 'k' }, b: { tone: 'error', title: 't' }, same: false },
  ] as Array<{ a: Notice; b: Notice; same: boolean }>)('$a / $b same: $same', ({ a, b, same }) => {
    const { notices } = store();
    notices.push(a);
    notices.push(b);
    expect(notices.items).toHaveLength(same ? 1 : 2);
  });
});

describe('info notices close by themselves', () => {
  test('an info notice without actions closes after 6 s and calls its ondismiss', () => {
    const { clock, notices } = store();
    const gone = vi.fn();
    notices.push({ tone: 'info', title: 'Saved', ondismiss: gone });
    clock.advance(5999);
    expect(notices.items).toHaveLength(1);
    clock.advance(1);
    expect(notices.items).toHaveLength(0);
    expect(gone).toHaveBeenCalledOnce();
  });

  test('errors, warnings and info notices with an action stay until dismissed', () => {
    const { clock, notices } = store();
    notices.push({ tone: 'error', title: 'e' });
    notices.push({ tone: 'warn', title: 'w' });
    notices.push({ tone: 'info', title: 'i', actions: [{ label: 'Do', onclick() {} }] });
    notices.push({ tone: 'info', title: 'empty actions', actions: [] });
    clock.advance(60_000);
    expect(notices.items.map((n) => n.title)).toEqual(['e', 'w', 'i']);
  });

  test('pointer and focus hold the timer; it restarts at 6 s once both are released', () => {
    const { clock, notices } = store();
    const id = notices.push({ tone: 'info', title: 'Saved' });
    clock.advance(5000);
    notices.hold(id, 'pointer');
    notices.hold(id, 'focus');
    clock.advance(20_000);
    notices.release(id, 'pointer');
    clock.advance(20_000);
    expect(notices.items).toHaveLength(1);
    notices.release(id, 'focus');
    clock.advance(5999);
    expect(notices.items).toHaveLength(1);
    clock.advance(1);
    expect(notices.items).toHaveLength(0);
  });

  test('holding twice for one reason needs one release; releasing a reason never held does nothing', () => {
    const { clock, notices } = store();
    const id = notices.push({ tone: 'info', title: 'Saved' });
    notices.hold(id, 'pointer');
    notices.hold(id, 'pointer');
    notices.release(id, 'focus');
    clock.advance(10_000);
    expect(notices.items).toHaveLength(1);
    notices.release(id, 'pointer');
    clock.advance(6000);
    expect(notices.items).toHaveLength(0);
  });

  test('holds on a notice that closes only by hand start no timer', () => {
    const { clock, notices } = store();
    const id = notices.push({ tone: 'error', title: 'e' });
    notices.hold(id, 'pointer');
    notices.release(id, 'pointer');
    clock.advance(60_000);
    expect(notices.items).toHaveLength(1);
  });

  test('a replaced or evicted notice leaves no timer behind', () => {
    const { clock, notices } = store();
    notices.push({ tone: 'info', title: 'a' });
    notices.push({ tone: 'info', title: 'a' });
    for (let i = 0; i < 4; i++) notices.push({ tone: 'error', title: `e${i}` });
    expect(clock.pending).toBe(0);
  });

  test('destroy cancels every timer but keeps the list', () => {
    const { clock, notices } = store();
    notices.push({ tone: 'info', title: 'a' });
    notices.destroy();
    clock.advance(10_000);
    expect(notices.items).toHaveLength(1);
  });
});

test('dismiss removes the notice once and calls its ondismiss once', () => {
  const { notices } = store();
  const gone = vi.fn();
  const id = notices.push({ tone: 'error', title: 'e', ondismiss: gone });
  notices.dismiss(id);
  notices.dismiss(id);
  expect(notices.items).toHaveLength(0);
  expect(gone).toHaveBeenCalledOnce();
});

test('the class name of a caught error never reaches a notice', () => {
  const store = new NoticesStore();
  store.push({ tone: 'error', title: 'Could not open Discord', body: 'BackendError: This build has no address for the link discord' });
  store.push({ tone: 'error', title: 'TypeError: x is undefined', body: 'first\nError: second' });
  expect(store.items.map((n) => [n.title, n.body])).toEqual([
    ['Could not open Discord', 'This build has no address for the link discord'],
    ['x is undefined', 'first\nsecond'],
  ]);
});
