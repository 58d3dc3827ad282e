#!/usr/bin/env bash
# knotenwerk.exe end to end under Wine, on a private Xvfb with openbox, driven by keyboard as
# a user drives it: types into boxes and tabs through them, saves through the real save
# dialog as .i3d (a name without extension) and as .glb, loads a parameter file through the
# real open dialog, presses Go, and compares every file with what knotenwerk-cli.exe writes
# for the same inputs; a bad number gives the German error box; closing writes
# Knotenwerk.ini. Windows are waited for by name, polling, never by a fixed sleep.
#   tests/win32/window_under_wine.sh KNOTENWERK_EXE KNOTENWERK_CLI_EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$(realpath "$1")
cli=$(realpath "$2")

if [ -z "${KW_WINE_UNDER_XVFB:-}" ]; then
    export KW_WINE_UNDER_XVFB=1
    exec "$root/scripts/xvfb.sh" "-screen 0 1400x1000x24 -dpi 96" bash "$0" "$@"
fi

# shellcheck source=tests/win32/wine-window.sh
. "$here/wine-window.sh"

same_bytes() {
    cmp "$1" "$2" || fail "$1 and $2 differ"
}

cp "$root/examples/x-kreuzung.ini" x.ini
start_window "$exe"

# The 3D view draws: the switch right of "Draufsicht" shows the crossing lit, road in the
# middle; a drag turns it; Ctrl+0 brings back the very first view; "Draufsicht" the top view.
road=$(awk -F'[{}, ]+' '/Rgb road\{/ { print $4, $5, $6 }' "$root/view/Palette.h")
road_in_middle() {
    local width height r g b want_r want_g want_b
    read -r width height < <(identify -format '%w %h\n' "$work/views.ppm")
    read -r r g b < <(pixel "$work/views.ppm" $((width / 2)) $((height / 2)))
    read -r want_r want_g want_b <<<"$road"
    [ $((r - want_r)) -le 2 ] && [ $((want_r - r)) -le 2 ] && [ $((g - want_g)) -le 2 ] &&
        [ $((want_g - g)) -le 2 ] && [ $((b - want_b)) -le 2 ] && [ $((want_b - b)) -le 2 ]
}
shown_3d() {
    road_in_middle && ! same_pixels "$work/views.ppm" top.ppm
}
# The pointer stays off the window but for its clicks, so that no tooltip stands in a shot.
xdotool mousemove 0 999
wait_views "the top view shows no road in its middle" road_in_middle
cp "$work/views.ppm" top.ppm
press_next_switch
wait_views "the 3D view shows no lit road in its middle" shown_3d
cp "$work/views.ppm" start-view.ppm
read -r width height < <(identify -format '%w %h\n' start-view.ppm)
# Wine hands on the pointer's newest place with every mouse message it takes from the X
# server: the button is let go only once the turn is seen.
xdotool mousemove --window "$main" $((preview_left + width / 2)) $((views_top + height / 2)) mousedown 1
xdotool mousemove_relative 40 15
wait_views "a drag does not turn the 3D view" eval '! same_pixels "$work/views.ppm" start-view.ppm'
xdotool mouseup 1 mousemove 0 999
keys ctrl+0
wait_views "Ctrl+0 does not bring back the first 3D view" same_pixels "$work/views.ppm" start-view.ppm
xdotool mousemove --window "$main" $((preview_left + 4)) "$switches_y" click 1 mousemove 0 999
wait_views "Draufsicht does not bring back the top view" same_pixels "$work/views.ppm" top.ppm

# Start-up: the focus is on "i3d-File"; Tab passes the file name and reaches "Breite" (Go is
# greyed and the verge is off).
keys Tab Tab Tab
type_text "9,5"
keys Tab
# Back to "i3d-File", then the save dialog with a name without extension: the chosen type's.
keys shift+Tab shift+Tab shift+Tab shift+Tab
through_dialog 'Speichern|Save' kreuzung
keys Tab Tab space
wait_file kreuzung.i3d
# Again, as glTF binary.
keys shift+Tab shift+Tab
through_dialog 'Speichern|Save' kreuzung.glb
keys Tab Tab space
wait_file kreuzung.glb
# The parameters as saved by "Save Parameter", run by the command-line tool.
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
through_dialog 'Speichern|Save' parameter.ini
wait_file parameter.ini
wine "$cli" parameter.ini -o cli.i3d -o cli.glb >/dev/null 2>&1 </dev/null || fail "knotenwerk-cli.exe failed"
same_bytes kreuzung.i3d cli.i3d
same_bytes kreuzung.glb cli.glb

# The typed width went into the run, and nothing was lost on the way.
grep -q '^Breite=9,5' parameter.ini || fail "the typed width is not in parameter.ini"

# A parameter file through the open dialog, then Go: the same bytes as the tool's for that file.
keys shift+Tab
through_dialog 'ffnen|Open' x.ini
keys Tab Tab Tab Tab Tab Tab Tab space
wine "$cli" x.ini -o cli-x.glb >/dev/null 2>&1 </dev/null || fail "knotenwerk-cli.exe failed on x.ini"
for _ in $(seq 600); do cmp -s kreuzung.glb cli-x.glb && break; sleep 0.1; done
same_bytes kreuzung.glb cli-x.glb

# A width that is no number: Go shows the German error box.
keys Tab Tab
type_text "abc"
keys shift+Tab shift+Tab space
box=$(wait_window '^Fehler$')
focus "$box"
keys Return
wait_gone '^Fehler$'
focus "$main"

# Closing asks nothing and writes the settings file.
[ ! -e Knotenwerk.ini ] || fail "Knotenwerk.ini before the close"
keys alt+F4
for _ in $(seq 600); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the window does not close"
app=
grep -q 'minWinkel' Knotenwerk.ini || fail "Knotenwerk.ini without minWinkel"
grep -q 'ScreenPos_Top' Knotenwerk.ini || fail "Knotenwerk.ini without the window's place"

echo "ok"
