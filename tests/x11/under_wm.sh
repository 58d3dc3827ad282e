#!/usr/bin/env bash
# Runs a test program on a private Xvfb screen of 1280x1024 with openbox as its window manager,
# for what only a real window manager shows: focus and keyboard, size limits, where windows
# are placed.
#
#   under_wm.sh KW_XWIN PROGRAM [ARGS...]
#
# The result must not depend on the desktop of whoever runs it, so the script starts its own
# Xvfb through xvfb-run and reruns itself inside that server.
set -uo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ $# -ge 2 ] || fail "usage: $0 KW_XWIN PROGRAM [ARGS...]"
xwin=$(realpath "$1") || fail "X helper not found: $1"
[ -x "$xwin" ] || fail "X helper not executable: $xwin"
[ -x "$2" ] || fail "program not found or not executable: $2"

if [ "${KW_UNDER_WM_INSIDE:-}" != 1 ]; then
    # scripts/setup.sh installs these; their absence is a broken machine, not a reason to skip.
    for tool in xvfb-run xauth openbox xdotool; do
        command -v "$tool" > /dev/null || fail "$tool is missing (see scripts/setup.sh)"
    done
    xvfb_log=$(mktemp "${TMPDIR:-/tmp}/kw-xvfb.XXXXXX") || fail "mktemp failed"
    KW_UNDER_WM_INSIDE=1 xvfb-run -a -e "$xvfb_log" -s "-screen 0 1280x1024x24 -dpi 96" "$0" "$@"
    status=$?
    if [ "$status" -ne 0 ] && [ -s "$xvfb_log" ]; then
        echo "--- Xvfb log ---" >&2
        cat "$xvfb_log" >&2
    fi
    rm -f "$xvfb_log"
    exit "$status"
fi

# --- inside the Xvfb session ---
[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set inside xvfb-run"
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
