#!/usr/bin/env bash
# Compiles the example project (examples/station) with Free Pascal into a temporary
# directory, warnings counting as errors, and runs it: the day's report must come out.
# Fails as well when the compiler writes anything into the source tree.
# Exit status 77 (skipped) where fpc is not installed.
set -euo pipefail
project=$(cd "$(dirname "$0")/../examples/station" && pwd)

if ! command -v fpc >/dev/null; then
  echo "SKIPPED: fpc not installed"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

listing() { (cd "$project" && find . -print | LC_ALL=C sort); }
listing >"$work/before"
touch "$work/stamp"

# The uses clause names each unit's file relative to the project, as Delphi reads it, and
# Free Pascal takes those names from the directory it runs in.
mkdir "$work/out"
(cd "$project" && fpc -Sew -FU"$work/out" -FE"$work/out" Station.lpr) ||
  { echo "FAILED: fpc did not compile examples/station"; exit 1; }

listing >"$work/after"
changed=$(cd "$project" && find . -newer "$work/stamp" -print)
if ! cmp -s "$work/before" "$work/after" || [ -n "$changed" ]; then
  echo "FAILED: fpc wrote into the source tree:"
  diff "$work/before" "$work/after" || true
  printf '%s\n' "$changed"
  exit 1
fi

"$work/out/Station" >"$work/report" || { echo "FAILED: Station exited with status $?"; exit 1; }
cat "$work/report"
grep -q '^Daily report$' "$work/report" || { echo "FAILED: no daily report in the output"; exit 1; }
echo "examples/station: compiled and ran"
