#!/usr/bin/env bash
# Builds the decoding table printer (tests/site/decoding_table_main.cpp) from the site's
# decoding sources alone, for Linux (iconv) and cross-built for 64-bit Windows (its code
# pages), runs the .exe under wine and diffs the two outputs: every byte, pair and cut
# sequence of every legacy encoding must decode alike on both hosts.
#   tests/wine/compare_decoding.sh [BUILD_DIR]   (default build-wine-decoding)
# Needs Debian's g++-mingw-w64-x86-64-posix and wine64; without them it says so and skips
# (under CI=true, which installs them, it fails instead).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-wine-decoding}

. tests/wine/checks.sh

need_mingw
find_wine

project=tests/wine/decoding_table
cmake -S "$project" -B "$build/linux" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/linux" --parallel 4 >/dev/null
cmake -S "$project" -B "$build/windows" --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/windows" --parallel 4 >/dev/null

export WINEPREFIX=${WINEPREFIX:-$PWD/$build/wineprefix} WINEDEBUG=-all
# One persistent server for the runs; it fails harmlessly when one is already running.
"$wineserver" -p 2>/dev/null || true
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wine" wineboot --init >/dev/null 2>&1 || true

"$build/linux/decoding_table" >"$build/linux.txt"
# The Windows console's CR LF line ends are no difference in decoding.
"$wine" "$build/windows/decoding_table.exe" | tr -d '\r' >"$build/windows.txt"

for host in linux windows; do
  [ -s "$build/$host.txt" ] || fail "the $host build printed nothing"
  if grep -q 'host table: no' "$build/$host.txt"; then
    fail "the $host build has no table for: $(grep 'host table: no' "$build/$host.txt" |
      cut -d' ' -f1 | tr '\n' ' ')"
  fi
done
if ! diff -u "$build/linux.txt" "$build/windows.txt" >"$build/decoding.diff"; then
  head -n 60 "$build/decoding.diff"
  fail "Linux and Windows decode differently: $(grep -c '^-[^-]' "$build/decoding.diff") lines differ (all in $build/decoding.diff)"
fi
echo "Linux and Windows decode the $(grep -c "host table" "$build/linux.txt") legacy encodings alike ($(wc -l <"$build/linux.txt") lines): passed"
