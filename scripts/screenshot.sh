#!/bin/sh
# Shows the window on a virtual X server — a four-branch crossing with a two-segment verge and
# its preview — and saves its picture as docs/knotenwerk.png; then opens the save dialog of
# "i3d-File" under a German locale (Qt's own dialog, with Qt's German texts) and saves it as
# docs/save-dialog.png; last the 3D view of a crossing whose verge falls into a ditch and rises
# again as docs/knotenwerk-3d.png (drawn by the server's OpenGL, Mesa's software renderer under
# Xvfb); last the same crossing with its splines, top view and 3D view side by side, as
# docs/knotenwerk-splines.png.
#   scripts/screenshot.sh [BUILD_DIR]      (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
exe=$build/knotenwerk-screenshot
[ -x "$exe" ] || { echo "knotenwerk-screenshot fehlt in $build (cmake --build $build --target knotenwerk-screenshot)" >&2; exit 1; }
out=$root/docs/knotenwerk.png
dialog=$root/docs/save-dialog.png
mkdir -p "$root/docs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Something for the dialog to list: a folder and an earlier crossing.
mkdir Karten
: > kreuzung-alt.i3d
# Qt takes the user's language from these variables; the dialog needs no generated C library
# locale for it.
LANG=de_DE.UTF-8 LANGUAGE=de QT_QPA_PLATFORM=xcb "$root/scripts/xvfb.sh" "-screen 0 1280x1024x24 -dpi 96" "$exe" "$out" "$dialog"
[ -s "$out" ] || { echo "kein Bild entstanden" >&2; exit 1; }
[ -s "$dialog" ] || { echo "kein Bild des Dialogs entstanden" >&2; exit 1; }
echo "$out"
echo "$dialog"

exe3d=$build/knotenwerk-screenshot-3d
[ -x "$exe3d" ] || { echo "knotenwerk-screenshot-3d fehlt in $build (cmake --build $build --target knotenwerk-screenshot-3d)" >&2; exit 1; }
out3d=$root/docs/knotenwerk-3d.png
QT_QPA_PLATFORM=xcb "$root/scripts/xvfb.sh" "-screen 0 1600x1000x24 -dpi 96" "$exe3d" "$out3d"
[ -s "$out3d" ] || { echo "kein 3D-Bild entstanden" >&2; exit 1; }
echo "$out3d"

outSplines=$root/docs/knotenwerk-splines.png
QT_QPA_PLATFORM=xcb "$root/scripts/xvfb.sh" "-screen 0 1600x1000x24 -dpi 96" "$exe3d" --splines "$outSplines"
[ -s "$outSplines" ] || { echo "kein Bild der Splines entstanden" >&2; exit 1; }
echo "$outSplines"
