#!/usr/bin/env bash
# End to end under a real X server: knotenwerk shows its titled window at the place stored in
# Knotenwerk.ini, and a window manager's close request (WM_DELETE_WINDOW) makes it write the
# settings file and exit with status 0.
#
# It runs on the private X server that scripts/xvfb.sh starts:
#
#   scripts/xvfb.sh "-screen 0 1280x1024x24" close_request.sh KNOTENWERK KW_XWIN
set -uo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ $# -ge 2 ] || fail "usage: $0 KNOTENWERK KW_XWIN"
[ -x "$1" ] || fail "program not found or not executable: $1"
[ -x "$2" ] || fail "X helper not found or not executable: $2"
# The program runs in a scratch directory, so relative paths would no longer lead to it.
program=$(realpath "$1")
xwin=$(realpath "$2")

# Every wait is bounded, so that a hanging program fails the test instead of stalling it.
wait_seconds=20
title="Knotenwerk by das Knotenwerk-Team"

[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set (run through scripts/xvfb.sh)"
echo "display: $DISPLAY"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kw-x11-close.XXXXXX") || fail "mktemp -d failed"
pid=""
cleanup() {
    # A program still running here means a check failed before the close: it must not outlive
    # the test and keep the X server (and xvfb-run) waiting.
    if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
        kill "$pid" 2> /dev/null
        sleep 1
        kill -9 "$pid" 2> /dev/null
        wait "$pid" 2> /dev/null
    fi
    if [ -s "$scratch/program.log" ]; then
        echo "--- program output ---"
        cat "$scratch/program.log"
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# The program reads and writes Knotenwerk.ini in its working directory. The keys stand in
# the order the program writes them, so that an in-place rewrite keeps that order. The comma
# is not the separator of the C locale: the program accepts it on reading, but writes the
# separator of its locale, so the value's spelling tells whether the file was written anew.
printf '[Preferences]\nminWinkel=7,5\nScreenPos_Top=120\nScreenPos_Left=210\n' > "$scratch/Knotenwerk.ini"
cp "$scratch/Knotenwerk.ini" "$scratch/before.ini"

# QLocale::system() follows these, and with it the decimal separator the program writes.
(cd "$scratch" && exec env QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8 "$program") \
    > "$scratch/program.log" 2>&1 &
pid=$!
echo "started $program (pid $pid) in $scratch"

# 1. The window appears with its title.
win=$("$xwin" find "$title" "$wait_seconds") || fail "window \"$title\" did not appear"
echo "window $win titled \"$title\" is viewable"
"$xwin" list

# 2. It stands where the file says. With no window manager nothing reparents or decorates it,
# so the frame Qt's move() places is the client window itself: its origin on the root is
# (Left, Top) from the file.
geom=$("$xwin" geometry "$win") || fail "no geometry for $win"
echo "geometry: $geom"
[[ $geom =~ root_x=(-?[0-9]+)\ root_y=(-?[0-9]+)\ .*parent_is_root=([01]) ]] || fail "unreadable geometry: $geom"
root_x=${BASH_REMATCH[1]} root_y=${BASH_REMATCH[2]} parent_is_root=${BASH_REMATCH[3]}
[ "$parent_is_root" = 1 ] || fail "window $win is not a child of the root window: $geom"
[ "$root_x" = 210 ] || fail "window left edge at x=$root_x, expected 210 (ScreenPos_Left)"
[ "$root_y" = 120 ] || fail "window top edge at y=$root_y, expected 120 (ScreenPos_Top)"

# Reading the file must not have rewritten it; otherwise step 3 could not tell the close
# request's write from an earlier one.
cmp -s "$scratch/Knotenwerk.ini" "$scratch/before.ini" || fail "Knotenwerk.ini changed before the close request"
kill -0 "$pid" 2> /dev/null || fail "the program ended before the close request"

# 3. The close request of a window manager ends the program, which writes its settings.
"$xwin" close "$win" || fail "could not send WM_DELETE_WINDOW to $win"
echo "sent WM_DELETE_WINDOW to $win"
for ((i = 0; i < wait_seconds * 10; i++)); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2> /dev/null && fail "the program still runs ${wait_seconds} s after the close request"
wait "$pid"
status=$?
pid=""
echo "program exit status: $status"
[ "$status" -eq 0 ] || fail "the program exited with status $status, expected 0"

echo "--- Knotenwerk.ini after close ---"
cat "$scratch/Knotenwerk.ini"
echo "---"
# Byte for byte: same keys, same order, the file's bare LF line ends kept; only the window's
# size (the size it opened with) added after them.
printf '[Preferences]\nminWinkel=7.5\nScreenPos_Top=120\nScreenPos_Left=210\nScreenSize_Width=1163\nScreenSize_Height=657\n' > "$scratch/expected.ini"
if ! cmp -s "$scratch/Knotenwerk.ini" "$scratch/expected.ini"; then
    echo "expected:" >&2
    cat "$scratch/expected.ini" >&2
    diff "$scratch/expected.ini" "$scratch/Knotenwerk.ini" >&2
    fail "Knotenwerk.ini does not hold the settings written on close"
fi
echo "PASS"
