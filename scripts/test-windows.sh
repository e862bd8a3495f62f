#!/usr/bin/env bash
# Cross-builds the Windows platform layer, the portable modules and their tests with mingw-w64
# and runs the tests under Wine, in a Wine prefix of their own made in a temporary folder.
#   scripts/test-windows.sh [build folder]
# The cross build goes into <build folder>/windows, or into build-windows/ without one.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

run_tests() {
  local dir=$1
  wine_root=$(mktemp -d "${TMPDIR:-/tmp}/velmo-wine.XXXXXX")
  export WINEPREFIX="$wine_root/prefix" WINEARCH=win64 WINEDEBUG=-all
  # No Mono or Gecko: nothing here needs them, and their installers would ask for the network.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$wine_root"' EXIT
  if ! timeout 120 wineboot -i >/dev/null 2>&1; then
    echo "The Wine prefix could not be made" >&2
    return 1
  fi
  # A child that crashes on purpose ends at once instead of waiting for a debugger.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1 || true

  local failed=0 name exe rc
  while read -r name <&3; do
    exe="$dir/tests/$name"
    echo "-- $name"
    if [[ ! -f "$exe" ]]; then
      echo "$name was not built" >&2
      failed=1
      continue
    fi
    rc=0
    timeout 180 wine "$exe" --gtest_brief=1 </dev/null >"$wine_root/output.txt" 2>&1 || rc=$?
    # Wine's own note on the crash a test causes on purpose is no failure.
    grep -v '^wine: Unhandled page fault' "$wine_root/output.txt" || true
    ((rc == 0)) || failed=1
  done 3<"$dir/test-programs.txt"
  return $failed
}

if [[ "${1:-}" == --run-tests ]]; then
  run_tests "$2"
  exit $?
fi

if [[ -n "${1:-}" ]]; then out="$1/windows"; else out="$here/build-windows"; fi
for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: scripts/setup.sh installs it" >&2
    exit 1
  fi
done

mkdir -p "$out"
echo "-- Cross-building into $out"
cmake -S "$here/windows" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  >"$out/configure.log" 2>&1 || { cat "$out/configure.log" >&2; exit 1; }
# What is left out and why, an entry a line.
grep -hE "not built for Windows|Not built for Windows|not run on Windows" "$out/configure.log" |
  sed 's/^-- //; s/; /\n    /g' || true
build_failed=0
# Keep going past a module that fails, so that the tests that did build still run.
if ! cmake --build "$out" -j "${JOBS:-4}" -- -k 0 >"$out/build.log" 2>&1; then
  build_failed=1
  echo "The Windows build failed (all of it in $out/build.log):" >&2
  grep -E "^FAILED:|error:|Error:" "$out/build.log" | head -40 >&2
fi

tests_failed=0
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
  # The window tests need a display; one X server serves the whole run, from a server number of
  # its own since make test starts other X servers at the same moment.
  xvfb-run -a -n 300 -s "-screen 0 1280x1024x24" "$0" --run-tests "$out" || tests_failed=1
else
  "$0" --run-tests "$out" || tests_failed=1
fi

if ((build_failed || tests_failed)); then
  echo "Windows build under Wine: FAILED" >&2
  exit 1
fi
echo "Windows build under Wine: all tests passed"
