import { readStored, writeStored } from '../lib/storage';

export type UiScale = number | 'auto';
export const UI_SCALE_KEY = 'velmo.uiScale';

export function readUiScale(): UiScale {
  const stored = readStored(UI_SCALE_KEY);
  if (stored === null || stored.trim() === '') return 'auto';
  const value = Number(stored);
  return Number.isFinite(value) && value > 0 ? value : 'auto';
}

export class UiScaleStore {
  setting = $state<UiScale>(readUiScale());

  set = (value: UiScale): void => {
    this.setting = value;
    writeStored(UI_SCALE_KEY, String(value));
  };
}

// The frame is laid out for 1040 by 700 and then scaled to the window.
export const BASE_WIDTH = 1040;
export const BASE_HEIGHT = 700;
const MIN_ZOOM = 0.85;
const MAX_ZOOM = 1.5;

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

const isSize = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export function computeZoom(width: number, height: number, setting: UiScale | unknown): number {
  const fit = Math.min(width / BASE_WIDTH, height / BASE_HEIGHT);
  if (!Number.isFinite(fit) || fit <= 0) return MIN_ZOOM;
  const target = isSize(setting) ? clamp(setting, MIN_ZOOM, MAX_ZOOM) : clamp(fit, MIN_ZOOM, MAX_ZOOM);
  return Math.min(target, fit);
}

export function limitedZoom(width: number, height: number, setting: UiScale | unknown): number | null {
  if (!isSize(setting)) return null;
  const zoom = computeZoom(width, height, setting);
  return zoom < clamp(setting, MIN_ZOOM, MAX_ZOOM) ? zoom : null;
}
