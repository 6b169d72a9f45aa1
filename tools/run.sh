#!/usr/bin/env bash
# Builds the console and the unit simulator, starts ten simulated units on loopback and opens
# the console against them.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
echo "The console window is not there yet; the build is ready in build/default."
