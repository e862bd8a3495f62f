import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { cspHashes } from './build/csp-hashes';
import { mockShellInDev } from './build/mock-dev';

// Asset stems the shell's asset table lists, whatever the npm packages call their files.
const STEMS: Record<string, string> = {
  'archivo-latin-wdth-normal': 'archivo-latin',
  'roboto-flex-cyrillic-wdth-normal': 'archivo-cyrillic',
  'jetbrains-mono-latin-400-normal': 'JetBrainsMono-Regular',
  'jetbrains-mono-latin-500-normal': 'JetBrainsMono-Medium',
  'jetbrains-mono-cyrillic-400-normal': 'JetBrainsMono-Regular-cyrillic',
  'jetbrains-mono-cyrillic-500-normal': 'JetBrainsMono-Medium-cyrillic',
};

export default defineConfig({
  plugins: [svelte(), cspHashes(), mockShellInDev()],
  // The track table lives in data/, beside the launcher's other built-in documents.
  server: { port: 1420, strictPort: true, host: '127.0.0.1', fs: { allow: ['..'] } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    // Everything is served from the application's own origin: no data: URLs.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        assetFileNames(info) {
          const name = info.names?.[0] ?? '';
          const dot = name.lastIndexOf('.');
          const stem = dot > 0 ? name.slice(0, dot) : name;
          if (STEMS[stem]) return `assets/${STEMS[stem]}-[hash][extname]`;
          // the one style sheet sits beside the one script under the same stem
          if (stem === 'style') return 'assets/index-[hash][extname]';
          return 'assets/[name]-[hash][extname]';
        },
      },
    },
  },
  // In tests Svelte is taken in its browser form, so the stores' effects run.
  resolve: process.env.VITEST ? { conditions: ['browser'] } : undefined,
  test: {
    include: ['tests/unit/**/*.test.ts'],
    environment: './tests/unit/web-environment.ts',
    // Svelte's runtime goes through the same resolution as the stores, so both use one copy.
    server: { deps: { inline: [/\/svelte\//] } },
  },
});
