// Node with the browser's way of compiling: Svelte's stores are built for the client, so their
// effects run in the tests as they do in the page.
import type { Environment } from 'vitest/environments';

export default <Environment>{
  name: 'web-node',
  transformMode: 'web',
  setup() {
    return { teardown() {} };
  },
};
