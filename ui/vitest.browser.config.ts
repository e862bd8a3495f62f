// Browser tests: the built front end in Debian's Chromium, against the mock back end.
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['tests/browser/**/*.test.ts'],
    globalSetup: ['tests/browser/setup.ts'],
    // Bounds on waits gone wrong, not the pace of a test: a loaded machine takes far longer.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // Each file drives a Chromium of its own; four side by side keep within their times on a
    // loaded machine and take a third of the time of one after another.
    fileParallelism: true,
    maxWorkers: 4,
  },
});
