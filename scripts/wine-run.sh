#!/bin/sh
# ctest's emulator for the Windows build: runs one test program under Wine and, when it fails,
# notes the exit status in $KW_WINE_LOG so that a failure which only a repeat cured stays visible.
wine "$@"
rc=$?
if [ "$rc" -ne 0 ] && [ -n "${KW_WINE_LOG:-}" ]; then
  printf '%s status %s: %s\n' "$(date +%T)" "$rc" "$*" >>"$KW_WINE_LOG"
fi
exit "$rc"
