#!/bin/sh
# lintian.sh CPACK BUILD_DIR WORK_DIR
#
# Makes the Debian package of the build in BUILD_DIR with CPACK (cpack -G DEB, as the README's
# Install section does) into WORK_DIR and checks it with lintian: an error or a warning fails,
# info tags are shown. The build must be complete. Exits 77, which CTest counts as skipped,
# where lintian or the tools cpack needs for a Debian package are not installed.
set -u
cpack=$1
build=$2
work=$3
for tool in lintian dpkg-deb dpkg-shlibdeps file; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: skipped"
    exit 77
  fi
done

rm -rf "$work"
mkdir -p "$work"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
set -- "$work"/*.deb
echo "lintian $1"
exec lintian --fail-on error,warning --display-info "$1"
