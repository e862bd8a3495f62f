#!/usr/bin/env bash
# Runs the benchmarks in bench/ and prints what each measured, then the rows of the table of
# goals that they printed, each from one run against its baseline.
set -euo pipefail
build=${1:-build}
out=$(mktemp)
rows=$(mktemp)
trap 'rm -f "$out" "$rows"' EXIT
for b in "$build"/bench/bench_*; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  if ! xvfb-run -a -s "-screen 0 1920x1080x24" "$b" | tee "$out"; then
    echo "$(basename "$b") failed" | tee -a "$rows"
  fi
  grep '^row |' "$out" >>"$rows" || true
done
echo
echo "== the table: measure | ours / baseline, median of alternating runs | goal | met | load"
cat "$rows"
