#!/usr/bin/env bash
# End to end under openbox (run through under_wm.sh): a desktop's logout reaches knotenwerk as
# the session manager's "save yourself" for a shutdown (kw-xsm plays the session manager).
# - The session allows no interaction and the settings file cannot be written: nothing is
#   shown or asked, the program reports the save done and ends when told to.
# - No interaction, file writable: the settings are written and the program ends.
# - Interaction allowed, file not writable: the program asks for the right to interact, shows
#   the error box and the question; "Nein" cancels the shutdown and the program keeps running.
#
#   session_end.sh KNOTENWERK KW_XWIN KW_XSM
set -uo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ $# -eq 3 ] || fail "usage: $0 KNOTENWERK KW_XWIN KW_XSM"
program=$(realpath "$1")
xwin=$(realpath "$2")
xsm=$(realpath "$3")
[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set (run through under_wm.sh)"
command -v xdotool > /dev/null || fail "xdotool is missing (see scripts/setup.sh)"

wait_seconds=20
title="Knotenwerk by das Knotenwerk-Team"
start_ini=$'[Preferences]\nminWinkel=7,5\nScreenPos_Top=120\nScreenPos_Left=210\n'
# As the close writes it under the C locale: the separator of the locale, the window's place,
# and after it the window's size (the size it opened with).
saved_ini=$'[Preferences]\nminWinkel=7.5\nScreenPos_Top=120\nScreenPos_Left=210\nScreenSize_Width=1163\nScreenSize_Height=657\n'

scratch=""
xsm_pid=""
cleanup() {
    if [ -n "$xsm_pid" ] && kill -0 "$xsm_pid" 2> /dev/null; then
        pkill -P "$xsm_pid" 2> /dev/null
        sleep 1
        kill "$xsm_pid" 2> /dev/null
        wait "$xsm_pid" 2> /dev/null
    fi
    if [ -n "$scratch" ]; then
        for f in xsm.log program.log; do
            if [ -s "$scratch/$f" ]; then
                echo "--- $f ---"
                cat "$scratch/$f"
            fi
        done
        chmod -R u+w "$scratch" 2> /dev/null
        rm -rf "$scratch"
    fi
    scratch="" xsm_pid=""
}
trap cleanup EXIT

# Waits until the session manager's log has a line matching $1.
wait_log() {
    for ((i = 0; i < wait_seconds * 10; i++)); do
        grep -q -- "$1" "$scratch/xsm.log" && return 0
        sleep 0.1
    done
    return 1
}

# The id of the one visible window titled exactly $1, waiting for it. The window manager
# puts every window into a frame of its own, so the search goes through the whole tree.
find_window() {
    local ids
    for ((i = 0; i < wait_seconds * 10; i++)); do
        ids=$(xdotool search --onlyvisible --name "^$1\$" 2> /dev/null)
        if [ "$(printf '%s\n' "$ids" | grep -c .)" = 1 ]; then
            echo "$ids"
            return 0
        fi
        sleep 0.1
    done
    echo "no single visible window titled \"$1\": ${ids:-none}" >&2
    return 1
}

# Starts the program under kw-xsm with interaction style $1 and waits for its window.
start() {
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/kw-x11-session.XXXXXX") || fail "mktemp -d failed"
    printf '%s' "$start_ini" > "$scratch/Knotenwerk.ini"
    (cd "$scratch" && exec env LANG=C.UTF-8 LC_ALL=C.UTF-8 "$xsm" "$1" "$program") \
        > "$scratch/xsm.log" 2> "$scratch/program.log" &
    xsm_pid=$!
    find_window "$title" > /dev/null || fail "window \"$title\" did not appear"
    wait_log '^registered$' || fail "the program did not register with the session manager"
}

logout() {
    kill -USR1 "$xsm_pid" || fail "kw-xsm is gone"
}

# A modal box with title $1: waits for it and types key $2 into it.
answer_box() {
    local id
    id=$(find_window "$1") || fail "no box titled \"$1\""
    xdotool windowactivate --sync "$id" key "$2" || fail "could not type $2 into \"$1\""
}

no_box_shown() {
    ! xdotool search --onlyvisible --name '^(Fehler|Bestätigen)$' > /dev/null 2>&1
}

echo "== no interaction, settings file not writable"
start none
chmod 0400 "$scratch/Knotenwerk.ini"
logout
wait_log '^exit ' || fail "the program did not end after the logout"
no_box_shown || fail "a box was shown although the session allows no interaction"
grep -q '^interact-request$' "$scratch/xsm.log" && fail "the program asked to interact"
grep -q '^save-done success=1$' "$scratch/xsm.log" || fail "the program did not report its save as done"
grep -q '^exit 0$' "$scratch/xsm.log" || fail "the program did not exit with status 0"
[ "$(cat "$scratch/Knotenwerk.ini")" = "$(printf '%s' "$start_ini")" ] || fail "the unwritable file changed"
cleanup

echo "== no interaction, settings file writable"
start none
logout
wait_log '^exit ' || fail "the program did not end after the logout"
grep -q '^exit 0$' "$scratch/xsm.log" || fail "the program did not exit with status 0"
grep -q '^interact-request$' "$scratch/xsm.log" && fail "the program asked to interact"
printf '%s' "$saved_ini" | cmp -s - "$scratch/Knotenwerk.ini" || {
    cat "$scratch/Knotenwerk.ini" >&2
    fail "Knotenwerk.ini does not hold the settings"
}
cleanup

echo "== interaction allowed, settings file not writable, the user stays"
start any
chmod 0400 "$scratch/Knotenwerk.ini"
logout
wait_log '^interact-request$' || fail "the program did not ask to interact"
answer_box "Fehler" Return
answer_box "Bestätigen" Escape # "Nein"
wait_log '^interact-done cancel=1$' || fail "the program did not cancel the shutdown"
wait_log '^shutdown-cancelled$' || fail "the session manager did not call the shutdown off"
sleep 0.5
kill -0 "$xsm_pid" 2> /dev/null && ! grep -q '^exit ' "$scratch/xsm.log" || fail "the program ended although the user stayed"
# The user makes the file writable and closes the window: it writes and ends.
chmod 0644 "$scratch/Knotenwerk.ini"
win=$(find_window "$title") || fail "the window is gone"
"$xwin" close "$win" || fail "could not close the window"
wait_log '^exit 0$' || fail "the program did not end with status 0 after the close"
printf '%s' "$saved_ini" | cmp -s - "$scratch/Knotenwerk.ini" || fail "Knotenwerk.ini does not hold the settings"
cleanup

echo "PASS"
