#!/usr/bin/env bash
# Makes the pictures in docs/ with the console's own snapshot tool: the console with ten
# simulated units on each of its five pages, the units in different states, the window at
# twice the scale on 1600 x 1000 and 1280 x 800 screens and at its own scale on a 1024 x 600
# screen, where the pages scroll under the strip and the machine-state bar, and a step run under
# way. Each
# picture gets a fresh simulator and a virtual display of its own.
#
#   tools/screenshots.sh [PRESET]     # the CMake preset to build with, "default" unless given
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}

tools/install-deps.sh run
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j 2 --target orvanta-snapshot tarlo-sim

build=build/$preset
cleanup() {
  [ -n "${sim_pid:-}" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  sim_pid= xvfb_pid=
  return 0
}
trap cleanup EXIT

# snapshot SCREEN SCALE FAULTS SNAPSHOT-ARGUMENTS...: one picture on a virtual screen of SCREEN
# pixels (WIDTHxHEIGHT) with the console at SCALE, against a simulator with the fault options
# FAULTS ("" for none).
snapshot() {
  local screen=$1 scale=$2 faults=$3
  shift 3
  # shellcheck disable=SC2086 # FAULTS is a list of options
  "$build/sim/tarlo-sim" --units 10 $faults >/dev/null 2>&1 &
  sim_pid=$!
  local display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  DISPLAY=$display QT_SCALE_FACTOR=$scale "$build/tools/orvanta-snapshot" "$@"
  cleanup
}

# The sixth unit stops answering after twelve commands, so a picture with --states also shows a
# lost unit; a step run needs every unit answering.
lost_unit="--stop-answering-after 6:12"
snapshot 1600x1200 1 "$lost_unit" docs/console-ten-units.png 0
snapshot 1600x1200 1 "$lost_unit" docs/console-connection.png 0 --states
snapshot 1600x1200 1 "$lost_unit" docs/console-control.png 1 --states
snapshot 1600x1200 1 "$lost_unit" docs/console-step.png 2 --states
snapshot 1600x1200 1 "$lost_unit" docs/console-browse.png 3 --states
snapshot 1600x1200 1 "$lost_unit" docs/console-log.png 4 --states
snapshot 1600x1000 2 "$lost_unit" docs/console-scale-2-small-screen.png 1 --states --screen
snapshot 1280x800 2 "$lost_unit" docs/console-scale-2-1280x800.png 2 --states --screen
snapshot 1024x600 1 "$lost_unit" docs/console-1024x600.png 3 --states --screen
snapshot 1600x1200 1 "" docs/console-step-run.png --step-run
