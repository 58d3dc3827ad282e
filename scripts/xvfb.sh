#!/usr/bin/env bash
# Runs a command on a private Xvfb server, so that what it does on screen does not depend on
# the desktop (or lack of one) of whoever runs it. Shows the server's log when the command
# fails, and ends with the command's exit status.
#
#   scripts/xvfb.sh "XVFB ARGUMENTS" COMMAND [ARGS...]
#   e.g. scripts/xvfb.sh "-screen 0 1280x1024x24 -dpi 96" build/knotenwerk
set -uo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ $# -ge 2 ] || fail "usage: $0 \"XVFB ARGUMENTS\" COMMAND [ARGS...]"
server_args=$1
shift
# scripts/setup.sh installs xvfb and xauth; their absence is a broken machine, not a reason to
# skip.
for tool in xvfb-run xauth; do
    command -v "$tool" > /dev/null || fail "$tool is missing (Debian packages xvfb and xauth, see scripts/setup.sh)"
done
xvfb_log=$(mktemp "${TMPDIR:-/tmp}/kw-xvfb.XXXXXX") || fail "mktemp failed"
# -a takes the first free display number, so no fixed display of the machine is touched.
xvfb-run -a -e "$xvfb_log" -s "$server_args" "$@"
status=$?
if [ "$status" -ne 0 ] && [ -s "$xvfb_log" ]; then
    echo "--- Xvfb log ---" >&2
    cat "$xvfb_log" >&2
fi
rm -f "$xvfb_log"
exit "$status"
