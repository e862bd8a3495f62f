#!/usr/bin/env bash
# Kills each long job that changes the player's files before each of its file operations, then
# KILLS times more (500 by default) at random moments, and prints per job the kills and the
# states a restart did not repair.
set -euo pipefail
build=${1:-build}
"$build/bench/bench_kill_rounds" "${KILLS:-500}"
