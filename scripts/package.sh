#!/usr/bin/env bash
# Builds the Debian package and proves it: desktop-file-validate, appstreamcli and lintian on
# what it ships, then installs it with apt, runs both programs from the PATH in a scratch folder,
# compares the installed knotenwerk-cli's report and i3D bytes with the build folder's, and
# removes the package again.
#   scripts/package.sh [BUILD_DIR]     (default: build, configured as Release if it is new)
# Needs root (or sudo) to install the package; the checking tools come from scripts/setup.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
. "$root/scripts/apt.sh"
for tool in desktop-file-validate appstreamcli lintian dpkg-shlibdeps fakeroot file; do
    command -v "$tool" > /dev/null || { echo "$tool fehlt (bash scripts/setup.sh installiert es)" >&2; exit 1; }
done

if dpkg-query -W -f '${Status}' knotenwerk 2>/dev/null | grep -q "ok installed"; then
    echo "knotenwerk ist schon installiert; dieses Skript installiert und entfernt es selbst" >&2
    exit 1
fi

step() { printf '\n== %s\n' "$*"; }

step "Bauen und Paket schnüren in $build"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="knotenwerk_${version}_amd64.deb"
rm -f "$build"/knotenwerk_*.deb
(cd "$build" && cpack -G DEB)
[ -f "$build/$deb" ] || { echo "$deb fehlt" >&2; exit 1; }
dpkg-deb --info "$build/$deb"
dpkg-deb --contents "$build/$deb"

work=$(mktemp -d)
installed=no
cleanup() {
    if [ "$installed" = yes ]; then apt_get remove -y knotenwerk || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

step "Menüeintrag, AppStream und lintian"
dpkg-deb -x "$build/$deb" "$work/tree"
[ -s "$work/tree/usr/share/doc/knotenwerk/THIRD-PARTY-NOTICES.txt" ] || { echo "THIRD-PARTY-NOTICES.txt fehlt" >&2; exit 1; }
grep -q '^License: GPL-3.0-or-later$' "$work/tree/usr/share/doc/knotenwerk/copyright" ||
    { echo "copyright nennt nicht GPL-3.0-or-later" >&2; exit 1; }
desktop-file-validate "$work"/tree/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/tree/usr/share/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net "$work/tree"
# Errors and warnings fail; what stays at level info is explained in packaging/lintian-overrides.
lintian --fail-on error,warning --display-info --show-overrides "$build/$deb"

step "Installieren mit apt"
installed=yes
(cd "$build" && apt_get install -y "./$deb")
[ "$(command -v knotenwerk-cli)" = /usr/bin/knotenwerk-cli ]
[ "$(command -v knotenwerk)" = /usr/bin/knotenwerk ]

step "Aus dem PATH aufrufen"
# The name and version on the first line, the licence below it.
version_says() {
    if [ "$(head -n 1 <<<"$2")" != "$1 $version" ] || ! grep -q '^Lizenz GPLv3+: GNU GPL Version 3' <<<"$2"; then
        echo "$1 --version: '$2'" >&2
        exit 1
    fi
    echo "$2"
}
version_says knotenwerk-cli "$(cd "$work" && knotenwerk-cli --version)"
version_says knotenwerk "$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY knotenwerk --version)"
# The default run and one example, installed against built: same report, same file bytes.
mkdir "$work/installed" "$work/built"
example=x-kreuzung.ini
(cd "$work/installed" && knotenwerk-cli > report.txt &&
    knotenwerk-cli "/usr/share/doc/knotenwerk/examples/$example" -o beispiel.i3d > beispiel.txt)
(cd "$work/built" && "$build/knotenwerk-cli" > report.txt &&
    "$build/knotenwerk-cli" "$root/examples/$example" -o beispiel.i3d > beispiel.txt)
for f in report.txt test.i3d beispiel.txt beispiel.i3d; do
    [ -s "$work/installed/$f" ] || { echo "$f fehlt oder ist leer" >&2; exit 1; }
    cmp "$work/installed/$f" "$work/built/$f"
    echo "gleich: $f ($(wc -c < "$work/installed/$f") Bytes)"
done

step "Entfernen"
apt_get remove -y knotenwerk
installed=no
if command -v knotenwerk-cli >/dev/null || [ -e /usr/share/applications/de.knotenwerk.Knotenwerk.desktop ]; then
    echo "nach dem Entfernen ist noch etwas da" >&2
    exit 1
fi
echo "dpkg: $(dpkg-query -W -f '${Status}' knotenwerk 2>&1 || true)"
echo "Paket $deb: geprüft, installiert, gelaufen, entfernt"
