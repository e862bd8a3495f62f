// What the Settings page computes from the layout, the definitions and the texts: the rows of
// the settings the layout does not cover, the search, slider and number rules, the option lists
// and the recommendation's one-line summary.
import type { Commands } from '../backend/facade';
import { errorText } from '../backend/facade';
import type { HardwareInfo, LaunchOptions, SettingDefinition } from '../backend/types';
import { t, tId } from '../i18n';
import { systemKey } from '../lib/system';
import type { Advice } from '../play/advice';
import type { Notice } from '../stores/notices.svelte';
import { extraDefinitions, tabRows, TABS, type Row, type TabId } from './layout';
import { canUseDlss5, hasNativeDlss5 } from './hardware';
import { aboveTwoX, activeCap, capAllows, choiceKey, companionChanges, type GraphicsPreset, type ThemeId } from './rules';

export const SETTINGS_TABS: ReadonlyArray<{ id: TabId; label: string; short?: string }> = [
  { id: 'graphics', label: 'settings.tab.graphics' },
  { id: 'upscaling', label: 'settings.tab.upscaling', short: 'settings.tab.short.upscaling' },
  { id: 'paths', label: 'settings.tab.paths' },
  { id: 'advanced', label: 'settings.tab.advanced' },
];

export const isTabId = (value: unknown): value is TabId => TABS.includes(value as TabId);

// A row for a setting the layout has no place for: two-way choices of off and on as a
// segmented control, anything else as a list.
export function definitionRow(definition: SettingDefinition): Row {
  const { key, choices } = definition;
  const onOff = choices.length > 0 && choices.every((c) => c === 'off' || c === 'on');
  return {
    id: key,
    source: { kind: 'setting', key },
    control: onOff ? 'segmented' : 'select',
    label: `setting.${key}.label`,
    hint: `setting.${key}.hint`,
  };
}

// The engine settings outside the layout that have been looked at: shown as their own section.
export const otherDefinitions = (definitions: readonly SettingDefinition[]): SettingDefinition[] =>
  extraDefinitions(definitions).filter((d) => !d.advanced && !d.launchOnly);

// Every setting outside the layout, as the search lists them under Advanced.
export const extraRows = (definitions: readonly SettingDefinition[]): Row[] =>
  extraDefinitions(definitions).filter((d) => !d.launchOnly).map(definitionRow);

export const untestedDefinitions = (definitions: readonly SettingDefinition[]): SettingDefinition[] =>
  definitions.filter((d) => d.advanced);

export type UntestedGroupId = 'world' | 'shadows' | 'lighting' | 'water' | 'detail' | 'other';

// Matched in this order: a key belongs to the first group one of whose prefixes it starts with.
export const UNTESTED_GROUPS: ReadonlyArray<{ id: Exclude<UntestedGroupId, 'other'>; prefixes: readonly string[] }> = [
  { id: 'shadows', prefixes: ['shadow_', 'directional_', 'local_shadow', 'rt_', 'bvh_', 'world_height_shadow'] },
  { id: 'lighting', prefixes: ['global_illumination', 'lighting_', 'subsurface_', 'volumetrics_', 'alpha_transmission', 'lens_flares', 'timecycle'] },
  { id: 'water', prefixes: ['water_', 'mirror_', 'reflection_', 'ssro_'] },
  { id: 'detail', prefixes: ['texture_', 'decoration_', 'grass_', 'small_cull', 'people_', 'imposter_'] },
  {
    id: 'world',
    prefixes: ['desired_fps', 'graphics_quality_preset', 'particle_', 'tessellation', 'async_compute', 'damage_', 'decal_',
      'deepsurface_', 'fur_', 'hair_', 'object_detail', 'pom_', 'sharpen_', 'transfer_', 'tree_', 'vehicle_', 'weapon_',
      'map_', 'vrs_'],
  },
];

const GROUP_ORDER: readonly UntestedGroupId[] = ['world', 'shadows', 'lighting', 'water', 'detail', 'other'];

export interface UntestedGroup {
  id: UntestedGroupId;
  title: string;
  keys: string[];
}

export function groupUntested(definitions: readonly SettingDefinition[]): UntestedGroup[] {
  const byGroup = new Map<UntestedGroupId, string[]>(GROUP_ORDER.map((id) => [id, []]));
  for (const { key } of definitions) {
    const group = UNTESTED_GROUPS.find((g) => g.prefixes.some((p) => key.startsWith(p)))?.id ?? 'other';
    byGroup.get(group)!.push(key);
  }
  return GROUP_ORDER.filter((id) => byGroup.get(id)!.length > 0)
    .map((id) => ({ id, title: `settings.untested.group.${id}`, keys: byGroup.get(id)! }));
}

// --- texts of a row ---

export const definitionOf = (row: Row, definitions: readonly SettingDefinition[]): SettingDefinition | undefined =>
  row.source.kind === 'setting' ? definitions.find((d) => d.key === row.source.key) : undefined;

export function rowLabel(row: Row, definition?: SettingDefinition): string {
  return tId(row.label, definition?.label ?? row.source.key);
}

// The row's own hint: its text, else the definition's description; an empty text is no hint.
export function rowHint(row: Row, definition?: SettingDefinition): string {
  if (!row.hint) return '';
  // the shortcuts' places are named as this system names them
  const key = row.id === 'shortcuts' ? systemKey(row.hint) : row.hint;
  return tId(key, definition?.description ?? row.source.key);
}

// --- search ---

export const foldText = (text: string): string =>
  text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();

export interface SearchGroup {
  tab: TabId;
  rows: Row[];
}

// Every row by tab with its folded label and hint, made once per language: a keystroke then
// only compares texts.
export interface SearchIndex {
  tab: TabId;
  rows: Array<{ row: Row; label: string; hint: string }>;
}

export function searchIndex(label: (row: Row) => string, hint: (row: Row) => string,
  extra: Partial<Record<TabId, readonly Row[]>> = {}): SearchIndex[] {
  return TABS.map((tab) => ({
    tab,
    rows: [...tabRows(tab), ...(extra[tab] ?? [])].map((row) => ({ row, label: foldText(label(row)), hint: foldText(hint(row)) })),
  }));
}

// The ids of the rows that match the query; none for an empty query.
export function searchHits(index: readonly SearchIndex[], query: string): Set<string> {
  const folded = foldText(query.trim());
  const hits = new Set<string>();
  if (folded === '') return hits;
  for (const group of index) {
    for (const { row, label, hint } of group.rows) {
      if (label.includes(folded) || hint.includes(folded)) hits.add(row.id);
    }
  }
  return hits;
}

export function searchSettings(query: string, label: (row: Row) => string, hint: (row: Row) => string,
  extra: Partial<Record<TabId, readonly Row[]>> = {}): SearchGroup[] {
  const index = searchIndex(label, hint, extra);
  const hits = searchHits(index, query);
  return index
    .map((group) => ({ tab: group.tab, rows: group.rows.filter((r) => hits.has(r.row.id)).map((r) => r.row) }))
    .filter((group) => group.rows.length > 0);
}

// --- options ---

export function settingOptions(key: string, definitions: readonly SettingDefinition[], current: string): string[] {
  const choices = definitions.find((d) => d.key === key)?.choices ?? [];
  const list = ['default', ...choices];
  if (!list.includes(current)) list.push(current);
  return list;
}

export function choiceLabel(key: string, value: string): string {
  return tId(choiceKey(key, value), value === 'default' ? t('settings.option.auto') : value);
}

// --- sliders ---

const numberOr = (text: string | null | undefined): number | null => {
  if (text === null || text === undefined || text.trim() === '') return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
};

const DEFAULT_IN_DESCRIPTION = /default (?:of|is) (-?\d+(?:\.\d+)?)/;

export function sliderDefault(definition: SettingDefinition | undefined): number | null {
  if (!definition) return null;
  if (definition.defaultDetail === 'off' && definition.choices.includes('off')) return 0;
  const detail = numberOr(definition.defaultDetail);
  if (detail !== null) return detail;
  const m = DEFAULT_IN_DESCRIPTION.exec(definition.description);
  return m ? Number(m[1]) : null;
}

export function sliderPosition(value: string, definition: SettingDefinition | undefined,
  range: Row['range']): number {
  if (value !== 'default') {
    const n = numberOr(value);
    if (n !== null) return n;
    if (value === 'off') return 0;
  }
  return sliderDefault(definition) ?? range?.min ?? 0;
}

// The choice a released slider saves: the numeric choice closest to it, the smaller on a tie.
export function nearestChoice(n: number, definition: SettingDefinition | undefined): string {
  const choices = definition?.choices ?? [];
  if (n === 0 && choices.includes('off') && !choices.includes('0')) return 'off';
  let best: { text: string; value: number } | null = null;
  for (const text of choices) {
    const value = numberOr(text);
    if (value === null) continue;
    const better = best === null || Math.abs(value - n) < Math.abs(best.value - n)
      || (Math.abs(value - n) === Math.abs(best.value - n) && value < best.value);
    if (better) best = { text, value };
  }
  return best ? best.text : String(n);
}

export function sliderText(key: string, n: number): string {
  if (key === 'gamma') return (n * 0.0533 + 1.6).toFixed(2);
  if (key === 'motion_blur_scale') return `${n.toFixed(2)}×`;
  if (key === 'upscaler_sharpening') return n === 0 ? choiceLabel(key, 'off') : n.toFixed(1);
  return String(n);
}

// --- number fields ---

export interface NumberRule {
  min: number;
  unit: string;
  placeholder: string | null;
}

export const NUMBER_RULES: Record<string, NumberRule> = {
  streamBudget: { min: 1, unit: 'settings.unit.mb', placeholder: null },
  vramBudget: { min: 1, unit: 'settings.unit.mb', placeholder: null },
  dsCache: { min: 0, unit: 'settings.unit.gb', placeholder: '256' },
};

export type NumberInput = { ok: true; value: number | null } | { ok: false };

export function parseNumberInput(text: string, min: number): NumberInput {
  const trimmed = text.trim();
  if (trimmed === '') return { ok: true, value: null };
  const n = Number(trimmed);
  if (!Number.isFinite(n) || !Number.isSafeInteger(n) || n < min) return { ok: false };
  return { ok: true, value: n };
}

// --- recommendation ---

export function advisedLabel(key: string, value: string): string {
  if (key === 'console') {
    return t(value === 'series-x' ? 'settings.graphics.console.option.series_x' : 'settings.graphics.console.option.series_s');
  }
  const fallback = value === 'dlss' ? 'DLSS' : value === 'fsr' ? 'FSR' : value;
  return tId(choiceKey(key, value), fallback);
}

export function recommendedSummary(advice: Advice): string {
  const advised = new Map(advice.advised.map((a) => [a.key, a.value]));
  const parts: string[] = [];
  const console = advised.get('console');
  if (console !== undefined) parts.push(advisedLabel('console', console));
  const texture = advised.get('texture_detail');
  if (texture !== undefined) parts.push(t('settings.reco.textures', { value: advisedLabel('texture_detail', texture) }));
  const upscaler = advised.get('upscaler');
  const mode = advised.get('upscaler_mode');
  if (upscaler !== undefined && mode !== undefined) {
    const text = `${advisedLabel('upscaler', upscaler)} ${advisedLabel('upscaler_mode', mode)}`;
    parts.push(upscaler === 'dlss' ? t('settings.reco.dlss', { value: text }) : text);
  }
  const fg = advised.get('frame_generation');
  const generator = advised.get('frame_generator');
  if (fg !== undefined && generator !== undefined) {
    parts.push(`FG ${advisedLabel('frame_generator', generator)} ${fg.replace(/x$/, '×')}`);
  }
  if (advised.get('reflex') === 'on') parts.push('Reflex');
  return parts.join(' · ');
}

// --- applying ---

export interface RowTarget {
  readonly values: Record<string, string>;
  setLaunch<K extends keyof LaunchOptions>(key: K, value: LaunchOptions[K]): void;
  setValue(key: string, value: string): void;
  setMfgUnlocker(on: boolean, hw: HardwareInfo | null): void;
  setGraphicsPreset(preset: GraphicsPreset, hw: HardwareInfo | null): void;
  setLanguage(code: string): void;
  setTheme(id: ThemeId): void;
}

export interface ApplyStores {
  settings: RowTarget;
  hardware: { readonly current: HardwareInfo | null | undefined };
  uiScale: { set(value: number | 'auto'): void };
}

export function applyRowValue(stores: ApplyStores, row: Row, value: string | number | boolean | null): void {
  const { source } = row;
  const hw = stores.hardware.current ?? null;
  const settings = stores.settings;
  switch (source.kind) {
    case 'launch':
      if (source.key === 'useMfgUnlocker') settings.setMfgUnlocker(value === true || value === 'true', hw);
      else if (source.key === 'console') settings.setGraphicsPreset(value as GraphicsPreset, hw);
      else if (source.key === 'subrenderWorkers') settings.setLaunch('subrenderWorkers', Number(value));
      else settings.setLaunch(source.key, value as never);
      return;
    case 'setting': {
      const text = String(value);
      const companions = companionChanges(source.key, text, settings.values, hw);
      settings.setValue(source.key, text);
      for (const change of companions) settings.setValue(change.key, change.value);
      return;
    }
    case 'app':
      if (source.key === 'language') settings.setLanguage(String(value));
      else if (source.key === 'theme') settings.setTheme(value as ThemeId);
      else stores.uiScale.set(value === 'auto' ? 'auto' : Number(value) / 100);
      return;
    default:
  }
}

// Shared with the shortcuts prompt: one notice key, so the latest outcome replaces the last.
export async function createShortcutsWithNotice(commands: Pick<Commands, 'createShortcuts'>,
  notify: (notice: Notice) => unknown): Promise<boolean> {
  try {
    const written = await commands.createShortcuts();
    notify(written.missingDesktop === null
      ? { tone: 'info', title: t(systemKey('shortcuts.done')), key: 'shortcuts' }
      : { tone: 'warn', title: t(systemKey('shortcuts.menu_only')), body: t('shortcuts.no_desktop', { folder: written.missingDesktop }),
          key: 'shortcuts' });
    return true;
  } catch (e) {
    notify({ tone: 'error', title: t('shortcuts.failed'), body: errorText(e), key: 'shortcuts' });
    return false;
  }
}

// --- options of a game-setting row ---

export interface RowOptionView {
  value: string;
  label: string;
  disabled?: boolean;
  title?: string;
}

// Under an active cap only the allowed choices remain; while XeFG is limited to 2× the faster
// multiples stay listed but cannot be chosen.
export function settingRowOptions(key: string, definitions: readonly SettingDefinition[], current: string,
  launchText: string | null | undefined, xefgLimit: boolean): RowOptionView[] {
  const cap = activeCap(key, launchText);
  return settingOptions(key, definitions, current)
    .filter((value) => capAllows(cap, value))
    .map((value) => {
      const option: RowOptionView = { value, label: choiceLabel(key, value) };
      if (xefgLimit && key === 'frame_generation' && aboveTwoX(value)) {
        option.disabled = true;
        option.title = t('settings.upscaling.xefg.two_times');
      }
      return option;
    });
}

// --- the DLSS 5 section ---

export interface Dlss5View {
  native: boolean;
  packageId: 'dlss-nr' | 'dlss-nr-compat';
  hint: string;
  callout: 'dlss-nr-callout' | 'dlss-nr-compat-callout';
  // the state, source and size texts; null while the package is not listed
  state: string | null;
  source: string;
  size: string | null;
  sourceLink: boolean;
  download: string | null;
  remove: boolean;
  // "Not available in this build: …" in place of a download that could only fail
  unavailable: string | null;
}

// `unavailableName` names the package when this build cannot fetch it.
export function dlss5View(
  hw: HardwareInfo | null | undefined, status: string | null, neuralSetting: string, unavailableName: string | null = null,
): Dlss5View | null {
  if (!canUseDlss5(hw)) return null;
  const native = hasNativeDlss5(hw);
  const base = native ? 'settings.upscaling.dlssNr.' : 'settings.upscaling.dlssNr.compat_';
  const offered = status !== null && status !== 'Verified' && status !== 'Present';
  const fetchable = offered && unavailableName === null;
  let state: string | null = null;
  if (status === 'Verified') state = t(`${base}installed`);
  else if (status === 'Present') state = t('pages.runtime.present');
  else if (status === 'Installed') state = t(`${base}mismatched`);
  else if (status !== null) state = t(neuralSetting === 'on' && fetchable ? `${base}needed` : `${base}missing`);
  return {
    native,
    packageId: native ? 'dlss-nr' : 'dlss-nr-compat',
    hint: t(native ? 'settings.upscaling.dlssNr.hint' : 'settings.upscaling.dlssNr.compat_hint'),
    callout: native ? 'dlss-nr-callout' : 'dlss-nr-compat-callout',
    state,
    source: t(`${base}source`),
    size: fetchable ? t(`${base}size`) : null,
    sourceLink: native,
    download: fetchable ? t(native ? 'settings.upscaling.dlssNr.download' : 'settings.upscaling.dlssNr.compat_download') : null,
    remove: status !== null && status !== 'Missing',
    unavailable: offered && unavailableName !== null ? t('setup.runtimes.unavailable', { names: unavailableName }) : null,
  };
}

// Frame Warp is offered on the cards that run DLSS 5, once its package is listed.
export const showsFrameWarp = (hw: HardwareInfo | null | undefined, status: string | null): boolean =>
  canUseDlss5(hw) && status !== null;
