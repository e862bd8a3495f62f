#!/usr/bin/env bash
# Runs every test: the C++ tests under CTest (inside an X server; each window test starts one of its own),
# the same C++ tests built with AddressSanitizer and UndefinedBehaviorSanitizer, the front end's
# tests, and the Windows build's tests under Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
jobs=${JOBS:-$(nproc)}

echo "== Layers"
"$here/scripts/check-layers.sh"

echo "== C++ tests"
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300

echo "== C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer"
"$here/scripts/test-sanitized.sh" address,undefined "$build-asan"

if [[ -f "$here/ui/package.json" ]]; then
  echo "== Front-end tests"
  (cd "$here/ui" && npm test)
fi

if [[ -x "$here/scripts/test-windows.sh" ]]; then
  echo "== Windows build under Wine"
  "$here/scripts/test-windows.sh"
fi
