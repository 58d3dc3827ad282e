#!/usr/bin/env bash
# Builds everything below the Qt window and the Win32 window for 64-bit Windows with MinGW-w64
# and runs its tests under Wine (the window's end-to-end test on a private Xvfb), then packs the
# download and tries it (scripts/windows-zip.sh). Installs what it needs from Debian (run as
# root, or with sudo available).
#   bash scripts/windows.sh            -> build-windows/, knotenwerk.exe and knotenwerk-cli.exe
#                                         among the results, knotenwerk-<version>-windows-x64.zip
# Environment: KW_WINDOWS_BUILD (build folder, default build-windows), KW_SKIP_INSTALL=1 to
# leave the packages alone, CTEST_ARGS for ctest (default -j2), KW_DIFFERENTIAL_COUNT (300)
# parameter files for the comparison with the Linux tool.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${KW_WINDOWS_BUILD:-$ROOT/build-windows}
case "$BUILD" in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac

if [ "${KW_SKIP_INSTALL:-0}" != 1 ]; then
  . scripts/apt.sh
  apt_install cmake g++ libgtest-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    mingw-w64-x86-64-dev googletest libglm-dev dpkg-dev wine wine64 zip unzip xvfb xauth xdotool openbox x11-xkb-utils \
    imagemagick
fi

TOOLCHAIN=$ROOT/cmake/mingw-w64.cmake
LAUNCHER=()
if command -v ccache >/dev/null; then LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi

# GoogleTest from Debian's sources, built for the target with the same compiler.
GTEST=$BUILD/googletest
if [ ! -f "$GTEST/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$GTEST/build" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$GTEST/install" -DBUILD_GMOCK=ON \
    -Dgtest_disable_pthreads=OFF "${LAUNCHER[@]}" >/dev/null
  cmake --build "$GTEST/build" -j2
  cmake --install "$GTEST/build" >/dev/null
fi

# meshoptimizer for the target, from Debian's source package of the version Linux links
# (apt checks what it fetches against the archive's signed index; the system's own package
# sources stay as they are), built static, so that the window stays one file.
MESHOPT=$BUILD/meshoptimizer
if [ ! -f "$MESHOPT/install/lib/cmake/meshoptimizer/meshoptimizerConfig.cmake" ]; then
  rm -rf "$MESHOPT/apt" "$MESHOPT/src"
  mkdir -p "$MESHOPT/apt/lists/partial" "$MESHOPT/apt/cache/archives/partial"
  . /etc/os-release
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$VERSION_CODENAME" > "$MESHOPT/apt/debian.sources"
  APT_SOURCES=(-o Dir::Etc::SourceList="$MESHOPT/apt/debian.sources" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$MESHOPT/apt/lists" -o Dir::Cache="$MESHOPT/apt/cache")
  apt-get -q "${APT_SOURCES[@]}" update >/dev/null
  (cd "$MESHOPT/apt" && apt-get -q "${APT_SOURCES[@]}" source --download-only meshoptimizer >/dev/null 2>&1)
  dpkg-source -x "$MESHOPT"/apt/meshoptimizer_*.dsc "$MESHOPT/src" >/dev/null
  cmake -S "$MESHOPT/src" -B "$MESHOPT/build" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$MESHOPT/install" -DMESHOPT_BUILD_SHARED_LIBS=OFF "${LAUNCHER[@]}" >/dev/null
  cmake --build "$MESHOPT/build" -j2
  cmake --install "$MESHOPT/build" >/dev/null
fi

# Wine keeps its own prefix in the build folder; a persistent wineserver spares each test
# the seconds Wine waits before shutting down, and is stopped on the way out.
export WINEPREFIX=$BUILD/wine
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$BUILD"
if [ ! -f "$WINEPREFIX/system.reg" ]; then wineboot --init >/dev/null 2>&1; fi
# A server left running (by wineboot, or by an interrupted run) is replaced.
wineserver -k >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 </dev/null
# Wine starts its services with the first program; that should not count against a test.
wine cmd.exe /c exit >/dev/null 2>&1 </dev/null || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
  -DKW_BUILD_QT=OFF -DKW_BUILD_BENCH=OFF -DGTest_DIR="$GTEST/install/lib/cmake/GTest" \
  -Dmeshoptimizer_DIR="$MESHOPT/install/lib/cmake/meshoptimizer" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$ROOT/scripts/wine-run.sh" "${LAUNCHER[@]}"
cmake --build "$BUILD" -j2
# Under load, Wine has been seen to end a test program once in a few thousand starts within
# 0.1 s and without any output; a failing test is therefore run a second time, and every
# failed run is listed afterwards, so that a test that fails for real still fails and a
# repeat never goes unseen.
export KW_WINE_LOG=$BUILD/wine-failures.log
rm -f "$KW_WINE_LOG"
# shellcheck disable=SC2086
ctest --test-dir "$BUILD" --output-on-failure --repeat until-pass:2 ${CTEST_ARGS:--j2}
if [ -s "$KW_WINE_LOG" ]; then
  echo "Failed runs under Wine that passed when repeated:"
  cat "$KW_WINE_LOG"
fi

# The same bytes as on Linux: the Linux tool, built beside, against the Windows one.
cmake -S . -B "$BUILD/linux" -DCMAKE_BUILD_TYPE=Release -DKW_BUILD_QT=OFF -DKW_BUILD_BENCH=OFF \
  "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD/linux" -j2 --target knotenwerk-cli make_parameter_files
bash scripts/windows-differential.sh "$BUILD/linux" "$BUILD" "${KW_DIFFERENTIAL_COUNT:-300}"
# The download, packed only from a build that passed all of the above, and tried once unpacked.
bash scripts/windows-zip.sh "$BUILD" "$BUILD/linux"
