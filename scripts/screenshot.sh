#!/bin/sh
# Shows the window on a virtual X server — a four-branch crossing with a two-segment verge and
# its preview — and saves its picture as docs/knotenwerk.png; then the 3D view of a crossing
# whose verge falls into a ditch and rises again as docs/knotenwerk-3d.png (drawn by the
# server's OpenGL, Mesa's software renderer under Xvfb).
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

exe3d=$build/knotenwerk-screenshot-3d
[ -x "$exe3d" ] || { echo "knotenwerk-screenshot-3d fehlt in $build (cmake --build $build --target knotenwerk-screenshot-3d)" >&2; exit 1; }
out3d=$root/docs/knotenwerk-3d.png
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24 -dpi 96" "$exe3d" "$out3d"
[ -s "$out3d" ] || { echo "kein 3D-Bild entstanden" >&2; exit 1; }
echo "$out3d"
