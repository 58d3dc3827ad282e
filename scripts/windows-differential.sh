#!/usr/bin/env bash
# Runs the Linux and the Windows knotenwerk-cli (under Wine) on the same generated parameter
# files and compares everything they give: the bytes of the i3D, glTF, OBJ and MTL files each
# run writes, the report on stdout, the messages on stderr and the exit status.
#   scripts/windows-differential.sh LINUX_BUILD WINDOWS_BUILD [COUNT] [SEED]
# LINUX_BUILD must hold knotenwerk-cli and make_parameter_files, WINDOWS_BUILD
# knotenwerk-cli.exe. Wine's prefix and server are the caller's (see scripts/windows.sh).
set -euo pipefail
LINUX_BUILD=$(cd "$1" && pwd)
WINDOWS_BUILD=$(cd "$2" && pwd)
COUNT=${3:-300}
SEED=${4:-20261216}
LCLI=$LINUX_BUILD/knotenwerk-cli
WCLI=$WINDOWS_BUILD/knotenwerk-cli.exe
WORK=$WINDOWS_BUILD/differential
rm -rf "$WORK"
mkdir -p "$WORK/cases"
"$LINUX_BUILD/make_parameter_files" "$WORK/cases" "$COUNT" "$SEED"

run() { # run TOOL... in the current folder; leaves out, err, status
  set +e
  "$@" >out 2>err
  echo $? >status
  set -e
}

failed=0 completed=0 stopped=0
for ini in "$WORK"/cases/*.ini; do
  name=$(basename "$ini" .ini)
  mapfile -t args <"$WORK/cases/$name.args"
  # Every format from the one mesh: the floats of glTF and OBJ must match as well.
  args+=(-o "$name.glb" -o "$name.obj")
  for side in linux windows; do
    mkdir -p "$WORK/$side/$name"
    cp "$ini" "$WORK/$side/$name/"
  done
  (cd "$WORK/linux/$name" && run "$LCLI" "$name.ini" "${args[@]}")
  (cd "$WORK/windows/$name" && run wine "$WCLI" "$name.ini" "${args[@]}")
  if ! diff -r "$WORK/linux/$name" "$WORK/windows/$name" >"$WORK/$name.diff" 2>&1; then
    echo "VERSCHIEDEN: $name ($(tr '\n' ' ' <"$WORK/cases/$name.args"))"
    head -c 2000 "$WORK/$name.diff"
    failed=$((failed + 1))
  else
    rm "$WORK/$name.diff"
  fi
  if [ "$(cat "$WORK/linux/$name/status")" = 0 ]; then completed=$((completed + 1)); else stopped=$((stopped + 1)); fi
done
echo "Vergleich Linux/Windows: $COUNT Parameterdateien, $completed Läufe fertig, $stopped mit Meldung beendet, $failed verschieden"
[ "$failed" = 0 ] && [ "$completed" -gt 0 ] && [ "$stopped" -gt 0 ]
