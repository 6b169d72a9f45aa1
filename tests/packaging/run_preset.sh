#!/usr/bin/env bash
# The install and package commands follow a build of the `run` preset: every program the
# install puts in place must be among that preset's targets, or installing stops at a file that
# was never built.
#
#   run_preset.sh PRESETS_JSON BUILD_DIR
set -euo pipefail
presets=$1
build=$2

targets=$(tr -d '\n' <"$presets" | grep -oE '"name": "run",[[:space:]]*"configurePreset": "run",[[:space:]]*"targets": \[[^]]*\]')
if [ -z "$targets" ]; then
  echo "no target list for the run build preset in $presets" >&2
  exit 1
fi
programs=$(grep -rhoE 'TYPE EXECUTABLE FILES "[^"]+"' "$build" --include=cmake_install.cmake |
  sed -E 's/.*FILES "([^"]+)"/\1/')
if [ -z "$programs" ]; then
  echo "no installed programs found under $build" >&2
  exit 1
fi
missing=0
for program in $programs; do
  name=$(basename "$program")
  if ! grep -q "\"$name\"" <<<"$targets"; then
    echo "the run preset does not build $name, which the install puts in place" >&2
    missing=1
  fi
done
exit $missing
