// Once for all browser tests: build the front end into its own folder (never into dist, which
// the launcher's build embeds), bundle the mock back end, and serve both.
import { build as esbuild } from 'esbuild';
import { build } from 'vite';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { TestProject } from 'vitest/node';
import { serve } from './server';

const HERE = fileURLToPath(new URL('.', import.meta.url));
export const OUT = join(HERE, '../../test-results');

export default async function setup(project: TestProject) {
  const dist = join(OUT, 'dist');
  await build({ logLevel: 'warn', build: { outDir: dist, emptyOutDir: true } });
  const mock = await esbuild({
    entryPoints: [join(HERE, '../../mock/browser.ts')],
    bundle: true,
    format: 'iife',
    write: false,
    target: 'es2022',
  });
  mkdirSync(OUT, { recursive: true });
  const mockFile = join(OUT, 'mock-shell.js');
  writeFileSync(mockFile, mock.outputFiles[0].text);
  const { server, url } = await serve(dist);
  project.provide('baseUrl', url);
  project.provide('mockFile', mockFile);
  project.provide('dist', dist);
  return () => new Promise<void>((resolve) => server.close(() => resolve()));
}

declare module 'vitest' {
  export interface ProvidedContext {
    baseUrl: string;
    mockFile: string;
    dist: string;
  }
}
