#!/usr/bin/env bash
# Installs the Debian 12 packages a command needs, only those that are missing, without asking:
#
#   tools/install-deps.sh run       build the console and the simulator, run them (tools/run.sh)
#   tools/install-deps.sh test      build and run every test (tools/test.sh)
#   tools/install-deps.sh bench     build and run the benchmarks (tools/bench.sh)
#   tools/install-deps.sh fuzz      build and run the fuzz targets (tools/fuzz.sh)
#   tools/install-deps.sh package   build the Debian package (cpack -G DEB)
#
# Several may be named at once.
set -euo pipefail

usage() {
  echo "usage: tools/install-deps.sh run|test|bench|fuzz|package ..." >&2
  exit 2
}
[ $# -gt 0 ] || usage

# SDL2 reads the game controllers that jog the units.
console=(cmake ninja-build g++ pkg-config qt6-base-dev liblo-dev libsdl2-dev fonts-liberation2)
packages=()
for purpose in "$@"; do
  case "$purpose" in
    # The virtual display and xdpyinfo serve a machine without a display.
    run) packages+=("${console[@]}" xvfb x11-utils) ;;
    # The validators keep the desktop entry and the metainfo valid; lintian checks the Debian
    # package, which cpack makes with dpkg-dev and file; clang-format-14 checks the layout of
    # the sources.
    test) packages+=("${console[@]}" libgtest-dev libgmock-dev desktop-file-utils appstream
                     lintian dpkg-dev file clang-format-14 clang-tidy-14 clang-tools-14) ;;
    # The benchmarks drive the console through the tests' harness, which is built on GoogleTest.
    bench) packages+=("${console[@]}" libbenchmark-dev libgtest-dev libgmock-dev) ;;
    # The fuzz build leaves out the Qt front end; configuring still finds QtCore and QtNetwork,
    # and liblo is the OSC layer's.
    fuzz) packages+=(cmake ninja-build clang libclang-rt-14-dev qt6-base-dev pkg-config liblo-dev) ;;
    # dpkg-shlibdeps and file work out the package's library dependencies.
    package) packages+=("${console[@]}" dpkg-dev file) ;;
    *) usage ;;
  esac
done

missing=()
for package in $(printf '%s\n' "${packages[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
