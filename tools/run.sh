#!/usr/bin/env bash
# Builds the console, the unit simulator and the snapshot tool (and no tests), starts ten
# simulated units on loopback and opens the console against them; the simulator stops when the
# console closes. The console connects the ten units as it starts. Without a display it runs
# on a virtual one, opens all ten units and saves a picture of itself.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh run
cmake --preset run >/dev/null
cmake --build --preset run -j "$(nproc)"

build=build/run
cleanup() {
  [ -n "${sim_pid:-}" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "${sim_log:-}" ] && rm -f "$sim_log"
  return 0
}
trap cleanup EXIT

sim_log=$(mktemp)
"$build/sim/tarlo-sim" --units 10 >"$sim_log" 2>&1 &
sim_pid=$!
# Wait until the simulator says it listens; stop here if it could not (the port taken, say).
until grep -q "listening" "$sim_log"; do
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    cat "$sim_log" >&2
    exit 1
  fi
  sleep 0.1
done
cat "$sim_log"

# The console opens every simulated unit when it starts; its Save button writes here too.
settings="$build/run-settings.ini"
[ -f "$settings" ] || printf '# Settings of the console that tools/run.sh starts.\n*ConnectAll:TRUE\n' >"$settings"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  "$build/app/orvanta" --settings "$settings"
  exit 0
fi

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
shot="$build/console-with-ten-units.png"
echo "No display: running the console on the virtual display $display"
DISPLAY=$display "$build/tools/orvanta-snapshot" "$shot"
echo "The console opened ten simulated units; its window is pictured in $shot"
