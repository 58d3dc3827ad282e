#!/usr/bin/env bash
# Installs what building, testing and running Knotenwerk needs on Debian 12 (run as root,
# or with sudo available).
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake g++ \
  googletest libgtest-dev libgmock-dev libbenchmark-dev \
  qt6-base-dev qt6-base-dev-tools libgl-dev libglx-dev libopengl-dev libegl-dev libxkbcommon-dev \
  libqt6opengl6-dev libgl1-mesa-dri \
  libxml2-utils xvfb xauth fonts-dejavu-core \
  qt6-translations-l10n openbox xdotool \
  pkg-config libxcb1-dev libsm-dev libice-dev \
  librsvg2-bin
