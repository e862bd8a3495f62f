// The launch-options text: "NAME=value" parts separated by ";", CR or LF. The core reads the
// same text by the same rules, so a part rejected here is a part the core never gets.

export interface ParsedLaunchOptions {
  values: Map<string, string>;
  wrong: string[];
}

const NAME = /^TAVERIN_[A-Z0-9_]{1,64}$/;

export function parseLaunchOptions(text: string): ParsedLaunchOptions {
  const values = new Map<string, string>();
  const wrong: string[] = [];
  for (const raw of (text ?? '').split(/[;\r\n]+/)) {
    const part = raw.trim();
    if (!part) continue;
    const eq = part.indexOf('=');
    const name = (eq < 0 ? part : part.slice(0, eq)).trim();
    let value = eq < 0 ? '' : part.slice(eq + 1).trim();
    if (value.length >= 2 && (value[0] === '"' || value[0] === "'") && value.at(-1) === value[0]) {
      value = value.slice(1, -1);
    }
    if (eq < 0 || !NAME.test(name) || value.includes('"') || value.includes('\0')) {
      wrong.push(part);
      continue;
    }
    values.set(name, value);
  }
  return { values, wrong };
}

export function launchCacheDir(text: string): string {
  return parseLaunchOptions(text).values.get('TAVERIN_CACHE_DIR') ?? '';
}
