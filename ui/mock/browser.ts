// The mock back end as one script for browser tests: it installs itself with the scenario the
// test placed in window.__velmoMockScenario before the page's own script runs.
import { installMockShell } from './shell';

installMockShell(window, window.__velmoMockScenario ?? {});
