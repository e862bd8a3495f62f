#!/usr/bin/env bash
# Runs every test: the C++ tests under CTest (inside an X server; each window test starts one of its own),
# the same C++ tests built with AddressSanitizer and UndefinedBehaviorSanitizer, the front end's
# tests, and the Windows build's tests under Wine (beside the front end's, which leave cores idle).
# Each stage's time is printed at the end, so a slow one shows.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
jobs=${JOBS:-$(nproc)}
logs=$(mktemp -d "${TMPDIR:-/tmp}/velmo-test.XXXXXX")
trap 'rm -rf "$logs"' EXIT

times=()
failed=()
# stage NAME COMMAND...: runs it, notes its time and whether it failed.
stage() {
  local name=$1 start=$SECONDS rc=0
  shift
  echo "== $name"
  "$@" || rc=$?
  times+=("$(printf '%5d s  %s%s' $((SECONDS - start)) "$name" "$( ((rc)) && echo '  FAILED')")")
  ((rc == 0)) || failed+=("$name")
  return 0
}

cpp_tests() {
  xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
}

stage "Layers" "$here/scripts/check-layers.sh"
# A layer pointing up is a fault of the change itself: nothing else is worth running on it.
((${#failed[@]} == 0)) || { printf '%s\n' "${times[@]}"; exit 1; }

stage "C++ tests" cpp_tests
stage "C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer" \
  "$here/scripts/test-sanitized.sh" address,undefined "$build-asan"

windows_pid=
if [[ -x "$here/scripts/test-windows.sh" ]]; then
  windows_start=$SECONDS
  "$here/scripts/test-windows.sh" "$build" >"$logs/windows.txt" 2>&1 &
  windows_pid=$!
fi
if [[ -f "$here/ui/package.json" ]]; then
  stage "Front-end tests" bash -c "cd '$here/ui' && npm test"
fi
if [[ -n "$windows_pid" ]]; then
  echo "== Windows build under Wine (run beside the front end's tests)"
  rc=0
  wait "$windows_pid" || rc=$?
  cat "$logs/windows.txt"
  times+=("$(printf '%5d s  %s%s' $((SECONDS - windows_start)) "Windows build under Wine (beside the front end)" "$( ((rc)) && echo '  FAILED')")")
  ((rc == 0)) || failed+=("Windows build under Wine")
fi

echo "== Time of each stage"
printf '%s\n' "${times[@]}"
if ((${#failed[@]})); then
  echo "Failed: ${failed[*]}" >&2
  exit 1
fi
echo "All tests passed"
