#!/usr/bin/env bash
# Shows knotenwerk.exe under Wine on a virtual X server with the example T crossing loaded
# through its open dialog, and saves the window's picture as docs/knotenwerk-windows.png, then
# switches to the 3D view and saves that picture as docs/knotenwerk-windows-3d.png.
# Wine fills GDI+ polygons without anti-aliasing and its fonts fall back to DejaVu, so the
# picture is compared only with pictures taken under Wine.
#   scripts/screenshot-windows.sh [BUILD_DIR]      (default: build-windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
exe=$build/knotenwerk.exe
[ -f "$exe" ] || { echo "knotenwerk.exe fehlt in $build (bash scripts/windows.sh)" >&2; exit 1; }
if [ -z "${KW_WINE_UNDER_XVFB:-}" ]; then
    export KW_WINE_UNDER_XVFB=1
    exec "$root/scripts/xvfb.sh" "-screen 0 1400x1000x24 -dpi 96" bash "$0" "$build"
fi
# shellcheck source=tests/win32/wine-window.sh
. "$root/tests/win32/wine-window.sh"

cp "$root/examples/t-kreuzung.ini" t-kreuzung.ini
start_window "$exe"
# "Load Parameter" lies five steps back from "i3d-File".
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
through_dialog 'ffnen|Open' t-kreuzung.ini
keys Tab
# The pointer stays off the window, so that no tooltip stands in the picture.
xdotool mousemove 0 999
# The picture is there once two shots half a second apart agree.
steady_shot() {
    local previous= current
    for _ in $(seq 60); do
        import -window "$main" "$work/shot.png"
        current=$(md5sum <"$work/shot.png")
        [ "$current" = "$previous" ] && break
        previous=$current
        sleep 0.5
    done
    cp "$work/shot.png" "$1"
    echo "$1"
}
steady_shot "$root/docs/knotenwerk-windows.png"
# "3D" stands right of the checked "Draufsicht".
press_next_switch
steady_shot "$root/docs/knotenwerk-windows-3d.png"
