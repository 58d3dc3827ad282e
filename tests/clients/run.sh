#!/usr/bin/env bash
# One client test: writes the crossings with kw_client_files into a fresh folder, then judges
# them with the Khronos glTF validator ("validator") or by importing them into Blender
# ("blender"). Exits 77 (skipped) when the client is not installed; scripts/test-deps.sh
# installs both. With KW_REQUIRE_CLIENTS=1 (CI) a missing client is a failure instead.
set -euo pipefail
what="$1" files_tool="$2" out="$3"
here="$(cd "$(dirname "$0")" && pwd)"
missing=77
if [ "${KW_REQUIRE_CLIENTS:-0}" = 1 ]; then missing=1; fi

case "$what" in
validator)
  if ! command -v node >/dev/null || [ ! -d "$here/node_modules/gltf-validator" ]; then
    echo "gltf-validator nicht installiert (bash scripts/test-deps.sh)"; exit "$missing"
  fi ;;
blender)
  # Debian's Blender runs on the system Python, whatever python3 is first on the PATH.
  if ! command -v blender >/dev/null || ! /usr/bin/python3 -c 'import numpy' 2>/dev/null; then
    echo "blender/python3-numpy nicht installiert (bash scripts/test-deps.sh)"; exit "$missing"
  fi ;;
*) echo "unbekannt: $what"; exit 2 ;;
esac

rm -rf "$out"
mkdir -p "$out"
names=$("$files_tool" "$out")

case "$what" in
validator)
  (cd "$out" && node "$here/validate.js" $(for n in $names; do echo "$n.glb"; done)) ;;
blender)
  # Blender reports a failed script only in its output; --python-exit-code makes it the status.
  blender -b --factory-startup --python-exit-code 1 --python "$here/blender_check.py" -- "$out" $names ;;
esac
