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

# A failure is also noted in $KW_WINE_LOG, so that a failure which only the repeat of
# scripts/windows.sh cured stays visible.
fail() {
    echo "FAIL: $*" >&2
    [ -n "${KW_FAIL_SHOT:-}" ] && import -window root "$KW_FAIL_SHOT" 2>/dev/null
    if [ -n "${KW_WINE_LOG:-}" ]; then
        printf '%s window under Wine: %s\n' "$(date +%T)" "$*" >>"$KW_WINE_LOG"
    fi
    exit 1
}
# A Wine prefix of its own: Wine ties its desktop to the X display of the prefix's first
# program, and the build's prefix runs its tests without one.
export WINEPREFIX=${KW_WINDOW_WINEPREFIX:-$(cd "$(dirname "$exe")" && pwd)/wine-window}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Typing umlauts and the decimal comma needs the German keymap before Wine starts.
setxkbmap de 2>/dev/null || true
openbox >/dev/null 2>&1 &
wm=$!
work=$(mktemp -d)
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    kill "$wm" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
export LANG=de_DE.UTF-8
if [ ! -f "$WINEPREFIX/system.reg" ]; then wineboot --init >/dev/null 2>&1; fi

# The id of the visible window whose name matches, waited for up to 60 s.
wait_window() {
    local id
    for _ in $(seq 600); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    fail "no window named '$1'"
}
wait_gone() {
    for _ in $(seq 600); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "window '$1' stays"
}
wait_file() {
    for _ in $(seq 600); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    fail "no file $1"
}
keys() {
    xdotool key --clearmodifiers --delay 60 "$@"
}
type_text() {
    xdotool type --clearmodifiers --delay 40 "$1"
}
# Makes the window the one that gets the keys, and waits until it is.
focus() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1" 2>/dev/null || true
    for _ in $(seq 600); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "window $1 does not get the keyboard"
}
# Saves or opens through the file dialog that the focused button brings up.
through_dialog() {
    keys space
    local dialog
    dialog=$(wait_window "$1")
    focus "$dialog"
    type_text "$2"
    keys Return
    wait_gone "$1"
    focus "$main"
}
same_bytes() {
    cmp "$1" "$2" || fail "$1 and $2 differ"
}

cp "$root/examples/x-kreuzung.ini" x.ini
wine "$exe" >/dev/null 2>&1 &
app=$!
main=$(wait_window '^Knotenwerk by')
focus "$main"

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
