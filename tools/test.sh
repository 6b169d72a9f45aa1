#!/usr/bin/env bash
# Checks that every C++ source is laid out as .clang-format says, builds everything with
# warnings as errors, checks the sources with clang-tidy (.clang-tidy) and runs every test, then
# runs the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh test
echo "== format"
tools/checks/format.sh

jobs=$(nproc)
for preset in ci asan; do
  echo "== $preset: configure, build, test"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = ci ]; then
    echo "== clang-tidy"
    tools/checks/tidy.sh
  fi
  QT_QPA_PLATFORM=offscreen ctest --preset "$preset" -j "$jobs"
done
