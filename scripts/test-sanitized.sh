#!/usr/bin/env bash
# Builds the C++ tests with sanitizers in a folder of their own and runs them.
#   scripts/test-sanitized.sh address,undefined [build folder]   (make test: build-asan)
#   scripts/test-sanitized.sh thread [build folder]              (make test-tsan: build-tsan)
# A third argument does only a part: build; run (all the tests); untimed or timed (the tests but
# the transfers timed in fractions of a second, or those alone; make test runs the timed ones
# once nothing else runs beside them).
# The fake programs, some of which crash on purpose, are built without sanitizers. The window's
# tests are left out: they start the whole launcher beside WebKitGTK and GLib, which are not built
# for the sanitizers, and they already run in the plain build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sanitize=${1:?which sanitizers: address,undefined or thread}
case "$sanitize" in
  thread) build=${2:-$here/build-tsan} ;;
  *) build=${2:-$here/build-asan} ;;
esac
jobs=${JOBS:-$(nproc)}
step=${3:-all}
supp="$here/tests/sanitizers"

if [[ "$step" == all || "$step" == build ]]; then
  # -O1 and line tables only: the sanitizers' reports keep their file and line, and the build
  # is much quicker than at -O2 with full debug information.
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DVELMO_SANITIZE="$sanitize" -DVELMO_E2E=OFF -DVELMO_BENCH=OFF >/dev/null
  cmake --build "$build" --target velmo_test_programs -j "$jobs"
fi
[[ "$step" != build ]] || exit 0

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
run_tests() {
  # From a server number of its own: make test starts other X servers at the same moment, and
  # two searches for a free number that start at one place can both take it.
  xvfb-run -a -n 200 -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"
}
# The sanitizers slow everything down (ThreadSanitizer several times over): the transfers from the
# loopback server, whose stalls and time-outs are timed in fractions of a second, run alone after
# the rest.
timed='^(HttpGet|ReleaseDownload|DownloadToFile)\.'
[[ "$step" == timed ]] || run_tests -j "$jobs" -E "$timed"
[[ "$step" == untimed ]] || run_tests -R "$timed"
