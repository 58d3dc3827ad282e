#!/usr/bin/env bash
# Runs a test program with openbox as its window manager, for what only a real window manager
# shows: focus and keyboard, size limits, where windows are placed. It runs on the private X
# server that scripts/xvfb.sh starts (a screen of 1280x1024):
#
#   scripts/xvfb.sh "-screen 0 1280x1024x24 -dpi 96" under_wm.sh KW_XWIN PROGRAM [ARGS...]
set -uo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ $# -ge 2 ] || fail "usage: $0 KW_XWIN PROGRAM [ARGS...]"
xwin=$(realpath "$1") || fail "X helper not found: $1"
[ -x "$xwin" ] || fail "X helper not executable: $xwin"
[ -x "$2" ] || fail "program not found or not executable: $2"

# scripts/setup.sh installs these; their absence is a broken machine, not a reason to skip.
for tool in openbox xdotool; do
    command -v "$tool" > /dev/null || fail "$tool is missing (see scripts/setup.sh)"
done
[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set (run through scripts/xvfb.sh)"
shift # the helper
openbox_log=$(mktemp "${TMPDIR:-/tmp}/kw-openbox.XXXXXX") || fail "mktemp failed"
openbox --sm-disable > "$openbox_log" 2>&1 &
wm=$!
cleanup() {
    kill "$wm" 2> /dev/null
    wait "$wm" 2> /dev/null
    rm -f "$openbox_log"
}
trap cleanup EXIT
if ! "$xwin" wm 20; then
    cat "$openbox_log" >&2
    fail "openbox did not start"
fi
QT_QPA_PLATFORM=xcb "$@"
