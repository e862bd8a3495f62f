#!/usr/bin/env bash
# Runs the benchmarks in bench/ and prints what each measured.
set -euo pipefail
build=${1:-build}
for b in "$build"/bench/bench_*; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  xvfb-run -a -s "-screen 0 1920x1080x24" "$b"
done
