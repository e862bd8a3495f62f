#!/usr/bin/env bash
# Runs the window tests round after round on a machine kept busy by stress-ng, and names every
# test that failed in any round: a window test must hold however slow the machine is.
#   scripts/window-tests-under-load.sh [rounds] [build folder]     (10 rounds, build/)
# LOAD_WORKERS sets how many busy workers run beside the tests (one per core by default; with
# the tests' own work the load average comes to about twice the cores); 0 runs none, for a
# machine that is busy already.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-10}
build=${2:-$here/build}
workers=${LOAD_WORKERS:-$(nproc)}
jobs=${JOBS:-$(nproc)}
if ((workers > 0)); then
  command -v stress-ng >/dev/null || { echo "stress-ng is missing: scripts/setup.sh installs it" >&2; exit 1; }
  stress-ng --cpu "$workers" --cpu-method matrixprod --quiet &
  load=$!
  trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null' EXIT
fi

failures=()
for ((round = 1; round <= rounds; round++)); do
  start=$SECONDS
  log="$build/window-tests-round-$round.log"
  xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$build" -L e2e -j "$jobs" --timeout 300 --output-on-failure >"$log" 2>&1
  failed=$(grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception)\)' "$log" |
           sed -E 's/^\s+[0-9]+ - //')
  read -r load1 _ </proc/loadavg
  echo "round $round: $((SECONDS - start)) s, load average $load1, $( [[ -z "$failed" ]] && echo green || echo "failed: $(echo "$failed" | tr '\n' ' ')")"
  [[ -z "$failed" ]] || failures+=("round $round: $(echo "$failed" | tr '\n' ' ')")
done

if ((${#failures[@]})); then
  printf '%s\n' "${failures[@]}" >&2
  exit 1
fi
echo "All $rounds rounds green"
