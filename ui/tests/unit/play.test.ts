import { describe, expect, test } from 'vitest';
import { buttonMode, buttonText, chamferAt, ClickGuard, EDGE_INSET, outlinePoints, perimeter, ringGeometry } from '../../src/play/button';
import { blurPixels, gradientStops } from '../../src/play/glow';
import {
  boldParts, failureBody, failureTitle, needsPath, nextStartSummary, notOpacity, resolutionSummary, type Failed,
} from '../../src/play/words';
import { createTexts } from '../../src/i18n/texts.svelte';
import { TEXTS } from '../../src/i18n/tables';
import type { Screen } from '../../src/stores/contracts';

const texts = createTexts(TEXTS, {});
const { t, tn } = texts;
const has = (key: string) => TEXTS.en[key] !== undefined;
const words = { t, tn, tBackend: (s: string) => `«${s}»`, has };

describe('PLAY button', () => {
  test.each([
    ['ready', null, 'PLAY', 'PLAY'],
    ['compiling-shaders', 0.094, 'COMPILING 9%', 'COMPILING 100%'],
    ['compiling-pipelines', 1.7, 'COMPILING 100%', 'COMPILING 100%'],
    ['compiling-shaders', -1, 'COMPILING 0%', 'COMPILING 100%'],
    // without counts yet there is no percentage, and the sizer holds what is shown
    ['compiling-shaders', null, 'COMPILING', 'COMPILING'],
    ['starting', 0.5, 'LAUNCHING', 'LAUNCHING'],
    ['playing', null, 'STOP', 'STOP'],
    ['stopping', null, 'STOPPING', 'STOPPING'],
  ] as const)('%s at %s reads %s, sized for %s', (screen, progress, label, sizer) => {
    const text = buttonText(screen as Screen, progress, t);
    expect([text.label, text.sizer]).toEqual([label, sizer]);
  });

  test('the sizer stays the same from 9 % to 100 %', () => {
    const sizers = [0.09, 0.5, 1].map((p) => buttonText('compiling-pipelines', p, t).sizer);
    expect(new Set(sizers).size).toBe(1);
  });

  test.each([
    ['first-run', false, { stops: false, idle: true, disabled: true }],
    ['ready', true, { stops: false, idle: true, disabled: true }],
    ['starting', false, { stops: true, idle: false, disabled: false, busy: true }],
    ['compiling-pipelines', false, { stops: true, compiling: true, busy: true }],
    ['playing', false, { stops: true, busy: false }],
    ['stopping', false, { stops: false, idle: false, disabled: true }],
  ] as const)('on %s (disabled %s)', (screen, disabled, expected) => {
    expect(buttonMode(screen as Screen, disabled)).toMatchObject(expected);
  });

  test('a stop within 500 ms of the play click is ignored; later it stops', () => {
    let now = 0;
    const guard = new ClickGuard(() => now);
    const calls: string[] = [];
    const play = () => calls.push('play');
    const stop = () => calls.push('stop');
    guard.click(false, play, stop);
    now = 499;
    guard.click(true, play, stop);
    now = 500;
    guard.click(true, play, stop);
    expect(calls).toEqual(['play', 'stop']);
  });

  test('the outline cuts two corners by the chamfer of its inset', () => {
    expect(chamferAt(0)).toBe(16);
    expect(chamferAt(1.5)).toBe(15.12);
    expect(outlinePoints(0)).toEqual([[16, 0], [320, 0], [320, 60], [304, 76], [0, 76], [0, 16]]);
    expect(outlinePoints(0.75)).toEqual([[16.31, 0.75], [319.25, 0.75], [319.25, 59.69], [303.69, 75.25], [0.75, 75.25], [0.75, 16.31]]);
    expect(perimeter(0)).toBeCloseTo(2 * (304 + 60) + 2 * 16 * Math.SQRT2, 6);
  });

  test('the running light has a band along every edge, each starting where the ones before it end', () => {
    const ring = ringGeometry(320, 76);
    expect(ring.lap).toBeCloseTo(perimeter(EDGE_INSET), 1);
    expect(ring.dash).toBeCloseTo(ring.lap * 0.07, 1);
    expect(ring.edges.map((e) => e.angle)).toEqual([0, 90, 135, 180, -90, -45]);
    const points = outlinePoints(EDGE_INSET);
    ring.edges.forEach((e, i) => {
      expect(e.left).toBeCloseTo(points[i][0], 1);
      expect(e.top + 14).toBeCloseTo(points[i][1], 1);
      if (i > 0) expect(e.before).toBeCloseTo(ring.edges[i - 1].before + ring.edges[i - 1].width, 1);
    });
    // a wider button stretches the outline as the drawn edge does, across only
    const wide = ringGeometry(400, 76);
    expect(wide.edges[0].width).toBeCloseTo((points[1][0] - points[0][0]) * 1.25, 1);
    expect(wide.edges[1].width).toBeCloseTo(ring.edges[1].width, 1);
  });
});

describe('glow pictures', () => {
  test.each([
    ['linear-gradient(180deg, #6aa0ff, #ff5fa2 52%, #ff9a55)', [['#6aa0ff', 0], ['#ff5fa2', 0.52], ['#ff9a55', 1]]],
    ['linear-gradient(rgba(1, 2, 3, .5), #fff, #000)', [['rgba(1, 2, 3, .5)', 0], ['#fff', 0.5], ['#000', 1]]],
    ['blur(3px)', null],
  ] as const)('the gradient token %s', (token, stops) => {
    const got = gradientStops(token);
    expect(got === null ? null : got.map((s) => [s.color, s.at])).toEqual(stops);
  });

  test('a blur spreads a pixel without darkening its colour or losing its weight', () => {
    const w = 21, h = 21;
    const data = new Uint8ClampedArray(w * h * 4);
    const at = (x: number, y: number) => (y * w + x) * 4;
    data.set([255, 40, 120, 255], at(10, 10));
    blurPixels(data, w, h, 2);
    let alpha = 0;
    for (let i = 3; i < data.length; i += 4) alpha += data[i];
    expect(alpha).toBeGreaterThan(230);
    expect(alpha).toBeLessThan(280);
    expect(data[at(10, 10) + 3]).toBeLessThan(255);
    expect(Array.from(data.slice(at(13, 10), at(13, 10) + 3))).toEqual([255, 40, 120]);
  });
});

describe('headline and under-line', () => {
  test.each([
    [null, 2, 1],
    [{ index: 0, fraction: 0.5 }, 2, 0.85],
    [{ index: 1, fraction: 0 }, 2, 0.7],
    [{ index: 1, fraction: 1 }, 2, 0.4],
    [{ index: 0, fraction: 1 }, 1, 0.4],
  ])('the (Not) word at %o of %d steps has opacity %d', (step, steps, opacity) => {
    expect(notOpacity(step, steps)).toBeCloseTo(opacity, 9);
  });

  test('a bold value is split out of the text, never read as markup', () => {
    expect(boldParts(t, 'play.under.session', 'time', '<b>12:05</b>')).toEqual({ before: 'Session ', bold: '<b>12:05</b>', after: '' });
    expect(boldParts(t, 'play.under.pipelines_progress', 'done', '1,204', { total: '9,000' }))
      .toEqual({ before: '', bold: '1,204', after: ' / 9,000 pipelines compiled' });
  });

  const label = (key: string, value: string, fallback: string) => texts.tId(`setting.${key}.choice.${value.replace(/ /g, '_')}`, fallback);
  test.each([
    [{ preset: 'series-x', resolution: '2560x1440', upscaler: 'dlss', mode: 'quality', frameGeneration: '2x' }, 'Series X · 1440p · DLSS Quality · FG 2×'],
    [{ preset: 'ps5-pro', resolution: ' 3440 × 1440 ', upscaler: 'default', mode: 'default', frameGeneration: 'off' }, 'PS5 Pro · 1440p · Auto'],
    [{ preset: 'series-s', resolution: 'Auto', upscaler: 'off', mode: 'quality', frameGeneration: undefined }, 'Series S · Auto · Native'],
    [{ preset: 'series-s', resolution: 'wide', upscaler: 'default', mode: 'balanced', frameGeneration: 'default' }, 'Series S · wide · Auto Balanced'],
    [{ preset: 'series-s', resolution: '', upscaler: 'newscaler', mode: 'default', frameGeneration: '3x' }, 'Series S · Auto · Newscaler Auto · FG 3×'],
  ])('summary of %o', (input, expected) => {
    expect(nextStartSummary(input, 'Auto', label)).toBe(expected);
  });

  test('a resolution that is not two numbers is shown as written', () => {
    expect(resolutionSummary('1920x1080x2', 'Auto')).toBe('1920x1080x2');
    expect(resolutionSummary('DEFAULT', 'Auto')).toBe('Auto');
  });
});

describe('failure notice', () => {
  // a reason the back end does not know may still arrive in a status, so any text is allowed here
  const failed = (over: Omit<Partial<Failed>, 'reason'> & { reason?: string }): Failed =>
    ({ kind: 'failed', processKind: 'play', reason: 'other', message: '', playedSecs: null, ...over }) as Failed;
  const pathText = 'The data folder (saves and settings) is not set. Choose it in Settings → Game & Paths.';

  test.each([
    ['a refused start with no text', failed({ refused: true, message: '  ' }), false, 'Could not start the game', 'No reason was given. The console may say more.'],
    ['a refused compile', failed({ refused: true, processKind: 'shaders', message: 'An operation is already running' }), false, 'Could not start the compile', '«An operation is already running»'],
    ['a refused start never shows minutes', failed({ refused: true, message: 'x', playedSecs: 600 }), true, 'Could not start the game', '«x»'],
    ['a segfault', failed({ reason: 'access_violation', message: 'long advice' }), false, 'The game closed unexpectedly', 'Memory access error (0xC0000005).'],
    ['a lost device shows the short text, not the advice', failed({ reason: 'device_lost', message: 'long advice' }), true, 'The game closed unexpectedly', 'The graphics driver reset (0x887A0005).'],
    ['a shader crash', failed({ processKind: 'shaders', reason: 'access_violation' }), false, 'The game closed unexpectedly', 'Shader preparation crashed (0xC0000005). Press PLAY again: the finished shaders are kept.'],
    ['an exit code and mods: the back end\'s sentence gets its stop', failed({ reason: 'other', message: 'Play ended with exit code 3 (0x00000003)', mods: ['A'] }), false, 'The game closed unexpectedly', '«Play ended with exit code 3 (0x00000003)». Mods were loaded (A): try once without them first, a mod can cause this.'],
    ['an error without advice', failed({ reason: 'other', message: '' }), false, 'The game closed unexpectedly', 'The game closed with an error.'],
    ['after 59 s', failed({ reason: 'cpp_exception', playedSecs: 59 }), true, 'The game closed unexpectedly', 'The game stopped on an unhandled error (0xE06D7363).'],
    ['after 61 s', failed({ reason: 'cpp_exception', playedSecs: 61 }), true, 'The game closed unexpectedly', 'The game stopped on an unhandled error (0xE06D7363). It closed after 1 minute of play.'],
    ['with mods', failed({ reason: 'internal_error', playedSecs: 185, mods: ['A', 'B'] }), true, 'The game closed unexpectedly', 'Velmo hit an internal error. It closed after 3 minutes of play. Mods were loaded (A, B): try once without them first, a mod can cause this.'],
  ] as const)('%s', (_, run, reached, title, body) => {
    expect(failureTitle(run, words)).toBe(title);
    expect(failureBody(run, reached, words)).toBe(body);
  });

  test('only a refused start naming an unset path needs the path', () => {
    expect(needsPath(failed({ refused: true, message: pathText }))).toBe(true);
    expect(needsPath(failed({ message: pathText }))).toBe(false);
    expect(needsPath(failed({ refused: true, message: 'An operation is already running' }))).toBe(false);
  });
});
