#!/usr/bin/env bash
# knotenwerk.exe under Wine on an X server without OpenGL (no GLX): the 3D switch, pressed,
# names itself unavailable and the top view stays, unchanged. Waits by polling, never by a
# fixed sleep.
#   tests/win32/window_without_opengl.sh KNOTENWERK_EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$(realpath "$1")

if [ -z "${KW_WINE_UNDER_XVFB:-}" ]; then
    export KW_WINE_UNDER_XVFB=1
    exec "$root/scripts/xvfb.sh" "-screen 0 1400x1000x24 -dpi 96 -extension GLX" bash "$0" "$@"
fi

# A Wine prefix of its own: Wine ties a prefix to the X display of its first program, and the
# other window test may run at the same time on another display.
export KW_WINDOW_WINEPREFIX=${KW_WINDOW_WINEPREFIX:-$(dirname "$exe")/wine-window-without-opengl}
# shellcheck source=tests/win32/wine-window.sh
. "$here/wine-window.sh"

switches() {
    import -window "$main" -crop "400x24+$preview_left+8" +repage "$work/switches.ppm" 2>/dev/null
}

start_window "$exe"
xdotool mousemove 0 999
wait_views "the top view is not there" true
cp "$work/views.ppm" top.ppm
switches
cp "$work/switches.ppm" before.ppm
press_next_switch
# The 3D switch takes its longer words ("3D nicht verfügbar") in the same step in which the
# window decides to keep the top view.
for _ in $(seq 150); do
    switches
    same_pixels "$work/switches.ppm" before.ppm || break
    sleep 0.1
done
same_pixels "$work/switches.ppm" before.ppm && fail "the 3D switch does not change"
wait_views "the top view does not stay" same_pixels "$work/views.ppm" top.ppm
echo "ok"
