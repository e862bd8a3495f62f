// The recommended settings for a graphics card: the Play page's hint applies them, the
// Settings page shows the same advice.
import type { HardwareInfo, LaunchOptions, SettingValues } from '../backend/types';
import { isNvidia, vramPreset } from '../settings/hardware';
import { valueOrDefault } from '../settings/rules';

export interface AdviceItem {
  key: string;
  kind: 'launch' | 'setting';
  value: string;
}

export interface Advice {
  gpu: string | null;
  vramGb: number | null;
  nvidia: boolean;
  advised: AdviceItem[];
}

export function adviceFor(hw: HardwareInfo | null | undefined): Advice | null {
  if (!hw) return null;
  const gpu = hw.gpu ? hw.gpu : null;
  const gib = (hw.vramBytes ?? 0) / 2 ** 30;
  const vramGb = gib > 0 ? Math.round(gib) : null;
  const nvidia = gpu !== null && isNvidia(hw);
  const preset = vramPreset(hw);
  const advised: AdviceItem[] = [];
  if (preset) {
    advised.push({ key: 'console', kind: 'launch', value: preset.console });
    if (preset.texture !== 'default') advised.push({ key: 'texture_detail', kind: 'setting', value: preset.texture });
  }
  const vendorTool = nvidia ? 'dlss' : 'fsr';
  advised.push(
    { key: 'upscaler', kind: 'setting', value: vendorTool },
    { key: 'upscaler_mode', kind: 'setting', value: 'quality' },
    { key: 'frame_generation', kind: 'setting', value: '2x' },
    { key: 'frame_generator', kind: 'setting', value: vendorTool },
  );
  if (nvidia) advised.push({ key: 'reflex', kind: 'setting', value: 'on' });
  return { gpu, vramGb, nvidia, advised };
}

export function currentValue(item: AdviceItem, launch: LaunchOptions, values: SettingValues): string {
  if (item.kind === 'launch') {
    const v = launch[item.key as keyof LaunchOptions];
    return v === null || v === undefined ? '' : String(v);
  }
  return valueOrDefault(values, item.key);
}

export const differences = (advice: Advice, launch: LaunchOptions, values: SettingValues): AdviceItem[] =>
  advice.advised.filter((item) => currentValue(item, launch, values) !== item.value);

export const adviceApplied = (advice: Advice | null, launch: LaunchOptions, values: SettingValues): boolean =>
  advice !== null && differences(advice, launch, values).length === 0;

export interface AdviceTarget {
  readonly config: { launch: LaunchOptions };
  readonly values: SettingValues;
  setLaunch<K extends keyof LaunchOptions>(key: K, value: LaunchOptions[K]): void;
  setValue(key: string, value: string): void;
  flush(): Promise<unknown>;
}

export async function applyAdvice(advice: Advice, settings: AdviceTarget): Promise<void> {
  for (const item of differences(advice, settings.config.launch, settings.values)) {
    if (item.kind === 'launch') settings.setLaunch(item.key as keyof LaunchOptions, item.value as never);
    else settings.setValue(item.key, item.value);
  }
  await settings.flush();
}
