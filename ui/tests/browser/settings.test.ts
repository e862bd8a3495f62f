// The Settings page against the mock back end: tabs and counts, the Saved flash, the two-click
// cache clearing, the theme, the card rules shown on rows, launch options, the size cap, search.
import { afterAll, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { setUpAnswers } from '../../mock/defaults';
import type { MockAnswer } from '../../mock/shell';
import { calls, closeBrowser, open, type OpenOptions } from './browser';

afterAll(closeBrowser);

const hardware = (gpu: string, vramGb: number): MockAnswer => ({
  value: { gpu, vendor: 0x10de, series: null, vramBytes: vramGb * 2 ** 30, logicalCores: 16, os: 'Linux', driver: '572.16' },
});

async function openSettings(options: OpenOptions = {}, answers: Record<string, MockAnswer> = {}) {
  const opened = await open({
    reducedMotion: 'reduce', ...options,
    scenario: { ...options.scenario, answers: { ...setUpAnswers(), ...answers, ...options.scenario?.answers } },
  });
  await opened.page.locator('.win[data-page="play"]').waitFor();
  await opened.page.click('#tab-settings');
  await opened.page.locator('[data-testid="settings-page"]').waitFor();
  return opened;
}

const row = (page: Page, id: string) => page.locator(`[data-row="${id}"]`);
const option = (page: Page, id: string, value: string) => row(page, id).locator(`button[data-value="${value}"]`);
const tab = (page: Page, id: string) => page.click(`[data-testid="settings-tab-${id}"]`);

test('the title bar opens Graphics; two changes count on the summary and the Graphics badge', async () => {
  const { page, context, errors } = await openSettings();
  expect(await page.getAttribute('[data-testid="settings-page"]', 'data-tab')).toBe('graphics');
  await expect.poll(() => page.textContent('[data-testid="settings-summary"]')).toBe('Applies at next start');
  await option(page, 'displayMode', 'borderless').click();
  await option(page, 'hdr', 'on').click();
  await expect.poll(() => page.textContent('[data-testid="settings-summary"]'))
    .toBe('2 changed from default · applies at next start');
  const badge = page.locator('[data-testid="settings-tab-graphics"] .c');
  expect(await badge.textContent()).toBe('2');
  expect(await badge.getAttribute('title')).toBe('2 changed from default');
  expect(await page.locator('[data-testid="settings-tab-paths"] .c').count()).toBe(0);
  await page.locator('[data-testid="settings-saved"]').waitFor();
  expect(errors).toEqual([]);
  await context.close();
});

test('Clear needs a second click within 5 s; then it reads Cleared until the page is made anew', async () => {
  const { page, context } = await openSettings({ clock: true });
  await tab(page, 'paths');
  const button = page.locator('[data-testid="clear-cache"] button');
  await button.click();
  expect(await button.textContent()).toContain('Click again to clear');
  await page.clock.runFor(5_100);
  await expect.poll(() => button.textContent()).toContain('Clear');
  expect((await calls(page, 'command')).some((c) => c.name === 'clear_shader_cache')).toBe(false);
  await button.click();
  await page.clock.runFor(1_000);
  await button.click();
  await expect.poll(() => button.textContent()).toContain('Cleared');
  expect(await button.isDisabled()).toBe(true);
  expect((await calls(page, 'command')).filter((c) => c.name === 'clear_shader_cache')).toHaveLength(1);
  await page.click('#tab-play');
  await page.click('#tab-settings');
  await tab(page, 'paths');
  expect(await page.locator('[data-testid="clear-cache"] button').textContent()).toContain('Clear');
  await context.close();
});

test('Ocean stores the preset obsidian and flashes Saved', async () => {
  const { page, context } = await openSettings();
  await tab(page, 'paths');
  await page.click('[data-testid="theme-ocean"]');
  await page.locator('[data-testid="settings-saved"]').waitFor();
  const saved = (await calls(page, 'command')).filter((c) => c.name === 'save_config');
  expect((saved.at(-1)!.args as { config: { theme: { preset: string } } }).config.theme.preset).toBe('obsidian');
  expect(await page.getAttribute('[data-testid="theme-ocean"]', 'aria-pressed')).toBe('true');
  await context.close();
});

test('a failing save shows “Not saved” and no Saved flash', async () => {
  const { page, context } = await openSettings({}, { save_config: { error: 'Writing launcher-config.json: disk full' } });
  await option(page, 'hdr', 'on').click();
  await page.locator('[data-testid="settings-error"]', { hasText: 'Not saved: Writing launcher-config.json: disk full' }).waitFor();
  expect(await page.locator('[data-testid="settings-saved"]').count()).toBe(0);
  await context.close();
});

test('PS5 Pro on an 8 GB card shows its hint with the memory warning', async () => {
  const { page, context } = await openSettings({}, { hardware_info: hardware('NVIDIA GeForce RTX 3070', 8) });
  await option(page, 'console', 'ps5-pro').click();
  await expect.poll(() => page.textContent('#hint-console')).toBe(
    'Series X with a richer picture. PS5 Pro also sets DLSS Quality and 2× frame generation. '
    + 'Your card has less than 12 GB: it may be too heavy.');
  await context.close();
});

test('XeFG on an NVIDIA card disables 3× to 6× and brings 4× down to 2×', async () => {
  const { page, context } = await openSettings({ scenario: { settingValues: { frame_generation: '4x' } } });
  await tab(page, 'upscaling');
  await option(page, 'frame_generator', 'xefg').click();
  await expect.poll(() => option(page, 'frame_generation', '2x').getAttribute('aria-checked')).toBe('true');
  for (const value of ['3x', '4x', '5x', '6x']) {
    expect(await option(page, 'frame_generation', value).isDisabled()).toBe(true);
    expect(await option(page, 'frame_generation', value).getAttribute('title')).toMatch(/^Intel XeSS frame generation/);
  }
  expect(await option(page, 'frame_generation', '2x').isDisabled()).toBe(false);
  await context.close();
});

test('a launch-options part the game will not get is named under the field', async () => {
  const { page, context } = await openSettings();
  await tab(page, 'advanced');
  const field = page.locator('[data-testid="ctl-raw"]');
  await field.fill('TAVERIN_FAST=1; not an option; lower=1');
  await field.press('Tab');
  await page.locator('[data-testid="launch-wrong"]', { hasText: 'Not passed to the game: not an option; lower=1' }).waitFor();
  await context.close();
});

test('the stream budget refuses 12.5 with a notice and saves 1000 for 1e3', async () => {
  const { page, context } = await openSettings();
  await tab(page, 'advanced');
  const field = page.locator('[data-testid="ctl-streamBudget"]');
  await field.fill('12.5');
  await field.press('Enter');
  await page.locator('.notice', { hasText: 'Enter a valid number for Streaming budget.' }).waitFor();
  expect(await field.inputValue()).toBe('');
  await field.fill('1e3');
  await field.press('Enter');
  await expect.poll(async () => (await calls(page, 'command')).filter((c) => c.name === 'save_config')
    .map((c) => (c.args as { config: { launch: { streamBudget: number | null } } }).config.launch.streamBudget).at(-1)).toBe(1000);
  await context.close();
});

test('interface size 130 in a small window says it is limited; a large window says nothing', async () => {
  const { page, context } = await openSettings({ viewport: { width: 1040, height: 700 } });
  await tab(page, 'paths');
  await option(page, 'uiSize', '130').click();
  await expect.poll(() => page.textContent('#hint-uiSize')).toBe('Limited to 100% by the window size');
  await page.setViewportSize({ width: 1920, height: 1200 });
  await expect.poll(() => page.locator('#hint-uiSize').count()).toBe(0);
  await context.close();
});

test('search lists the blur rows under Graphics and the untested fold opens on five groups', async () => {
  const { page, context } = await openSettings();
  await page.fill('[data-testid="settings-search"]', 'blur');
  await expect.poll(() => page.locator('[data-testid="search-graphics"] .row b').allTextContents())
    .toEqual(['Motion blur', 'Motion blur limit', 'Motion blur strength']);
  // the side navigation marks the tabs whose rows the results show, not the tab left open
  const marked = () => page.locator('.snav .stab.on').evaluateAll((tabs) => tabs.map((t) => t.getAttribute('data-testid')));
  await tab(page, 'paths');
  await page.fill('[data-testid="settings-search"]', 'blur');
  await expect.poll(marked).toEqual(['settings-tab-graphics']);
  await page.fill('[data-testid="settings-search"]', 'zzz');
  await page.locator('.empty', { hasText: 'No setting matches “zzz”.' }).waitFor();
  await page.fill('[data-testid="settings-search"]', '');
  await tab(page, 'advanced');
  await page.click('[data-testid="untested-fold"] .fhead');
  expect(await page.locator('[data-testid="untested-fold"] .sec h3').allTextContents()).toEqual([
    'World, vehicles and people', 'Shadows and ray tracing', 'Lighting', 'Water and reflections', 'Detail and streaming',
  ]);
  expect(await page.locator('[data-testid="untested-fold"] .row').count()).toBe(81);
  await context.close();
});

test('an RTX 5080 gets the native DLSS 5 section and downloads Frame Warp through the runtimes store', async () => {
  const { page, context, errors } = await openSettings({}, { hardware_info: hardware('NVIDIA GeForce RTX 5080', 16) });
  await tab(page, 'upscaling');
  const callout = page.locator('[data-testid="dlss-nr-callout"]');
  await callout.waitFor();
  expect(await callout.locator('b').textContent()).toBe("NVIDIA's DLSS 5 DLL is not installed.");
  expect(await callout.locator('button').allTextContents()).toEqual(["NVIDIA's release", 'Download (557 MB)']);
  expect(await page.locator('[data-testid="dlss-nr-compat-callout"]').count()).toBe(0);
  // switching DLSS 5 on says what it needs
  await page.click('[data-testid="ctl-dlssNr"]');
  await expect.poll(() => callout.locator('b').textContent()).toBe("DLSS 5 needs NVIDIA's DLL: download it to use it.");

  const warp = page.locator('[data-testid="frame-warp-section"]');
  await warp.locator('button', { hasText: 'Download (1 MB)' }).click();
  await warp.locator('b', { hasText: "Frame Warp's DLL is installed and verified." }).waitFor();
  expect(await warp.locator('button').allTextContents()).toEqual(['Remove']);
  const installs = (await calls(page, 'command')).filter((c) => c.name === 'install_runtimes');
  expect(installs.map((c) => (c.args as { id: string }).id)).toContain('dlss-latewarp');
  expect(errors).toEqual([]);
  await context.close();
});

test('an RTX 3080 gets the compatibility build, a Radeon neither section', async () => {
  const rtx = await openSettings({}, { hardware_info: hardware('NVIDIA GeForce RTX 3080', 10) });
  await tab(rtx.page, 'upscaling');
  const compat = rtx.page.locator('[data-testid="dlss-nr-compat-callout"]');
  await compat.waitFor();
  expect(await compat.locator('button').allTextContents()).toEqual(['Download the compatibility build (745 MB)']);
  await rtx.context.close();

  const radeon = await openSettings({}, {
    hardware_info: { value: { gpu: 'AMD Radeon RX 7900 XTX', vendor: 0x1002, series: null, vramBytes: 24 * 2 ** 30, logicalCores: 16, os: 'Linux', driver: null } },
  });
  await tab(radeon.page, 'upscaling');
  await radeon.page.locator('[data-row="upscaler"]').waitFor();
  expect(await radeon.page.locator('[data-testid="dlss-nr-section"], [data-testid="frame-warp-section"]').count()).toBe(0);
  await radeon.context.close();
});
