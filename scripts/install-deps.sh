#!/usr/bin/env bash
# Installs the Debian packages CODEGLOW needs, those that are missing only:
#   scripts/install-deps.sh build   building codeglow, codeglow-site and the unit tests
#   scripts/install-deps.sh test    and everything the other tests use, so that none skips
#   scripts/install-deps.sh ci      and what .ci/run adds: clang and its sanitizer runtime,
#                                   the Windows cross compiler and wine
# apt-get runs as root, or through sudo for any other user; when nothing is missing it does
# not run at all, so a second run needs neither root nor the network.
set -euo pipefail

build_packages=(cmake make g++ pkg-config libgtest-dev libcli11-dev libuchardet-dev)
# file: CPack's Debian generator reads the programs' types with it (install_deb).
# fp-units-fcl-3.2.2: the compiled units the real packages checked against fpc use.
test_packages=(python3 util-linux groff-base man-db dpkg-dev file fp-compiler
               fp-units-fcl-3.2.2 fpc-source-3.2.2 chromium)
ci_packages=(clang libclang-rt-14-dev g++-mingw-w64-x86-64-posix wine64)

case ${1:-} in
  build) wanted=("${build_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  ci) wanted=("${build_packages[@]}" "${test_packages[@]}" "${ci_packages[@]}") ;;
  *)
    echo "usage: scripts/install-deps.sh build|test|ci" >&2
    exit 2
    ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
# Node may come from elsewhere than Debian; any node and npm on the PATH will do.
if [ "$1" != build ]; then
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "install-deps.sh: these packages are missing: ${missing[*]}" >&2
  echo "install-deps.sh: run this as root (su -c ...) or install sudo" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
