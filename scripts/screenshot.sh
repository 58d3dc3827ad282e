#!/bin/sh
# Shows the window on a virtual X server and saves its picture as docs/knotenwerk.png.
#   scripts/screenshot.sh [BUILD_DIR]      (default: build-qt, then build)
# The program starts in an empty temporary working directory, so no settings file of
# yours is read and none is written; the picture shows the window as it starts.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-}
if [ -z "$build" ]; then
    build=$root/build-qt
    [ -x "$build/knotenwerk" ] || build=$root/build
fi
exe=$build/knotenwerk
[ -x "$exe" ] || { echo "knotenwerk fehlt in $build (cmake --build $build --target knotenwerk)" >&2; exit 1; }
out=$root/docs/knotenwerk.png
mkdir -p "$root/docs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
KNOTENWERK_SCREENSHOT=$out QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$exe"
[ -s "$out" ] || { echo "kein Bild entstanden" >&2; exit 1; }
echo "$out"
