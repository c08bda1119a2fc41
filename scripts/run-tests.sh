#!/usr/bin/env bash
# Installs everything the tests use, so that none is skipped, then builds and runs every
# test with ctest. .ci/run runs this first, with CI=true (warnings become errors).
#   scripts/run-tests.sh [BUILD_DIR]        (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-support.sh
build_dir "${1:-build}"

scripts/install-deps.sh test
# playwright-core for the browser tests; installed again only when its lock file changed.
stamp=tests/browser/node_modules/.codeglow-lock.json
if ! cmp -s tests/browser/package-lock.json "$stamp"; then
  npm ci --prefix tests/browser --no-audit --no-fund
  cp tests/browser/package-lock.json "$stamp"
fi

cmake -S . -B "$build"
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure
