#!/usr/bin/env bash
# Renders the pictures shown in the README with headless Chromium: the bundled example's
# page (docs/example-page.png), a page of the example project's site (docs/example-site.png),
# and a page, an index and the unit index of a site made by
# codeglow-site from Debian's Free Pascal sources (docs/site-page.png, docs/site-index.png,
# docs/site-units.png, the search box with results, docs/site-search.png, and a
# declaration's references with a name's hover text, docs/site-references.png; needs
# fpc-source-3.2.2). Needs Debian's chromium (or CHROMIUM=/path/to/browser).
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

# shoot URL PICTURE WIDTH HEIGHT
shoot() {
  local flags=(--headless --disable-gpu --disable-quic --no-first-run
               --disable-background-networking --disable-component-update --disable-sync
               --hide-scrollbars --user-data-dir="$work/profile" --window-size="$3,$4"
               --screenshot="$PWD/$2")
  # The sandbox cannot start as root; ordinary users keep it.
  [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
  "$browser" "${flags[@]}" "$1" 2>/dev/null
  echo "wrote $2"
}

./build/codeglow examples/Shapes.pas "$work/Shapes.htm" 2>/dev/null
shoot "file://$work/Shapes.htm" docs/example-page.png 860 1160
if [ -x build/codeglow-site ]; then
  ./build/codeglow-site --quiet examples/station "$work/example-site"
  shoot "file://$work/example-site/data/Report.pas.html" docs/example-site.png 1280 800
fi

json=$(dpkg -L fpc-source-3.2.2 2>/dev/null | grep -m1 '/packages/fcl-json$' || true)
if [ -n "$json" ] && [ -x build/codeglow-site ]; then
  ./build/codeglow-site --quiet "$(dirname "$(dirname "$json")")" "$work/site"
  shoot "file://$work/site/packages/fcl-json/src/jsonparser.pp.html" docs/site-page.png 1280 760
  shoot "file://$work/site/packages/fcl-json/src/index.html" docs/site-index.png 1000 560
  shoot "file://$work/site/units.html" docs/site-units.png 1000 560
  # The search box needs keys typed into it: node and playwright-core drive Chromium.
  if command -v node >/dev/null && [ -d tests/browser/node_modules/playwright-core ]; then
    node scripts/search_picture.mjs "$work/site" packages/fcl-json/src/jsonparser.pp.html \
      TJSONParser docs/site-search.png
  else
    echo "make_picture.sh: no node or playwright-core; docs/site-search.png left as it is" >&2
  fi
  # A declaration's references, with the hover text of a name beside them: the whole tree
  # with its names linked, so that the names reach the units they come from.
  if command -v node >/dev/null && [ -d tests/browser/node_modules/playwright-core ]; then
    ./build/codeglow-site --quiet --identifier-links "$(dirname "$(dirname "$(dirname "$json")")")" \
      "$work/linked"
    node scripts/references_picture.mjs "$work/linked" packages/fcl-json/src/jsonparser.pp.html \
      d-TJSONParser TBaseJSONReader docs/site-references.png
  else
    echo "make_picture.sh: no node or playwright-core; docs/site-references.png left as it is" >&2
  fi
else
  echo "make_picture.sh: no fpc-source-3.2.2 or no codeglow-site; site pictures left as they are" >&2
fi
