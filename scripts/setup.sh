#!/usr/bin/env bash
# Installs what building, testing, packaging and running Knotenwerk needs on Debian 12 (run as
# root, or with sudo available).
set -euo pipefail
. "$(dirname "$0")/apt.sh"
apt_install \
  build-essential cmake g++ \
  googletest libgtest-dev libgmock-dev libbenchmark-dev \
  qt6-base-dev qt6-base-dev-tools libgl-dev libglx-dev libopengl-dev libegl-dev libxkbcommon-dev \
  libqt6opengl6-dev libgl1-mesa-dri \
  libxml2-utils xvfb xauth fonts-dejavu-core \
  qt6-translations-l10n openbox xdotool \
  pkg-config libxcb1-dev libsm-dev libice-dev \
  librsvg2-bin libglm-dev libmeshoptimizer-dev \
  lintian appstream desktop-file-utils dpkg-dev fakeroot file
