// The launch-options text: "NAME=value" parts separated by ";", CR or LF. The core reads the
// same text by the same rules, so a part rejected here is a part the core never gets.

export interface ParsedLaunchOptions {
  values: Map<string, string>;
  wrong: string[];
}

const NAME = /^TAVERIN_[A-Z0-9_]{1,64}$/;

// The back end trims the Unicode White_Space set. String.prototype.trim differs from it: it
// keeps U+0085 and removes U+FEFF, so a part could be read one way here and another way there.
const WHITE_SPACE = '\\u0009-\\u000D\\u0020\\u0085\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000';
const EDGES = new RegExp(`^[${WHITE_SPACE}]+|[${WHITE_SPACE}]+$`, 'g');

export const trimBlanks = (text: string): string => text.replace(EDGES, '');

export function parseLaunchOptions(text: string | null | undefined): ParsedLaunchOptions {
  const values = new Map<string, string>();
  const wrong: string[] = [];
  for (const raw of (text ?? '').split(/[;\r\n]+/)) {
    const part = trimBlanks(raw);
    if (!part) continue;
    const eq = part.indexOf('=');
    const name = trimBlanks(eq < 0 ? part : part.slice(0, eq));
    let value = eq < 0 ? '' : trimBlanks(part.slice(eq + 1));
    if (value.length >= 2 && (value[0] === '"' || value[0] === "'") && value.at(-1) === value[0]) {
      value = value.slice(1, -1);
    }
    if (eq < 0 || !NAME.test(name) || value.includes('"') || value.includes('\0')) {
      wrong.push(part);
      continue;
    }
    // a repeated name takes the later value and keeps its first place
    values.set(name, value);
  }
  return { values, wrong };
}

export const rejectedLaunchOptions = (text: string | null | undefined): string[] => parseLaunchOptions(text).wrong;

export function launchCacheDir(text: string | null | undefined): string {
  return parseLaunchOptions(text).values.get('TAVERIN_CACHE_DIR') ?? '';
}

export function launchOptionValue(text: string | null | undefined, name: string): string {
  return trimBlanks(parseLaunchOptions(text).values.get(name) ?? '');
}
