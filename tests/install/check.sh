#!/usr/bin/env bash
# Checks what a user installs: tests/install/check.sh install|man|deb BUILD_DIR SOURCE_DIR
#   install: cmake --install into a temporary prefix, run the program from there on the
#            example, and build and run a small consumer of the installed library;
#   man:     the man page renders with groff -ww and man -l without a warning;
#   deb:     cpack -G DEB makes a package with the right fields, and the program unpacked
#            from it (dpkg-deb -x) converts the example.
# Exit status 77 (skipped) when a tool is missing, except under CI=true, which installs them.
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
source=$(cd "$3" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

need() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIPPED: $tool is not installed"
      [ "${CI:-}" = true ] && exit 1
      exit 77
    fi
  done
}

fail() {
  echo "FAILED: $*"
  exit 1
}

# The example's page from the given program must be the golden page.
converts_example() {
  "$1" "$source/examples/Shapes.pas" "$work/Shapes.htm" 2>/dev/null ||
    fail "$1 exited with status $?"
  cmp "$work/Shapes.htm" "$source/tests/data/Shapes.htm" || fail "$1 wrote a different page"
}

# The site publisher is built where its libraries are; then it is installed and packaged too.
site_built=false
[ -x "$build/codeglow-site" ] && site_built=true

# The given codeglow-site publishes the examples into a site with an index and a page.
publishes_examples() {
  "$1" --quiet "$source/examples" "$work/site-$2" || fail "$1 exited with status $?"
  [ -f "$work/site-$2/index.html" ] && [ -f "$work/site-$2/Shapes.pas.html" ] ||
    fail "$1 wrote no index or page"
}

case $mode in
  install)
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    for file in bin/codeglow share/man/man1/codeglow.1 share/doc/codeglow/README.md \
                share/doc/codeglow/LICENSE include/codeglow/codeglow.h lib/libcodeglow.a \
                lib/cmake/codeglow/codeglowConfig.cmake \
                lib/cmake/codeglow/codeglowConfigVersion.cmake; do
      [ -f "$work/prefix/$file" ] || fail "$file is not installed"
    done
    converts_example "$work/prefix/bin/codeglow"
    if $site_built; then
      [ -f "$work/prefix/share/man/man1/codeglow-site.1" ] || fail "codeglow-site.1 is not installed"
      publishes_examples "$work/prefix/bin/codeglow-site" installed
    fi
    cmake -S "$source/tests/install/consumer" -B "$work/consumer" \
      -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_COMPILER="${CXX:-c++}" >/dev/null
    cmake --build "$work/consumer" >/dev/null
    output=$("$work/consumer/consumer" "begin x := 'a<b'; { open" "end }")
    expected="<B>begin</B> x := <FONT COLOR=BLUE>'a&ltb'</FONT>; <FONT COLOR=NAVY><I>{ open
end }</I></FONT>"
    [ "$output" = "$expected" ] || fail "the consumer printed: $output"
    echo "installed tree and consumer build: passed"
    ;;
  man)
    need groff man
    for page in "$source/docs/codeglow.1" "$source/docs/codeglow-site.1"; do
      warnings=$(groff -ww -z -man "$page" 2>&1) || fail "groff failed: $warnings"
      [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
      rendered=$(MANWIDTH=80 man -l "$page" 2>"$work/man.err")
      [ -s "$work/man.err" ] && fail "man -l warns on $page: $(cat "$work/man.err")"
      for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES; do
        grep -q "^$section" <<<"$rendered" || fail "no $section section in $page"
      done
    done
    echo "man pages render without warnings: passed"
    ;;
  deb)
    need cpack dpkg-deb dpkg-shlibdeps
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >/dev/null
    deb=$(ls "$work"/package/codeglow_*.deb)
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = codeglow ] || fail "Package is $(field Package)"
    [ "$(field Version)" = "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ] ||
      fail "Version is $(field Version)"
    [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
      fail "Architecture is $(field Architecture)"
    grep -q "libc6" <<<"$(field Depends)" || fail "Depends lacks libc6: $(field Depends)"
    [ -n "$(field Description)" ] || fail "no Description"
    dpkg-deb -x "$deb" "$work/root"
    [ -f "$work/root/usr/share/man/man1/codeglow.1" ] || fail "no man page in the package"
    converts_example "$work/root/usr/bin/codeglow"
    if $site_built; then
      [ -f "$work/root/usr/share/man/man1/codeglow-site.1" ] || fail "no codeglow-site.1 in the package"
      grep -q "libuchardet" <<<"$(field Depends)" || fail "Depends lacks libuchardet: $(field Depends)"
      publishes_examples "$work/root/usr/bin/codeglow-site" packaged
    fi
    echo "$(basename "$deb"): Depends: $(field Depends): passed"
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
