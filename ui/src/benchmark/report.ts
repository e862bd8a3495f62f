// Draws the shareable report image of two or three runs into an off-screen canvas and encodes it
// as PNG. The geometry comes from reportLayout; this file only paints it.
import type { HistoryRun } from '../backend/types';
import logoUrl from '../assets/media/velmo-logo-full.svg';
import toolIconUrl from '../assets/media/nevrel-icon.png';
import {
  BAND_TOP, CARD_WIDTH, GROUP_WIDTH, HEIGHT, MARGIN, PANEL_WIDTH, PANEL_X, PIXEL_RATIO, PLOT, TEXT_X, WIDTH,
  barHeight, barWidth, barX, cardHeight, cardTop, chartScale, chartValues, fitType, gridLines, runColour,
  versionItems,
} from './reportLayout';

export const FONT_FAMILY = 'Archivo, system-ui, sans-serif';
export const CREDIT = 'Powered by Nevrel  ·  The Nevrel Team  ·  GPLv3+';

export interface ReportOptions {
  metrics: readonly [string, string, string];
  name: (run: HistoryRun) => string;
  number: (value: number) => string;
  settings: (run: HistoryRun) => string[];
  // the tool's project page, drawn under the credit; none leaves that line out
  toolPage: string | null;
}

export interface DrawnReport {
  blob: Blob;
  canvas: HTMLCanvasElement;
}

type Ctx = CanvasRenderingContext2D;
type Stretch = 'normal' | 'expanded';

function loadImage(url: string): Promise<HTMLImageElement> {
  const image = new Image();
  image.src = url;
  return image.decode().then(() => image);
}

// WebKit's canvas has no fontStretch: there the stretch goes into the font shorthand.
function setFont(ctx: Ctx, font: string, stretch: Stretch = 'normal'): void {
  const own = 'fontStretch' in ctx;
  ctx.font = own || stretch === 'normal' ? `${font} ${FONT_FAMILY}` : `${stretch} ${font} ${FONT_FAMILY}`;
  if (own) (ctx as Ctx & { fontStretch: string }).fontStretch = stretch;
}

function text(ctx: Ctx, s: string, x: number, y: number, font: string, colour: string, stretch: Stretch = 'normal') {
  setFont(ctx, font, stretch);
  ctx.fillStyle = colour;
  ctx.fillText(s, x, y);
}

// Corners given clockwise from the top left.
function roundedPath(ctx: Ctx, x: number, y: number, w: number, h: number, radii: [number, number, number, number]) {
  const [tl, tr, br, bl] = radii.map((r) => Math.max(0, Math.min(r, w / 2, h / 2)));
  ctx.beginPath();
  ctx.moveTo(x + tl, y);
  ctx.lineTo(x + w - tr, y);
  ctx.arcTo(x + w, y, x + w, y + tr, tr);
  ctx.lineTo(x + w, y + h - br);
  ctx.arcTo(x + w, y + h, x + w - br, y + h, br);
  ctx.lineTo(x + bl, y + h);
  ctx.arcTo(x, y + h, x, y + h - bl, bl);
  ctx.lineTo(x, y + tl);
  ctx.arcTo(x, y, x + tl, y, tl);
  ctx.closePath();
}

function fillRounded(ctx: Ctx, x: number, y: number, w: number, h: number, r: number, colour: string) {
  roundedPath(ctx, x, y, w, h, [r, r, r, r]);
  ctx.fillStyle = colour;
  ctx.fill();
}

function measurer(ctx: Ctx) {
  return (size: number) => {
    const font = `${size}px ${FONT_FAMILY}`;
    return (s: string) => {
      ctx.font = font;
      return ctx.measureText(s).width;
    };
  };
}

function drawCard(ctx: Ctx, run: HistoryRun, i: number, n: number, options: ReportOptions) {
  const h = cardHeight(n);
  const y = cardTop(i, h);
  const colour = runColour(i);
  const summary = run.summary!;
  fillRounded(ctx, MARGIN, y, CARD_WIDTH, h, 16, '#211b2a');
  ctx.fillStyle = colour;
  ctx.fillRect(MARGIN, y + 16, 5, h - 32);
  text(ctx, options.name(run), TEXT_X, y + 34, '700 21px', '#fff7fa');
  text(ctx, `${options.number(summary.fps_mean)} FPS`, TEXT_X, y + 74, '800 32px', colour);
  text(ctx, `P95  ${options.number(summary.frametime_p95_ms)} ms`, 338, y + 72, '600 18px', '#fff7fa');
  text(ctx, `P99  ${options.number(summary.frametime_p99_ms)} ms`, 528, y + 72, '600 18px', '#fff7fa');
  const fitted = fitType(options.settings(run), versionItems(run.velmo, run.nevrel, run.adapter), h, measurer(ctx));
  const s = fitted.size;
  let line = y + 104;
  for (const l of fitted.settings) {
    text(ctx, l, TEXT_X, line, `${s}px`, '#e4dbe8');
    line += s + 6;
  }
  for (const l of fitted.versions) {
    text(ctx, l, TEXT_X, line, `${s - 1}px`, '#c4b8cb');
    line += s + 6;
  }
}

function drawChart(ctx: Ctx, runs: readonly HistoryRun[], options: ReportOptions) {
  fillRounded(ctx, PANEL_X, BAND_TOP, PANEL_WIDTH, 718 - BAND_TOP, 16, '#1b1623');
  const values = runs.map((r) => chartValues(r.summary!));
  const scale = chartScale(values.flat());
  ctx.textAlign = 'right';
  for (const { value, y } of gridLines(scale)) {
    ctx.fillStyle = 'rgb(255 255 255 / 0.07)';
    ctx.fillRect(PLOT.left, y, PLOT.width, 1);
    text(ctx, String(value), 840, y + 5, '13px', '#8f8499');
  }
  ctx.textAlign = 'left';
  text(ctx, 'FPS', 812, 164, '700 14px', '#c4b8cb');
  const n = runs.length;
  const w = barWidth(n);
  for (let g = 0; g < 3; g++) {
    ctx.textAlign = 'center';
    for (let i = 0; i < n; i++) {
      const value = values[i][g];
      const x = barX(g, i, n);
      if (value === null) {
        text(ctx, '—', x + w / 2, PLOT.base - 8, '700 13px', '#fff7fa');
        continue;
      }
      const bh = barHeight(value, scale.top);
      roundedPath(ctx, x, PLOT.base - bh, w, bh, [6, 6, 0, 0]);
      ctx.fillStyle = runColour(i);
      ctx.fill();
      text(ctx, options.number(Math.round(value * 10) / 10), x + w / 2, PLOT.base - bh - 8, '700 13px', '#fff7fa');
    }
    text(ctx, options.metrics[g], PLOT.left + g * GROUP_WIDTH + GROUP_WIDTH / 2, 690, '600 14px', '#e4dbe8');
    ctx.textAlign = 'left';
  }
}

export async function drawBenchmarkReport(runs: readonly HistoryRun[], options: ReportOptions): Promise<DrawnReport> {
  const [logo, icon] = await Promise.all([
    loadImage(logoUrl),
    loadImage(toolIconUrl),
    document.fonts?.load(`900 32px ${FONT_FAMILY}`),
  ]);
  const canvas = document.createElement('canvas');
  canvas.width = WIDTH * PIXEL_RATIO;
  canvas.height = HEIGHT * PIXEL_RATIO;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('Canvas 2D is unavailable');
  ctx.scale(PIXEL_RATIO, PIXEL_RATIO);
  ctx.textBaseline = 'alphabetic';

  const background = ctx.createLinearGradient(0, 0, WIDTH, HEIGHT);
  background.addColorStop(0, '#25152e');
  background.addColorStop(1, '#100e16');
  ctx.fillStyle = background;
  ctx.fillRect(0, 0, WIDTH, HEIGHT);
  const stripe = ctx.createLinearGradient(0, 0, WIDTH, 0);
  stripe.addColorStop(0, '#6394ff');
  stripe.addColorStop(0.52, '#f9488c');
  stripe.addColorStop(1, '#ff997c');
  ctx.fillStyle = stripe;
  ctx.fillRect(0, 0, WIDTH, 6);

  const logoWidth = (78 * logo.naturalWidth) / Math.max(1, logo.naturalHeight);
  ctx.drawImage(logo, 46, 28, logoWidth, 78);
  const titleX = MARGIN + logoWidth + 8;
  text(ctx, 'VELMO', titleX, 62, '900 30px', '#fff7fa', 'expanded');
  text(ctx, 'Benchmark report', titleX, 98, '600 24px', '#c4b8cb');

  runs.forEach((run, i) => drawCard(ctx, run, i, runs.length, options));
  drawChart(ctx, runs, options);

  ctx.drawImage(icon, 52, 738, 44, 44);
  text(ctx, CREDIT, 110, 758, '700 16px', '#e4dbe8');
  if (options.toolPage) text(ctx, options.toolPage, 110, 780, '15px', '#ff84ad');

  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
  if (!blob) throw new Error('PNG encoding failed');
  return { blob, canvas };
}
