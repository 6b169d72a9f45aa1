#!/usr/bin/env bash
# Makes the pictures in docs/ with the console's own snapshot tool: the console with ten
# simulated units on each of its five pages, the units in different states, the window at
# twice the scale on 1600 x 1000 and 1280 x 800 screens and at its own scale on a 1024 x 600
# screen, where the pages scroll under the strip and the machine-state bar, a step run under
# way, and the window filling a 1920 x 1080 screen in the light and the dark stage theme. Each
# picture gets a fresh simulator on a port of its own and a virtual display of its own.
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

work=$(mktemp -d)
trap 'cleanup; rm -rf "$work"' EXIT

# snapshot SCREEN SCALE FAULTS SETTINGS SNAPSHOT-ARGUMENTS...: one picture on a virtual screen
# of SCREEN pixels (WIDTHxHEIGHT) with the console at SCALE, against a simulator with the fault
# options FAULTS ("" for none), with the settings lines SETTINGS ("" for none, lines apart by
# blanks) beside the simulator's port.
snapshot() {
  local screen=$1 scale=$2 faults=$3 settings=$4
  shift 4
  # shellcheck disable=SC2086 # FAULTS is a list of options
  "$build/sim/tarlo-sim" --units 10 --port 0 $faults >"$work/sim.log" 2>&1 &
  sim_pid=$!
  local port=
  for _ in $(seq 50); do
    port=$(sed -n 's/^tarlo-sim: .* listening on .*:\([0-9]*\)$/\1/p' "$work/sim.log")
    [ -n "$port" ] && break
    sleep 0.1
  done
  local lines=()
  read -ra lines <<<"$settings"
  {
    for unit in $(seq 10); do echo "*TarloPort$unit:$port"; done
    for line in "${lines[@]}"; do echo "$line"; done
  } >"$work/settings.ini"
  local display=":$((300 + RANDOM % 500))"
  Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  DISPLAY=$display QT_SCALE_FACTOR=$scale "$build/tools/orvanta-snapshot" "$@" \
    --settings "$work/settings.ini"
  cleanup
}

# The sixth unit stops answering after twelve commands, so a picture with --states also shows a
# lost unit; a step run needs every unit answering.
lost_unit="--stop-answering-after 6:12"
snapshot 1600x1200 1 "$lost_unit" "" docs/console-ten-units.png 0
snapshot 1600x1200 1 "$lost_unit" "" docs/console-connection.png 0 --states
snapshot 1600x1200 1 "$lost_unit" "" docs/console-control.png 1 --states
snapshot 1600x1200 1 "$lost_unit" "" docs/console-step.png 2 --states
snapshot 1600x1200 1 "$lost_unit" "" docs/console-browse.png 3 --states
snapshot 1600x1200 1 "$lost_unit" "" docs/console-log.png 4 --states
snapshot 1600x1000 2 "$lost_unit" "" docs/console-scale-2-small-screen.png 1 --states --screen
snapshot 1280x800 2 "$lost_unit" "" docs/console-scale-2-1280x800.png 2 --states --screen
snapshot 1024x600 1 "$lost_unit" "" docs/console-1024x600.png 3 --states --screen
snapshot 1600x1200 1 "" "" docs/console-step-run.png --step-run
snapshot 1920x1080 1 "$lost_unit" "*FullScreen:TRUE" docs/console-1920x1080-full-screen.png 1 \
  --states --screen
snapshot 1920x1080 1 "$lost_unit" "*FullScreen:TRUE *Theme:Dark" \
  docs/console-1920x1080-dark-stage.png 1 --states --screen
