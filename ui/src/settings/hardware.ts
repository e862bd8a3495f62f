// What the settings, the runtime packages and the checks read of the graphics card. Every rule
// takes a missing hardware record and says what it answers then.
import type { HardwareInfo } from '../backend/types';

export type Hw = HardwareInfo | null | undefined;

const NVIDIA_VENDOR = 0x10de;
const MIB = 1024 * 1024;
const GIB = 1024 * MIB;

// The card name every card test reads: a known series stands for its 60 model.
export function cardName(hw: Hw): string {
  if (hw?.series) return `NVIDIA GeForce RTX ${hw.series}60`;
  return hw?.gpu ?? '';
}

export const isRtx20or30 = (hw: Hw): boolean => /rtx\s*(20|30)\d0/i.test(cardName(hw));
export const isRtx40or50 = (hw: Hw): boolean => /\brtx\s*[45]0[5-9]0\b/i.test(cardName(hw));

export function hasNativeDlss5(hw: Hw): boolean {
  const name = cardName(hw).toUpperCase();
  if (name.includes('BLACKWELL')) return true;
  if (name.includes('QUADRO') || name.includes('RTX 5000') || /\bADA\b/.test(name)) return false;
  return name.includes('RTX 50');
}

// Cards that run the compatibility build: GeForce RTX 20 to 40, and the workstation cards of
// the Ampere (A…) and Ada generations.
export function hasCompatDlss5(hw: Hw): boolean {
  const tokens = cardName(hw).toUpperCase().split(' ').filter((t) => t !== '');
  const at = tokens.indexOf('RTX');
  if (at < 0 || at + 1 >= tokens.length) return false;
  const model = tokens[at + 1];
  if (at > 0 && tokens[at - 1] === 'GEFORCE') return /^[234]0[1-9]\d(?:TI|D)?$/.test(model);
  if (!(at === 0 || (at === 1 && tokens[0] === 'NVIDIA'))) return false;
  const rest = tokens.slice(at + 2).join(' ').replace(/ ?\b(?:LAPTOP|MOBILE)(?: GPU)?$/, '');
  return (/^A(?:400|500|1000|2000|3000|4000|4500|5000|5500|6000)$/.test(model) && /^(?:(?:6|8|12)GB)?$/.test(rest))
    || (/^(?:2000|3000|3500|4000|5000|6000)$/.test(model) && /^(?:SFF )?ADA(?: GENERATION)?$/.test(rest));
}

export const canUseDlss5 = (hw: Hw): boolean => hasNativeDlss5(hw) || hasCompatDlss5(hw);

// An unknown card counts as NVIDIA's.
export function isNvidia(hw: Hw): boolean {
  if (hw?.vendor) return hw.vendor === NVIDIA_VENDOR;
  if (!hw?.gpu) return true;
  return /nvidia|geforce|\b(rtx|gtx)|\bquadro\b|\btitan\b/i.test(hw.gpu);
}

export const isIntel = (hw: Hw): boolean => !!hw?.gpu && /\bintel\b|\barc\b/i.test(hw.gpu);

export const canRunDlss = (hw: Hw): boolean => isNvidia(hw) && /\brtx\b/i.test(cardName(hw));

export function underTwelveGb(hw: Hw): boolean {
  const mib = (hw?.vramBytes ?? 0) / MIB;
  return mib > 0 && mib < 11500;
}

export interface VramPreset {
  console: 'series-s' | 'series-x';
  texture: 'default' | '2 levels down';
}

export function vramPreset(hw: Hw): VramPreset | null {
  const gib = (hw?.vramBytes ?? 0) / GIB;
  if (gib <= 0) return null;
  if (gib < 7) return { console: 'series-s', texture: '2 levels down' };
  if (gib < 11) return { console: 'series-s', texture: 'default' };
  return { console: 'series-x', texture: 'default' };
}

// Runtime packages as the runtimes store reports them.
export interface PackageRecord {
  id: string;
  status: 'Missing' | 'Installed' | 'Present' | 'Verified' | string;
  onRequest: boolean;
  title?: string;
  unavailable?: string | null;
}

// Every file there and none proven wrong: nothing the launcher could install would do better.
export const isInPlace = (pkg: PackageRecord): boolean => pkg.status === 'Verified' || pkg.status === 'Present';
// Not in place, and this build cannot fetch it: no button may offer what would only fail.
export const cannotFetch = (pkg: PackageRecord): boolean => !isInPlace(pkg) && !!pkg.unavailable;

export function usesRuntime(id: string, hw: Hw): boolean {
  if (!/^(dlss|streamline|mfg)/.test(id)) return true;
  if (!isNvidia(hw)) return false;
  return id !== 'mfg' || isRtx20or30(hw);
}

export const isOnRequestMissing = (pkg: PackageRecord): boolean => pkg.onRequest && pkg.status === 'Missing';

export function autoInstallIds(packages: readonly PackageRecord[], hw: Hw): string[] {
  return packages.filter((p) => p.status === 'Missing' && !p.onRequest && usesRuntime(p.id, hw)).map((p) => p.id);
}
