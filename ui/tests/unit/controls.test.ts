import { describe, expect, test } from 'vitest';
import { keyOf, placeMenu, segmentedTarget } from '../../src/controls/keys';

describe('segmented control keys', () => {
  const options = [{ value: 'a' }, { value: 'b', disabled: true }, { value: 'c' }, { value: 'd', disabled: true }];
  test.each([
    [0, 'ArrowRight', 2],
    [0, 'ArrowDown', 2],
    [2, 'ArrowRight', 0],
    [0, 'ArrowLeft', 2],
    [2, 'ArrowUp', 0],
    [2, 'Home', 0],
    [0, 'End', 2],
    [0, 'Enter', null],
    [0, 'a', null],
  ] as const)('from %d, %s goes to %s', (from, key, to) => {
    expect(segmentedTarget(options, from, key)).toBe(to);
  });

  test('with every option disabled no key moves', () => {
    expect(segmentedTarget([{ value: 'a', disabled: true }], 0, 'ArrowRight')).toBeNull();
  });
});

describe('select list placement', () => {
  const win = { width: 1000, height: 700 };
  const button = (top: number, left = 100, width = 200) => ({ left, top, bottom: top + 32, width });

  test('with room below it opens 4 px under the button, as high as the room allows up to 260', () => {
    expect(placeMenu(button(100), 150, win)).toEqual({
      above: false, left: 100, top: 136, bottom: null, width: 200, minWidth: 200, maxWidth: 968, maxHeight: 260,
    });
    expect(placeMenu(button(500), 0, win).maxHeight).toBe(152);
  });

  test('near the bottom it opens above, ending 4 px over the button', () => {
    const p = placeMenu(button(600), 0, win);
    expect(p).toMatchObject({ above: true, top: null, bottom: 104, maxHeight: 260 });
    // little room either way: below wins unless above is larger, and the height never drops under 140
    const tight = placeMenu(button(40), 0, { width: 1000, height: 200 });
    expect(tight).toMatchObject({ above: false, maxHeight: 140 });
  });

  test('a wide list is kept inside the window, at most its width less 32', () => {
    expect(placeMenu(button(100, 900), 300, win)).toMatchObject({ left: 684, width: 300 });
    expect(placeMenu(button(100, 0), 2000, win)).toMatchObject({ left: 16, width: 968 });
  });

  test('every length is divided by the frame zoom', () => {
    expect(placeMenu(button(100), 0, win, 2)).toMatchObject({ left: 50, top: 68, width: 100, maxHeight: 130 });
  });
});

describe('the key a press means', () => {
  // What engines send: WebKitGTK gives Shift+Tab (ISO_Left_Tab) no key name.
  test.each([
    [{ key: 'Tab', code: 'Tab', keyCode: 9 }, 'Tab'],
    [{ key: 'Unidentified', code: 'Tab', keyCode: 9, shiftKey: true }, 'Tab'],
    [{ key: 'Unidentified', code: '', keyCode: 9, shiftKey: true }, 'Tab'],
    [{ key: 'Escape', code: 'Escape', keyCode: 27 }, 'Escape'],
    [{ key: 'Esc', code: '', keyCode: 0 }, 'Escape'],
    [{ key: 'ArrowLeft', code: 'ArrowLeft', keyCode: 37 }, 'ArrowLeft'],
    [{ key: 'Unidentified', code: 'KeyQ', keyCode: 0 }, 'Unidentified'],
  ])('%o is %s', (press, key) => {
    expect(keyOf(press as KeyboardEvent)).toBe(key);
  });
});
