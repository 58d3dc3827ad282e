#!/bin/sh
# Shows the window on a virtual X server — a four-branch crossing with a two-segment verge and
# its preview — and saves its picture as docs/knotenwerk.png.
#   scripts/screenshot.sh [BUILD_DIR]      (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
exe=$build/knotenwerk-screenshot
[ -x "$exe" ] || { echo "knotenwerk-screenshot fehlt in $build (cmake --build $build --target knotenwerk-screenshot)" >&2; exit 1; }
out=$root/docs/knotenwerk.png
mkdir -p "$root/docs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$exe" "$out"
[ -s "$out" ] || { echo "kein Bild entstanden" >&2; exit 1; }
echo "$out"
