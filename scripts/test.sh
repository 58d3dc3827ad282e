#!/usr/bin/env bash
# Builds Knotenwerk twice (Release, and with AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs the whole test suite on both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKW_SANITIZE=ON -DKW_BUILD_BENCH=OFF
cmake --build build-asan -j2
ctest --test-dir build-asan --output-on-failure -j2
