#!/usr/bin/env bash
# The quick start: installs what the build needs, builds codeglow and codeglow-site,
# publishes the example project (examples/station) as a site and converts
# examples/Shapes.pas into a page, then says where to open them.
#   scripts/quick-start.sh [BUILD_DIR]      (default: build)
# Run it again at any time: the build and the site are brought up to date.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-support.sh
build_dir "${1:-build}"

scripts/install-deps.sh build
cmake -S . -B "$build"
cmake --build "$build" --parallel "$jobs" --target codeglow codeglow-site

"$build/codeglow-site" --quiet examples/station "$build/example-site"
# Off a terminal codeglow's line counter is one line per source line: kept for a failure.
if ! "$build/codeglow" examples/Shapes.pas "$build/Shapes.htm" 2>"$build/Shapes.log"; then
  cat "$build/Shapes.log" >&2
  exit 1
fi

echo
echo "The example project as a site (open it in a browser):"
echo "  $(file_url "$build/example-site/index.html")"
echo "examples/Shapes.pas as one page:"
echo "  $(file_url "$build/Shapes.htm")"
echo "Your own tree: $build/codeglow-site YOUR_SOURCE_DIR YOUR_SITE_DIR"
