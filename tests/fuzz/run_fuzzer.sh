#!/usr/bin/env bash
# Runs the line round-trip fuzzer and the declaration parser's fuzzer, each for a bounded
# time, from a seed corpus of the fixtures and the examples. New inputs go to a scratch directory; a crash leaves its input in the current
# directory (crash-*), to be added to tests/data as a fixture once fixed.
#   tests/fuzz/run_fuzzer.sh BUILD_DIR [SECONDS]
# FUZZ_SEED fixes the mutations (CI sets it, so a run there explores what a longer run with
# the same seed explored before; unset, each run explores anew).
set -euo pipefail
build=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$here"/../data/*.pas "$here"/../../examples/*.pas "$corpus"/
find "$here"/../../examples "$here"/../data/resolve -type f \( -name '*.pas' -o -name '*.pp' \
  -o -name '*.inc' -o -name '*.lpr' \) -exec cp --backup=numbered -t "$corpus" {} +
for fuzzer in line_round_trip_fuzzer declaration_parser_fuzzer; do
  "$build/tests/fuzz/$fuzzer" -max_total_time="$seconds" -print_final_stats=1 ${FUZZ_SEED:+-seed="$FUZZ_SEED"} \
    -dict="$here/pascal.dict" -max_len=4096 "$corpus"
done
