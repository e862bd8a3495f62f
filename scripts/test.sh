#!/usr/bin/env bash
# Runs every test: the C++ tests under CTest (inside an X server; each window test starts one of its own),
# the same C++ tests built with AddressSanitizer and UndefinedBehaviorSanitizer, the front end's
# tests, and the Windows build's tests under Wine.
# Work that leaves cores idle runs beside work that needs them: the sanitized build beside the
# plain C++ tests (which mostly wait on their windows), the Windows build and the front end's
# tests beside the sanitized tests; the transfers timed in fractions of a second run last, alone. Builds run at a lower priority, so the tests they share the
# machine with keep their pace. Each stage's time is printed at the end, so a slow one shows.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
jobs=${JOBS:-$(nproc)}
export JOBS=$jobs
logs=$(mktemp -d "${TMPDIR:-/tmp}/velmo-test.XXXXXX")
trap 'rm -rf "$logs"' EXIT

times=()
failed=()
started=$SECONDS
note() {  # note NAME SECONDS RC
  times+=("$(printf '%5d s  %s%s' "$2" "$1" "$( (($3)) && echo '  FAILED')")")
  (($3 == 0)) || failed+=("$1")
}
# stage NAME COMMAND...: runs it in the foreground.
stage() {
  local name=$1 start=$SECONDS rc=0
  shift
  echo "== $name"
  "$@" || rc=$?
  note "$name" $((SECONDS - start)) $rc
}
# beside NAME COMMAND...: starts it in the background, its output kept for `joined`.
declare -A beside_pid beside_start
beside() {
  local name=$1
  shift
  beside_start[$name]=$SECONDS
  "$@" >"$logs/$name.txt" 2>&1 &
  beside_pid[$name]=$!
}
# joined NAME: waits for a stage started beside, then prints its output.
joined() {
  local name=$1 rc=0
  wait "${beside_pid[$name]}" || rc=$?
  echo "== $name (run beside the others)"
  cat "$logs/$name.txt"
  note "$name" $((SECONDS - beside_start[$name])) $rc
}

cpp_tests() {
  xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
}
front_end_tests() {
  cd "$here/ui" && npm test
}

stage "Layers" "$here/scripts/check-layers.sh"
# A layer pointing up is a fault of the change itself: nothing else is worth running on it.
((${#failed[@]} == 0)) || { printf '%s\n' "${times[@]}"; exit 1; }

sanitized="AddressSanitizer and UndefinedBehaviorSanitizer"
beside "Build under $sanitized" nice -n 10 "$here/scripts/test-sanitized.sh" address,undefined "$build-asan" build
stage "C++ tests" cpp_tests
joined "Build under $sanitized"

if [[ -x "$here/scripts/test-windows.sh" ]]; then
  beside "Windows build under Wine" nice -n 10 "$here/scripts/test-windows.sh"
fi
if [[ -f "$here/ui/package.json" ]]; then
  beside "Front-end tests" front_end_tests
fi
asan_built=1
[[ " ${failed[*]} " != *" Build under $sanitized "* ]] || asan_built=0
((asan_built == 0)) || stage "C++ tests under $sanitized" \
  "$here/scripts/test-sanitized.sh" address,undefined "$build-asan" untimed
[[ -z "${beside_pid[Front-end tests]:-}" ]] || joined "Front-end tests"
[[ -z "${beside_pid[Windows build under Wine]:-}" ]] || joined "Windows build under Wine"
# Transfers whose stalls and time-outs are timed in fractions of a second, with nothing beside.
((asan_built == 0)) || stage "Timed transfers under $sanitized" \
  "$here/scripts/test-sanitized.sh" address,undefined "$build-asan" timed

echo "== Time of each stage (all of them: $((SECONDS - started)) s)"
printf '%s\n' "${times[@]}"
if ((${#failed[@]})); then
  printf 'Failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "All tests passed"
