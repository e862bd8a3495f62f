#!/usr/bin/env bash
# Fuzzes every target for a while, side by side (make fuzz), in a build of its own with
# AddressSanitizer, UndefinedBehaviorSanitizer and the coverage the driver is guided by.
#   scripts/fuzz.sh [seconds per target]     (FUZZ_SECONDS, 300 by default)
# Inputs that reach new code are kept in build-fuzz/corpus/NAME and tried again next time;
# an input that breaks something is saved in build-fuzz/findings/NAME. Worth keeping as a seed:
# copy it into tests/fuzz/seeds/NAME, where CI replays it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${FUZZ_SECONDS:-300}}
build=${FUZZ_BUILD:-$here/build-fuzz}

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMO_SANITIZE=address,undefined -DVELMO_FUZZ_COVERAGE=ON -DVELMO_E2E=OFF \
  -DVELMO_BENCH=OFF >/dev/null
cmake --build "$build" --target velmo_fuzz_targets -j "${JOBS:-$(nproc)}"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:hard_rss_limit_mb=2048"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=() names=()
for program in "$build"/fuzz/fuzz_*; do
  name=${program##*/fuzz_}
  mkdir -p "$build/corpus/$name" "$build/findings/$name"
  "$program" --seconds "$seconds" --corpus "$build/corpus/$name" \
    --findings "$build/findings/$name" "$here/tests/fuzz/seeds/$name" \
    >"$build/fuzz-$name.log" 2>&1 &
  pids+=($!) names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${names[$i]}: $(grep -E '^fuzz .*runs' "$build/fuzz-${names[$i]}.log" | tail -1)"
  else
    failed=1
    echo "${names[$i]}: FAILED (all of it in $build/fuzz-${names[$i]}.log)"
    grep -E '^fuzz|ERROR|runtime error' "$build/fuzz-${names[$i]}.log" | head -8 | sed 's/^/    /'
  fi
done
exit $failed
