#!/usr/bin/env bash
# Cross-builds codeglow.exe and codeglow-site.exe for 64-bit Windows, checks that they need
# only the system's DLLs, runs the end-to-end tests of both against them under wine, and
# compares what the Linux and the Windows codeglow-site publish, and how the two decode
# legacy encodings: tests/wine/run_e2e.sh
# Needs Debian's g++-mingw-w64-x86-64-posix and wine64; without them it says so and skips
# (under CI=true, which installs them, it fails instead).
set -euo pipefail
cd "$(dirname "$0")/../.."

. tests/wine/checks.sh

need_mingw
find_wine
jobs=$(nproc)
build_jobs=$((jobs < 6 ? jobs : 6))

cmake -S . -B build-mingw --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DCODEGLOW_BUILD_TESTS=OFF -DCODEGLOW_SITE=ON >/dev/null
cmake --build build-mingw --parallel "$build_jobs"

# Self-contained: nothing beside the programs but what every Windows has.
for program in codeglow.exe codeglow-site.exe; do
  for dll in $(x86_64-w64-mingw32-objdump -p "build-mingw/$program" | sed -n 's/^\s*DLL Name: //p'); do
    case "${dll,,}" in
      kernel32.dll | msvcrt.dll | ntdll.dll | shell32.dll) ;;
      *) fail "$program needs $dll, which is not part of Windows" ;;
    esac
  done
done

cmake -S . -B build-wine -DCODEGLOW_E2E_PROGRAM="$PWD/build-mingw/codeglow.exe" \
  -DCODEGLOW_E2E_RUNNER="$wine" -DCODEGLOW_E2E_WINDOWS=ON \
  -DCODEGLOW_SITE_E2E_PROGRAM="$PWD/build-mingw/codeglow-site.exe" \
  -DCODEGLOW_SITE=ON -DCODEGLOW_SITE_E2E_RUNNER="$wine" -DCODEGLOW_SITE_E2E_WINDOWS=ON >/dev/null
cmake --build build-wine --parallel "$build_jobs" \
  --target codeglow_end_to_end_tests codeglow_site_end_to_end_tests codeglow-site

export WINEPREFIX=$PWD/build-wine/wineprefix WINEDEBUG=-all
# wine reads Unix names in the locale's encoding; the tests' names are UTF-8.
export LC_ALL=C.UTF-8
# One persistent server for all runs (a run then takes about a second instead of several);
# it fails harmlessly when a server of this prefix is already running.
"$wineserver" -p 2>/dev/null || true
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wine" wineboot --init >/dev/null 2>&1 || true
# Now and then wine's own process fails as it exits, after the program has done its work:
# "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion ..." and status 127
# (a fresh-clone run here), or status 1 with nothing printed (twice at one moment in CI).
# A test that fails twice fails the run, and a first failure's output is shown.
ctest --test-dir build-wine -L e2e --output-on-failure -j "$jobs" --repeat until-pass:2

# Under wine's heap checks (a freed block is filled, every pointer freed is checked), a
# publish with every part on several threads frees only what it allocated, once; threads'
# buffers freed at their exit have gone wrong here before.
heap_check=$(mktemp -d)
WINEDEBUG=warn+heap "$wine" build-mingw/codeglow-site.exe --identifier-links --search --jobs 4 \
  tests/data/resolve "$heap_check/site" >/dev/null 2>"$heap_check/log" ||
  fail "codeglow-site.exe failed under wine's heap checks: $(tail -3 "$heap_check/log")"
if grep -m3 'warn:heap' "$heap_check/log"; then
  fail "codeglow-site.exe freed what it must not (wine's heap warnings above)"
fi
rm -rf "$heap_check"
tests/wine/compare_site.sh build-wine/codeglow-site build-mingw/codeglow-site.exe
tests/wine/compare_decoding.sh
