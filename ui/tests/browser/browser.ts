// Opens pages of the built front end in Debian's Chromium with a scripted mock back end.
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { readFileSync } from 'node:fs';
import { inject } from 'vitest';
import type { MockScenario } from '../../mock/shell';

const CHROMIUM = process.env.VELMO_CHROMIUM ?? '/usr/bin/chromium';

let browser: Browser | null = null;

export async function launch(): Promise<Browser> {
  // The sandbox needs user namespaces that a root session does not get.
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  browser ??= await chromium.launch({ executablePath: CHROMIUM, args: asRoot ? ['--no-sandbox'] : [] });
  return browser;
}

export async function closeBrowser() {
  await browser?.close();
  browser = null;
}

export interface OpenOptions {
  scenario?: MockScenario;
  withoutShell?: boolean;
  storage?: Record<string, string>;
  languages?: string;
  viewport?: { width: number; height: number };
  reducedMotion?: 'reduce' | 'no-preference';
  clock?: boolean;
  path?: string;
  // Let the intro play out; by default a press ends it as soon as the frame shows.
  intro?: boolean;
}

export interface Opened {
  context: BrowserContext;
  page: Page;
  errors: string[];
}

export async function open(options: OpenOptions = {}): Promise<Opened> {
  const b = await launch();
  const context = await b.newContext({
    viewport: options.viewport ?? { width: 1280, height: 800 },
    locale: options.languages?.split(',')[0] ?? 'en-US',
    reducedMotion: options.reducedMotion ?? 'no-preference',
    extraHTTPHeaders: options.languages ? { 'Accept-Language': options.languages } : undefined,
  });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  if (options.languages) {
    const list = options.languages.split(',');
    await page.addInitScript((langs) => {
      Object.defineProperty(navigator, 'languages', { get: () => langs });
      Object.defineProperty(navigator, 'language', { get: () => langs[0] });
    }, list);
  }
  await page.addInitScript((stored) => {
    if (sessionStorage.getItem('velmo.test.seeded')) return;
    sessionStorage.setItem('velmo.test.seeded', '1');
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
  }, options.storage ?? { 'velmo.setupSeen': '1' });
  if (!options.withoutShell) {
    await page.addInitScript((scenario) => {
      (window as unknown as { __velmoMockScenario: unknown }).__velmoMockScenario = scenario;
    }, options.scenario ?? {});
    await page.addInitScript({ content: readFileSync(inject('mockFile'), 'utf8') });
  }
  if (!options.intro) {
    await page.addInitScript(() => {
      new MutationObserver((_, observer) => {
        const win = document.querySelector('.win.introing');
        if (!win) return;
        observer.disconnect();
        win.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
      }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
    });
  }
  if (options.clock) await page.clock.install();
  await page.goto(inject('baseUrl') + (options.path ?? '/'));
  return { context, page, errors };
}

export async function calls(page: Page, kind?: 'command' | 'shell') {
  return page.evaluate((k) => (window.__velmoMock?.calls ?? []).filter((c) => !k || c.kind === k), kind);
}

export async function emit(page: Page, event: string, payload: unknown) {
  await page.evaluate(([e, p]) => window.__velmoMock!.emit(e as string, p), [event, payload] as const);
}
