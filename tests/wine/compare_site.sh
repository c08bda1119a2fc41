#!/usr/bin/env bash
# Publishes the same trees with the Linux codeglow-site and with codeglow-site.exe under
# wine, and compares every file the two write, byte for byte: the example project, the
# test fixtures, a tree of odd names, encodings and depths, and the first 500 sources of
# Debian's Free Pascal sources; then changes each tree and compares the sites the two bring
# up to date.
#   tests/wine/compare_site.sh LINUX_PROGRAM WINDOWS_PROGRAM
# Needs wine64 (and fpc-source for the Free Pascal slice); without them it says so and
# skips (under CI=true, which installs them, it fails instead).
set -euo pipefail
cd "$(dirname "$0")/../.."
linux=$(realpath "$1")
windows=$(realpath "$2")

. tests/wine/checks.sh

find_wine
fpcsrc=/usr/share/fpcsrc/3.2.2
[ -d "$fpcsrc" ] || skip "no Free Pascal sources in $fpcsrc (apt-get install fpc-source)"
export WINEPREFIX=${WINEPREFIX:-$PWD/build-wine/wineprefix} WINEDEBUG=-all
# The copies' names are UTF-8; wine reads Unix names in the locale's encoding.
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Every file of a tree gets the same whole second as its time: the manifest keeps times to
# the nanosecond, Windows to 100 ns.
stamp() {
  find "$1" -exec touch -h -d "@$2" {} +
}

# A tree of what differs between hosts: names beyond ASCII and with characters links
# escape, a name too long for a page, a tree deeper than Windows' MAX_PATH, a FIFO, legacy
# encodings, line ends, a byte order mark, an empty file.
make_odd_tree() {
  local top=$1 deep=$1 level
  mkdir -p "$top/names" "$top/Bäume/日本" "$top/text"
  printf 'program Main;\nuses Strasse, Missing;\n{$I common.inc}\nbegin end.\n' >"$top/main.lpr"
  printf 'const X = 1;\r\n' >"$top/common.inc"
  printf 'unit Strasse;\ninterface\nimplementation\nend.\n' >"$top/Bäume/Strasse.pas"
  printf '{ emoji }\n' >"$top/Bäume/日本/😀.inc"
  printf 'x := 1;\n' >"$top/names/with blank & [brackets] #1 %20.pas"
  printf 'y := 2;\n' >"$top/names/$(printf 'n%.0s' {1..251}).pas"
  printf '{ caf\xe9 co\xfbte 5 \x80 }\r' >"$top/text/latin.pas"
  printf '{ \xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0! }\n' >"$top/text/cp1251.pas"
  printf '{ \xf0\xd2\xc9\xd7\xc5\xd4, \xcd\xc9\xd2! }\n' >"$top/text/koi8.pas"
  printf '\xef\xbb\xbf{ caf\xc3\xa9 }\n\x1a ignored' >"$top/text/bom.pas"
  : >"$top/text/empty.pas"
  mkfifo "$top/text/fifo.pas"
  for level in $(seq 1 25); do
    deep=$deep/level$level-$(printf 'd%.0s' {1..110})
  done
  mkdir -p "$deep"
  printf 'unit Bottom;\ninterface\nuses Strasse;\nimplementation\nend.\n' >"$deep/bottom.pas"
}

# The first 500 sources of the Free Pascal sources, in sorted order, at their paths.
make_fpc_slice() {
  local top=$1
  mkdir -p "$top"
  (cd "$fpcsrc" && find . -type f \( -name '*.pas' -o -name '*.pp' -o -name '*.inc' \) |
    LC_ALL=C sort | sed -n '1,500p' | xargs -d '\n' cp --parents -t "$top")
}

# A change of every kind to a tree: a source edited, one removed, one added.
change_tree() {
  local top=$1 first
  first=$(find "$top" -type f -name '*.pas' | LC_ALL=C sort | sed -n '1p')
  printf '{ changed }\n' >>"$first"
  rm -f "$(find "$top" -type f \( -name '*.pas' -o -name '*.inc' \) | LC_ALL=C sort | sed -n '$p')"
  printf 'unit Added;\ninterface\nimplementation\nend.\n' >"$top/added.pas"
}

# Publishes tree with both programs, with the options given, and compares the two sites.
compare() {
  local name=$1 tree=$2
  shift 2
  local status_linux=0 status_windows=0
  "$linux" --quiet "$@" "$tree" "$work/linux/$name" 2>"$work/$name.linux.err" || status_linux=$?
  "$wine" "$windows" --quiet "$@" "$tree" "$work/windows/$name" 2>"$work/$name.windows.err" ||
    status_windows=$?
  [ "$status_linux" = "$status_windows" ] ||
    fail "$name: the Linux build ended with $status_linux, the Windows build with $status_windows"
  if ! diff -r "$work/linux/$name" "$work/windows/$name" >"$work/$name.diff"; then
    sed -n '1,40p' "$work/$name.diff"
    fail "$name: the sites differ"
  fi
  echo "$name: $(find "$work/linux/$name" -type f | wc -l) files alike (status $status_linux)"
}

mkdir -p "$work/trees" "$work/linux" "$work/windows"
cp -r examples/station "$work/trees/station"
cp -r tests/data "$work/trees/fixtures"
make_odd_tree "$work/trees/odd"
make_fpc_slice "$work/trees/fpc"
[ "$(find "$work/trees/fpc" -type f | wc -l)" = 500 ] || fail "the Free Pascal slice is not 500 files"
for tree in station fixtures odd fpc; do
  stamp "$work/trees/$tree" 1700000000
done

for round in first changed; do
  compare "station-$round" "$work/trees/station"
  compare "fixtures-$round" "$work/trees/fixtures"
  compare "odd-$round" "$work/trees/odd"
  compare "odd-koi8-$round" "$work/trees/odd" --legacy-encoding KOI8-R
  compare "odd-cp1251-$round" "$work/trees/odd" --legacy-encoding windows-1251
  compare "fpc-$round" "$work/trees/fpc" -j 2
  [ "$round" = changed ] && break
  for tree in station fixtures odd fpc; do
    change_tree "$work/trees/$tree"
    stamp "$work/trees/$tree" 1700000060
  done
  # The changed round brings the first round's sites up to date.
  for site in "$work"/linux/*-first "$work"/windows/*-first; do
    mv "$site" "${site%-first}-changed"
  done
done
echo "The Linux and the Windows build publish every tree alike: passed"
