#!/usr/bin/env bash
# Installs the clients the test suite judges the glTF and OBJ files with (run as root, or with
# sudo available): Blender and NumPy from Debian for the import tests, Node.js with npm and the
# Khronos glTF validator at the version pinned in tests/clients/package-lock.json.
# Not needed to build or run Knotenwerk; without these the client tests count as skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/apt.sh

packages=(blender python3-numpy)
# A Node.js from elsewhere brings its own npm; Debian's npm would conflict with it.
if ! command -v npm >/dev/null; then packages+=(nodejs npm); fi
apt_install "${packages[@]}"

(cd tests/clients && npm ci --no-audit --no-fund)
