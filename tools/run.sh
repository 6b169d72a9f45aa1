#!/usr/bin/env bash
# Builds the console, the unit simulator and the snapshot tool (and no tests), starts ten
# simulated units on loopback, on a port the system finds free, and opens the console against
# them; the simulator stops when the console closes. The console connects the ten units as it
# starts. Without a display it runs on a virtual one, opens all ten units and saves a picture
# of itself.
#
# The console's settings are kept in build/run/run-settings.ini, where its Save button writes
# too; at every start this command writes the simulator's port there for the ten units and
# leaves every other line as it is.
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
"$build/sim/tarlo-sim" --units 10 --port 0 >"$sim_log" 2>&1 &
sim_pid=$!
# Wait until the simulator says where it listens; stop here if it could not.
until grep -q "listening" "$sim_log"; do
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    cat "$sim_log" >&2
    exit 1
  fi
  sleep 0.1
done
cat "$sim_log"
# "tarlo-sim: 10 units listening on 127.0.0.1:40321"
port=$(sed -n 's/^tarlo-sim: .* listening on .*:\([0-9]*\)$/\1/p' "$sim_log")

# The console opens every simulated unit when it starts; its Save button writes here too.
settings="$build/run-settings.ini"
[ -f "$settings" ] || printf '# Settings of the console that tools/run.sh starts.\n*ConnectAll:TRUE\n' >"$settings"
# The units' ports (*TarloPort1 to 10, keys in any letter case, and the comment before them)
# are the simulator's of this run; everything else stays as the operator saved it.
port_comment="# The simulator's port, written by tools/run.sh at every start:"
kept=$(mktemp)
LC_ALL=C grep -v -x -F -e "$port_comment" "$settings" |
  LC_ALL=C grep -v -i -E '^\*tarloport(10|[1-9])[:|?;!"	]' >"$kept" || true
[ ! -s "$kept" ] || [ -z "$(tail -c 1 "$kept")" ] || echo >>"$kept"
{
  cat "$kept"
  rm -f "$kept"
  echo "$port_comment"
  for unit in $(seq 10); do
    echo "*TarloPort$unit:$port"
  done
} >"$settings"
echo "The simulated units listen on 127.0.0.1:$port; $settings points the console's units there."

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
DISPLAY=$display "$build/tools/orvanta-snapshot" "$shot" --settings "$settings"
echo "The console opened ten simulated units; its window is pictured in $shot"
