#!/usr/bin/env bash
# Holds the layers of src/ to their order: a file includes only its own layer and those below.
#   platform < ground of main < settings < process < mods, runtimes < pcsetup, diagnostics
#   < benchmark < updater, selfinstall < the command table, start-up and the window shell
# The platform layer includes nothing of ours but itself. Prints each include that points up.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

# The layer of a file or include path under src/; empty for a path outside the layers.
layer_of() {
  case "$1" in
    main/shell/* | main/main.cpp | main/command_table.cpp) echo 8 ;;
    platform/*) echo 0 ;;
    main/*) echo 1 ;;
    settings/*) echo 2 ;;
    process/*) echo 3 ;;
    mods/* | runtimes/*) echo 4 ;;
    pcsetup/* | diagnostics/*) echo 5 ;;
    benchmark/*) echo 6 ;;
    updater/* | selfinstall/*) echo 7 ;;
  esac
}

names=(platform "the ground of main" settings process "mods and runtimes"
  "pc setup and diagnostics" benchmark "updater and self-install" "the command table and shell")
bad=0
while IFS= read -r -d '' file; do
  rel=${file#src/}
  from=$(layer_of "$rel")
  if [[ -z "$from" ]]; then
    echo "$file: in no layer (add its folder to scripts/check-layers.sh)"
    bad=1
    continue
  fi
  while IFS= read -r inc; do
    to=$(layer_of "$inc")
    if [[ -z "$to" ]]; then
      echo "$file: includes \"$inc\", which is in no layer"
      bad=1
    elif ((to > from)); then
      echo "$file: includes \"$inc\" of ${names[to]}, above ${names[from]}"
      bad=1
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
done < <(find src -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0 | sort -z)

if ((bad)); then
  echo "Layer check failed: move the shared part down to the layer both stand on" >&2
  exit 1
fi
echo "Layers: every include points down"
