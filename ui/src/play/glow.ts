// The Play logo's glow layers, blurred once into a canvas: the looping animations then only move
// and fade a picture the compositor already holds, where a CSS blur was drawn again every frame.
import logoUrl from '../assets/media/velmo-logo-full.svg';

export type GlowLayer = 'wave' | 'soft' | 'tight';

export interface Stop {
  color: string;
  at: number;
}

// Splits at the commas that are not inside parentheses.
function topLevel(text: string): string[] {
  const parts: string[] = [];
  let depth = 0, from = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '(') depth++;
    else if (c === ')') depth--;
    else if (c === ',' && depth === 0) {
      parts.push(text.slice(from, i).trim());
      from = i + 1;
    }
  }
  parts.push(text.slice(from).trim());
  return parts;
}

// The stops of a vertical `linear-gradient(180deg, colour [n%], …)` token, positions filled in
// evenly where the token leaves them out, as CSS does.
export function gradientStops(token: string): Stop[] | null {
  const m = /^\s*linear-gradient\((.*)\)\s*$/s.exec(token);
  if (!m) return null;
  const parts = topLevel(m[1]);
  if (/^-?[\d.]+deg$|^to /.test(parts[0] ?? '')) parts.shift();
  if (parts.length < 2) return null;
  const stops = parts.map((p) => {
    const at = /\s(-?[\d.]+)%$/.exec(p);
    return { color: at ? p.slice(0, at.index).trim() : p, at: at ? Number(at[1]) / 100 : NaN };
  });
  if (Number.isNaN(stops[0].at)) stops[0].at = 0;
  if (Number.isNaN(stops[stops.length - 1].at)) stops[stops.length - 1].at = 1;
  for (let i = 1; i < stops.length - 1; i++) {
    if (!Number.isNaN(stops[i].at)) continue;
    let j = i;
    while (Number.isNaN(stops[j].at)) j++;
    const from = stops[i - 1].at, step = (stops[j].at - from) / (j - i + 1);
    for (let k = i; k < j; k++) stops[k].at = from + step * (k - i + 1);
  }
  return stops;
}

export function blurRadius(token: string): number {
  const m = /blur\(\s*([\d.]+)px\s*\)/.exec(token);
  return m ? Number(m[1]) : 0;
}

// Three box blurs of these widths come close to a Gaussian of deviation sigma.
export function boxWidths(sigma: number): number[] {
  const ideal = Math.sqrt((12 * sigma * sigma) / 3 + 1);
  let lower = Math.floor(ideal);
  if (lower % 2 === 0) lower--;
  const upper = lower + 2;
  const m = Math.round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4));
  return [0, 1, 2].map((i) => (i < m ? lower : upper));
}

function boxPass(src: Float32Array, dst: Float32Array, w: number, h: number, r: number, horizontal: boolean) {
  const lines = horizontal ? h : w;
  const len = horizontal ? w : h;
  const stride = horizontal ? 4 : 4 * w;
  const span = 2 * r + 1;
  for (let line = 0; line < lines; line++) {
    const base = horizontal ? line * 4 * w : line * 4;
    for (let c = 0; c < 4; c++) {
      let sum = 0;
      for (let i = -r; i <= r; i++) sum += i >= 0 && i < len ? src[base + i * stride + c] : 0;
      for (let i = 0; i < len; i++) {
        dst[base + i * stride + c] = sum / span;
        const out = i - r, inn = i + r + 1;
        if (out >= 0) sum -= src[base + out * stride + c];
        if (inn < len) sum += src[base + inn * stride + c];
      }
    }
  }
}

// Blurs premultiplied, so the edges keep their colour instead of darkening towards black.
export function blurPixels(data: Uint8ClampedArray, w: number, h: number, sigma: number): void {
  if (sigma <= 0) return;
  let a = new Float32Array(data.length);
  let b = new Float32Array(data.length);
  for (let i = 0; i < data.length; i += 4) {
    const alpha = data[i + 3] / 255;
    a[i] = data[i] * alpha; a[i + 1] = data[i + 1] * alpha; a[i + 2] = data[i + 2] * alpha; a[i + 3] = data[i + 3];
  }
  for (const width of boxWidths(sigma)) {
    const r = (width - 1) / 2;
    boxPass(a, b, w, h, r, true);
    boxPass(b, a, w, h, r, false);
  }
  for (let i = 0; i < data.length; i += 4) {
    const alpha = a[i + 3];
    const k = alpha > 0 ? 255 / alpha : 0;
    data[i] = a[i] * k; data[i + 1] = a[i + 1] * k; data[i + 2] = a[i + 2] * k; data[i + 3] = alpha;
  }
}

let logo: Promise<HTMLImageElement> | null = null;
function loadLogo(): Promise<HTMLImageElement> {
  logo ??= new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('the logo did not load'));
    img.src = logoUrl;
  });
  return logo;
}

interface Drawn {
  canvas: HTMLCanvasElement;
  pad: number;
}

// One picture per layer and scale for the life of the page: Play is shown again and again.
const drawn = new Map<string, Promise<Drawn>>();

async function draw(layer: GlowLayer, gradient: string, blur: number, w: number, h: number, scale: number): Promise<Drawn> {
  const img = await loadLogo();
  const pad = Math.ceil(blur * 3);
  const canvas = document.createElement('canvas');
  canvas.width = Math.ceil((w + 2 * pad) * scale);
  canvas.height = Math.ceil((h + 2 * pad) * scale);
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error(`no canvas for the ${layer} glow`);
  ctx.scale(scale, scale);
  // Contained and centred, as the logo mask it replaces.
  const fit = Math.min(w / (img.naturalWidth || w), h / (img.naturalHeight || h));
  const lw = (img.naturalWidth || w) * fit, lh = (img.naturalHeight || h) * fit;
  ctx.drawImage(img, pad + (w - lw) / 2, pad + (h - lh) / 2, lw, lh);
  ctx.globalCompositeOperation = 'source-in';
  const fill = ctx.createLinearGradient(0, pad, 0, pad + h);
  for (const stop of gradientStops(gradient) ?? [{ color: '#fff', at: 0 }, { color: '#fff', at: 1 }]) {
    fill.addColorStop(Math.min(1, Math.max(0, stop.at)), stop.color);
  }
  ctx.fillStyle = fill;
  ctx.fillRect(0, 0, w + 2 * pad, h + 2 * pad);
  const pixels = ctx.getImageData(0, 0, canvas.width, canvas.height);
  blurPixels(pixels.data, canvas.width, canvas.height, blur * scale);
  ctx.putImageData(pixels, 0, 0);
  return { canvas, pad };
}

// Attached to an element of the glow: fills it with the layer's blurred picture, laid past the
// element's box by the blur's reach.
export const glow = (layer: GlowLayer) => (host: HTMLElement) => {
  let gone = false;
  const style = getComputedStyle(host);
  const w = host.offsetWidth || parseFloat(style.getPropertyValue('--logo-play-w')) || 330;
  const h = host.offsetHeight || parseFloat(style.getPropertyValue('--logo-play-h')) || 232;
  const gradient = style.getPropertyValue(`--glow-${layer}-grad`);
  const blur = blurRadius(style.getPropertyValue(`--glow-${layer}-blur`));
  // A wide blur leaves no detail that a finer picture would show: half the pixels do.
  const scale = blur >= 10 ? 0.5 : 1;
  const key = `${layer} ${w}x${h} ${gradient} ${blur}`;
  let made = drawn.get(key);
  if (!made) {
    made = draw(layer, gradient, blur, w, h, scale);
    made.catch(() => drawn.delete(key));
    drawn.set(key, made);
  }
  made.then(({ canvas, pad }) => {
    if (gone) return;
    const shown = document.createElement('canvas');
    shown.width = canvas.width;
    shown.height = canvas.height;
    shown.getContext('2d')?.drawImage(canvas, 0, 0);
    Object.assign(shown.style, {
      position: 'absolute', left: `${-pad}px`, top: `${-pad}px`, width: `${w + 2 * pad}px`, height: `${h + 2 * pad}px`,
    });
    host.replaceChildren(shown);
  }, () => {});
  return () => {
    gone = true;
  };
};
