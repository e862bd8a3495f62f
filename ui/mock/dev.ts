// Loaded by the development server only: the page runs against the mock back end. A scenario
// can be given as JSON in the page's `mock` query parameter.
import { installMockShell, type MockScenario } from './shell';

let scenario: MockScenario = {};
const given = new URLSearchParams(location.search).get('mock');
if (given) {
  try {
    scenario = JSON.parse(given);
  } catch {
    console.warn('The mock scenario in the address is not JSON; using the default one.');
  }
}
// Inside the launcher the shell's own bridge is already there and stays the only one.
if (!window.velmoShell) installMockShell(window, scenario);
