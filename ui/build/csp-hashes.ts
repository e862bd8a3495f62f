// Writes dist/.csp-hashes.json: the script-src hash source of every script the build emits,
// computed over the exact bytes on disk, for the shell to add to the page's security policy.
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import type { Plugin } from 'vite';

export function hashSource(bytes: Buffer | string): string {
  return `'sha256-${createHash('sha256').update(bytes).digest('base64')}'`;
}

function scripts(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return scripts(path);
    return /\.m?js$/.test(entry.name) ? [path] : [];
  });
}

export function cspHashes(): Plugin {
  let outDir = 'dist';
  return {
    name: 'velmo-csp-hashes',
    apply: 'build',
    configResolved(config) {
      outDir = config.build.outDir.startsWith('/') ? config.build.outDir : join(config.root, config.build.outDir);
    },
    closeBundle() {
      const found = scripts(outDir).sort((a, b) => relative(outDir, a).localeCompare(relative(outDir, b)));
      const sources = found.map((path) => hashSource(readFileSync(path)));
      writeFileSync(join(outDir, '.csp-hashes.json'), `${JSON.stringify(sources, null, 2)}\n`);
    },
  };
}
