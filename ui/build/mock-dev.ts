// In the development server only, the page gets the mock back end before its own script.
// A build never contains it.
import type { Plugin } from 'vite';

export function mockShellInDev(): Plugin {
  return {
    name: 'velmo-mock-shell',
    apply: 'serve',
    transformIndexHtml() {
      return [{ tag: 'script', attrs: { type: 'module', src: '/mock/dev.ts' }, injectTo: 'head-prepend' }];
    },
  };
}
