#!/usr/bin/env bash
# Renders the bundled example's page with headless Chromium into docs/example-page.png,
# the picture shown in the README. Needs Debian's chromium (or CHROMIUM=/path/to/browser).
set -euo pipefail
cd "$(dirname "$0")/.."

browser=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
if [ -z "$browser" ]; then
  echo "make_picture.sh: no chromium found; install it (apt-get install chromium) or set CHROMIUM" >&2
  exit 1
fi

cmake -S . -B build >/dev/null && cmake --build build --parallel >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
./build/codeglow examples/Shapes.pas "$work/Shapes.htm" 2>/dev/null

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --hide-scrollbars
       --user-data-dir="$work/profile" --window-size=860,1160
       --screenshot="$PWD/docs/example-page.png")
# The sandbox cannot start as root; ordinary users keep it.
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
"$browser" "${flags[@]}" "file://$work/Shapes.htm" 2>/dev/null
echo "wrote docs/example-page.png"
