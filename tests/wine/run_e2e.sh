#!/usr/bin/env bash
# Cross-builds codeglow.exe for 64-bit Windows and runs the end-to-end tests against it
# under wine: tests/wine/run_e2e.sh
# Needs Debian's g++-mingw-w64-x86-64-posix and wine64; without them it says so and skips
# (under CI=true, which installs them, it fails instead).
set -euo pipefail
cd "$(dirname "$0")/../.."

skip() {
  echo "SKIPPED: $1"
  [ "${CI:-}" = true ] && exit 1
  exit 0
}

command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  skip "no x86_64-w64-mingw32-g++-posix (apt-get install g++-mingw-w64-x86-64-posix)"
wine=$(dpkg -L wine64 2>/dev/null | grep -m1 '/wine64$' || true)
[ -x "$wine" ] || skip "no wine64 loader (apt-get install wine64)"
wineserver=$(dirname "$wine")/wineserver

cmake -S . -B build-mingw --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DCODEGLOW_BUILD_TESTS=OFF >/dev/null
cmake --build build-mingw --parallel

cmake -S . -B build-wine -DCODEGLOW_E2E_PROGRAM="$PWD/build-mingw/codeglow.exe" \
  -DCODEGLOW_E2E_RUNNER="$wine" -DCODEGLOW_E2E_WINDOWS=ON -DCODEGLOW_SITE=OFF >/dev/null
cmake --build build-wine --parallel --target codeglow_end_to_end_tests

export WINEPREFIX=$PWD/build-wine/wineprefix WINEDEBUG=-all
# One persistent server for all runs (a run then takes about a second instead of several);
# it fails harmlessly when a server of this prefix is already running.
"$wineserver" -p 2>/dev/null || true
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wine" wineboot --init >/dev/null 2>&1 || true
ctest --test-dir build-wine -L e2e --output-on-failure -j "$(nproc)"
