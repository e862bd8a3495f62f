// Text contrast measured on the pixels the text is drawn over: the window is pictured once with
// every text made transparent, and each run of text is weighed, in its own colour, against the
// pixels under it. This decides what axe-core cannot (text over gradients, pictures, video,
// blurred translucent panels).
import type { Page } from 'playwright-core';

export interface Shortfall {
  text: string;
  ratio: number;
  needed: number;
}

const HIDE_TEXT = `*, *::before, *::after, ::placeholder { color: transparent !important;
  -webkit-text-fill-color: transparent !important; text-shadow: none !important; caret-color: transparent !important;
  text-decoration-color: transparent !important; }`;

// Runs of text below the contrast they need. `spare` is the share of a run's pixels that may
// stand below it (anti-aliased edges of lines and icons under the text).
export async function shortfalls(page: Page, spare = 0.05): Promise<Shortfall[]> {
  const runs = await page.evaluate(() => {
    const zoom = parseFloat(getComputedStyle(document.querySelector('.win') ?? document.body).zoom || '1') || 1;
    const out: { text: string; rgba: number[]; large: boolean; rects: number[][] }[] = [];
    const parse = (c: string) => (c.match(/[\d.]+/g) ?? []).map(Number);
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent?.trim() ?? '';
      const el = node.parentElement;
      if (!text || !el) continue;
      // Inactive controls and text kept for assistive technology only are exempt.
      if (el.closest('[disabled], [aria-disabled="true"], .sr, [inert] [data-dimmed], .dim')) continue;
      const style = getComputedStyle(el);
      if (style.visibility !== 'visible') continue;
      let opacity = 1;
      for (let e: Element | null = el; e; e = e.parentElement) opacity *= parseFloat(getComputedStyle(e).opacity);
      const [r, g, b, a = 1] = parse(style.color);
      if (opacity < 0.05 || a * opacity < 0.05) continue;
      // What of the run shows: inside the window and every scrolling or clipping box around it.
      let clip = [0, 0, innerWidth, innerHeight];
      for (let e = el.parentElement; e; e = e.parentElement) {
        const o = getComputedStyle(e);
        if (o.overflowX === 'visible' && o.overflowY === 'visible') continue;
        const q = e.getBoundingClientRect();
        clip = [Math.max(clip[0], q.left), Math.max(clip[1], q.top), Math.min(clip[2], q.right), Math.min(clip[3], q.bottom)];
      }
      const range = document.createRange();
      range.selectNodeContents(node);
      const rects = [...range.getClientRects()]
        .map((q) => [Math.max(clip[0], q.left), Math.max(clip[1], q.top), Math.min(clip[2], q.right), Math.min(clip[3], q.bottom)])
        .filter(([x0, y0, x1, y1]) => x1 - x0 >= 2 && y1 - y0 >= 2);
      if (rects.length === 0) continue;
      // Is the run what a player sees there, or covered by another layer?
      const [x0, y0, x1, y1] = rects[0];
      const top = document.elementFromPoint((x0 + x1) / 2, (y0 + y1) / 2);
      if (top && top !== el && !el.contains(top) && !top.contains(el)) continue;
      const size = parseFloat(style.fontSize) * zoom;
      const bold = parseInt(style.fontWeight, 10) >= 700;
      const where = el.closest('[data-testid], [data-row], [id]');
      const at = where ? ` @${where.getAttribute('data-testid') ?? where.getAttribute('data-row') ?? where.id}` : '';
      out.push({ text: text.slice(0, 60) + at, rgba: [r, g, b, a * opacity], large: size >= 24 || (bold && size >= 18.66), rects });
    }
    return out;
  });
  await page.addStyleTag({ content: HIDE_TEXT }).then((tag) => tag.evaluate((t) => (t as Element).setAttribute('data-contrast', '')));
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const picture = (await page.screenshot({ type: 'png' })).toString('base64');
  await page.evaluate(() => document.querySelector('style[data-contrast]')?.remove());
  return page.evaluate(async ({ runs, picture, spare }) => {
    const bytes = Uint8Array.from(atob(picture), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext('2d')!;
    ctx.drawImage(bitmap, 0, 0);
    const pixels = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const scale = bitmap.width / innerWidth;
    const lin = (v: number) => {
      const c = v / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    };
    const lum = (r: number, g: number, b: number) => 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    const found: { text: string; ratio: number; needed: number }[] = [];
    for (const run of runs) {
      const [tr, tg, tb, ta] = run.rgba;
      const ratios: number[] = [];
      for (const [x0, y0, x1, y1] of run.rects) {
        for (let y = Math.floor(y0 * scale); y < Math.ceil(y1 * scale); y++) {
          for (let x = Math.floor(x0 * scale); x < Math.ceil(x1 * scale); x++) {
            const i = (y * bitmap.width + x) * 4;
            const br = pixels[i], bg = pixels[i + 1], bb = pixels[i + 2];
            const fg = lum(tr * ta + br * (1 - ta), tg * ta + bg * (1 - ta), tb * ta + bb * (1 - ta));
            const back = lum(br, bg, bb);
            ratios.push((Math.max(fg, back) + 0.05) / (Math.min(fg, back) + 0.05));
          }
        }
      }
      if (ratios.length === 0) continue;
      ratios.sort((a, b) => a - b);
      const ratio = ratios[Math.min(ratios.length - 1, Math.floor(ratios.length * spare))];
      const needed = run.large ? 3 : 4.5;
      if (ratio < needed) found.push({ text: run.text, ratio: Math.round(ratio * 100) / 100, needed });
    }
    return found;
  }, { runs, picture, spare });
}
