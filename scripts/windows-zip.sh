#!/usr/bin/env bash
# Packs the Windows download knotenwerk-<version>-windows-x64.zip into the Windows build folder:
# the programs (knotenwerk.exe too, once the build folder holds it), the example parameter files,
# the German read-me and the licences, every text file with Windows line ends. Then unpacks it
# into a fresh folder and runs the tool from there under Wine on every example, comparing report
# and i3D bytes with the Linux tool on the repository's example.
#   scripts/windows-zip.sh WINDOWS_BUILD LINUX_BUILD
# WINDOWS_BUILD holds knotenwerk-cli.exe, LINUX_BUILD knotenwerk-cli. Wine's prefix and server
# are the caller's (see scripts/windows.sh).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WINDOWS_BUILD=$(cd "$1" && pwd)
LINUX_BUILD=$(cd "$2" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WINDOWS_BUILD/CMakeCache.txt")
[ -n "$version" ] || { echo "keine Version in $WINDOWS_BUILD/CMakeCache.txt" >&2; exit 1; }
folder=knotenwerk-$version
zip=$WINDOWS_BUILD/$folder-windows-x64.zip

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage/$folder
mkdir -p "$stage/Beispiele"

# CR LF at the end of every line, whatever the line ended in before.
crlf() { sed 's/\r*$/\r/' "$1"; }

# Stripped of their symbol tables, as the Debian package strips its programs: half the size.
for program in knotenwerk-cli.exe knotenwerk.exe; do
  if [ -f "$WINDOWS_BUILD/$program" ]; then x86_64-w64-mingw32-strip -o "$stage/$program" "$WINDOWS_BUILD/$program"; fi
done
[ -f "$stage/knotenwerk-cli.exe" ] || { echo "knotenwerk-cli.exe fehlt in $WINDOWS_BUILD" >&2; exit 1; }
for ini in "$ROOT"/examples/*.ini; do crlf "$ini" >"$stage/Beispiele/$(basename "$ini")"; done
# A byte order mark, so that every Notepad reads the German letters as UTF-8.
{ printf '\357\273\277'; crlf "$ROOT/packaging/windows/LIESMICH.txt"; } >"$stage/LIESMICH.txt"
# .txt, so that a double click opens them.
crlf "$ROOT/COPYING" >"$stage/COPYING.txt"
crlf "$ROOT/THIRD-PARTY-NOTICES.txt" >"$stage/THIRD-PARTY-NOTICES.txt"

rm -f "$zip"
# -X: no Unix owners or extra time stamps, which Windows has no use for.
(cd "$work/stage" && zip -q -X -r "$zip" "$folder")
unzip -l "$zip"

# Unpacked as a user would, into a folder of its own.
unpacked=$work/unpacked
mkdir "$unpacked"
unzip -q "$zip" -d "$unpacked"
cd "$unpacked/$folder"
for f in LIESMICH.txt COPYING.txt THIRD-PARTY-NOTICES.txt Beispiele/*.ini; do
  if grep -q -v $'\r$' "$f"; then echo "$f: eine Zeile ohne CR LF" >&2; exit 1; fi
done
failed=0
for ini in Beispiele/*.ini; do
  name=$(basename "$ini" .ini)
  mkdir -p "$work/linux/$name" "$work/windows/$name"
  (cd "$work/linux/$name" && "$LINUX_BUILD/knotenwerk-cli" "$ROOT/examples/$name.ini" -o "$name.i3d" >report.txt)
  wine ./knotenwerk-cli.exe "Beispiele\\$name.ini" -o "$name.i3d" >"$work/windows/$name/report.txt"
  mv "$name.i3d" "$work/windows/$name/"
  if diff -r "$work/linux/$name" "$work/windows/$name"; then
    echo "gleich: $name (Bericht $(wc -c <"$work/windows/$name/report.txt") Bytes, $name.i3d $(wc -c <"$work/windows/$name/$name.i3d") Bytes)"
  else
    failed=$((failed + 1))
  fi
done
[ "$failed" = 0 ] || { echo "$failed Beispiele geben unter Windows anderes als unter Linux" >&2; exit 1; }
echo "Download $(basename "$zip"): entpackt, knotenwerk-cli.exe lief mit jedem Beispiel wie unter Linux"
