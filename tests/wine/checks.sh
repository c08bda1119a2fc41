# Sourced by the wine scripts: how they skip or fail, and where they find their tools.
# A missing tool skips the script, except under CI=true, which installs every tool.

skip() {
  echo "SKIPPED: $1"
  [ "${CI:-}" = true ] && exit 1
  exit 0
}

fail() {
  echo "FAILED: $1" >&2
  exit 1
}

# Sets wine and wineserver to Debian's wine64 loader and its server, or skips.
find_wine() {
  wine=$(dpkg -L wine64 2>/dev/null | grep -m1 '/wine64$' || true)
  [ -x "$wine" ] || skip "no wine64 loader (apt-get install wine64)"
  wineserver=$(dirname "$wine")/wineserver
}

# Skips without the mingw cross compiler.
need_mingw() {
  command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
    skip "no x86_64-w64-mingw32-g++-posix (apt-get install g++-mingw-w64-x86-64-posix)"
}
