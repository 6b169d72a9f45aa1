#!/usr/bin/env bash
# Runs the console for a set time against ten units that keep failing, and records its memory.
#
# Every unit is a simulator of its own on loopback, first started on a port the system finds
# free (--port 0) and later restarted on that same port. Each one lives a few seconds to a
# minute under fault options drawn at random (closing its connection after some commands,
# answering late, in pieces, no more at all, or with a count of 0), and then is killed, ended
# with SIGTERM, or frozen with SIGSTOP and then killed; after a pause it starts again. The
# console (AutoReconnect on, its daily log file on) keeps losing and reopening the units. It
# runs on a virtual display of its own with its Log page shown, so the page follows every line;
# now and then a stop arrives, in turn over OSC from orvanta-remote and as the Esc key. Its
# settings and log directory are in the run's folder.
#
# Once a minute the console's resident memory (VmRSS), its peak (VmHWM), its descriptors and
# threads go to rss.csv; at the end the script prints the growth per minute over the first and
# the last third of the run (from minute 1, after start-up) and stops every process it started.
#
#   tools/soak.sh [--minutes N] [--life S] [--seed N] [--out DIR] [--build DIR]
#     --minutes N  how long the console runs (default 60)
#     --life S     how long a simulator lives at most before its end, in seconds (default 60);
#                  each lives from S/12 seconds to one second less than S
#     --seed N     the seed of the random faults and stops, so a run can be repeated
#                  (default: drawn, and printed)
#     --out DIR    where the run's settings, logs, rss.csv and a picture of the console at
#                  the end go (default build/soak/TIME)
#     --build DIR  a build folder that already holds the console, tarlo-sim and
#                  orvanta-remote (default: build/run, built here with the run preset)
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=60
life=60
seed=$((RANDOM * 32768 + RANDOM))
out=""
build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes=$2; shift 2 ;;
    --life) life=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *)
      echo "usage: tools/soak.sh [--minutes N] [--life S] [--seed N] [--out DIR] [--build DIR]" >&2
      exit 2
      ;;
  esac
done

if [ -z "$build" ]; then
  tools/install-deps.sh run
  cmake --preset run >/dev/null
  cmake --build --preset run -j "$(nproc)"
  build=build/run
fi
console=$build/app/orvanta
sim=$build/sim/tarlo-sim
remote=$build/app/remote/orvanta-remote
for program in "$console" "$sim" "$remote"; do
  [ -x "$program" ] || { echo "tools/soak.sh: $program is not built" >&2; exit 1; }
done

out=${out:-build/soak/$(date +%Y%m%d-%H%M%S)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
units=10
RANDOM=$seed
end=$((SECONDS + minutes * 60))

pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# Starts one simulator for `unit` on `port` with the given fault options and waits until it
# listens; prints its process id and port ("PID PORT"), or nothing if it could not start.
start_sim() {
  local unit=$1 port=$2
  shift 2
  local log="$out/sim-$unit.log"
  : >"$log"
  "$sim" --units 1 --port "$port" "$@" >"$log" 2>&1 &
  local pid=$!
  for _ in $(seq 100); do
    if grep -q "listening" "$log"; then
      echo "$pid $(sed -n 's/^tarlo-sim: .* listening on .*:\([0-9]*\)$/\1/p' "$log")"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
}

# One of the fault plans a unit lives under, at random.
random_faults() {
  case $((RANDOM % 6)) in
    0) ;;
    1) echo "--close-after $((RANDOM % 60))" ;;
    2) echo "--stop-answering-after $((RANDOM % 60))" ;;
    3) echo "--delay-ms $((100 + RANDOM % 1400))" ;;
    4) echo "--piece-size $((1 + RANDOM % 12)) --piece-gap-ms $((RANDOM % 20))" ;;
    5) echo "--status-count-zero-after $((RANDOM % 30))" ;;
  esac
}

# Keeps unit `unit` failing until the run ends: a life under random faults, then an end of
# one of three kinds, then a pause; `current` is the simulator running now.
flap_unit() {
  local unit=$1 port=$2 current=$3
  RANDOM=$((seed + unit))
  trap 'kill -CONT "$current" 2>/dev/null; kill "$current" 2>/dev/null; exit 0' TERM
  while [ $SECONDS -lt $end ]; do
    sleep $((life / 12 + RANDOM % (life - life / 12))) &
    wait $!
    case $((RANDOM % 3)) in
      0) kill -KILL "$current" 2>/dev/null || true ;;
      1) kill -TERM "$current" 2>/dev/null || true ;;
      2)
        kill -STOP "$current" 2>/dev/null || true
        sleep $((2 + RANDOM % 10)) &
        wait $!
        kill -KILL "$current" 2>/dev/null || true
        kill -CONT "$current" 2>/dev/null || true
        ;;
    esac
    wait "$current" 2>/dev/null || true
    sleep $((RANDOM % 8)) &
    wait $!
    local started=""
    until [ -n "$started" ] || [ $SECONDS -ge $end ]; do
      # shellcheck disable=SC2046  # the fault options are words on purpose
      started=$(start_sim "$unit" "$port" $(random_faults))
      [ -n "$started" ] || sleep 1
    done
    current=${started%% *}
  done
  kill "$current" 2>/dev/null || true
}

# Every unit's first simulator, on a free port that its later ones take again.
declare -a unit_ports unit_pids
for unit in $(seq $units); do
  started=$(start_sim "$unit" 0)
  [ -n "$started" ] || { cat "$out/sim-$unit.log" >&2; exit 1; }
  unit_pids[unit]=${started%% *}
  unit_ports[unit]=${started##* }
  pids+=("${unit_pids[unit]}")
done

# A UDP port that was free a moment ago, for the console's OSC.
osc_port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

settings="$out/soak-settings.ini"
{
  echo "# Settings of the console that tools/soak.sh runs."
  echo "*ConnectAll:TRUE"
  echo "*AutoReconnect:TRUE"
  echo "*LogFile:TRUE"
  echo "*OscPort:$osc_port"
  for unit in $(seq $units); do
    echo "*TarloPort$unit:${unit_ports[unit]}"
  done
} >"$settings"

# A virtual display of its own; Xvfb says which number it took.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$out/display" >/dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 100); do
  [ -s "$out/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(cat "$out/display")"

mkdir -p "$out/state"
(cd "$out" && XDG_STATE_HOME="$out/state" exec "$OLDPWD/$console" --settings "$settings") \
  >"$out/console.log" 2>&1 &
console_pid=$!
pids+=("$console_pid")

# A click on the Log page's tab, the fifth, a third of the way across the window and 38 % of
# the way down.
window=$(xdotool search --sync --onlyvisible --pid "$console_pid" --name "Multi Tarlo" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH * 327 / 1000)) $((HEIGHT * 376 / 1000)) click 1

for unit in $(seq $units); do
  flap_unit "$unit" "${unit_ports[unit]}" "${unit_pids[unit]}" &
  pids+=("$!")
done

# Stops now and then, in turn from a show controller over OSC and from the operator's Esc key.
(
  RANDOM=$((seed + 100))
  while [ $SECONDS -lt $end ]; do
    sleep $((10 + RANDOM % 50))
    "$remote" --port "$osc_port" --timeout 2000 stop >>"$out/stops.log" 2>&1 || true
    sleep $((10 + RANDOM % 50))
    xdotool windowfocus "$window" key Escape && echo "Esc key" >>"$out/stops.log"
  done
) &
pids+=("$!")

echo "tools/soak.sh: seed $seed, $minutes minutes, lives up to $life s, console $console_pid,"
echo "  OSC port $osc_port,"
echo "  unit ports ${unit_ports[*]}; the run's files are in $out"
csv="$out/rss.csv"
echo "minute,rss_kb,hwm_kb,descriptors,threads" >"$csv"
status_field() {
  sed -n "s/^$1:[[:space:]]*\([0-9]*\).*/\1/p" "/proc/$console_pid/status"
}
sample() {
  local row
  row="$1,$(status_field VmRSS),$(status_field VmHWM),$(ls "/proc/$console_pid/fd" | wc -l)"
  row="$row,$(status_field Threads)"
  echo "$row" >>"$csv"
  echo "  minute $row" | sed 's/^  minute \([0-9]*\),\([0-9]*\),\([0-9]*\),\([0-9]*\),\([0-9]*\)/  minute \1: RSS \2 kB, peak \3 kB, \4 descriptors, \5 threads/'
}
start=$SECONDS
for minute in $(seq 0 "$minutes"); do
  while [ $((SECONDS - start)) -lt $((minute * 60)) ]; do
    sleep 1
  done
  if ! kill -0 "$console_pid" 2>/dev/null; then
    echo "tools/soak.sh: the console ended at minute $minute; see $out/console.log" >&2
    exit 1
  fi
  sample "$minute"
done

import -window root "$out/console-at-the-end.png" 2>/dev/null || true

# Growth per minute over the first and the last third of the run, from minute 1.
awk -F, -v minutes="$minutes" 'NR > 1 { rss[$1] = $2 }
  END {
    third = int((minutes - 1) / 3)
    if (third < 1) exit
    printf "RSS %d kB at minute 1, %d kB at the end, %d kB at most; ", rss[1], rss[minutes], most(rss)
    printf "%.0f kB/min over minutes 1-%d, %.0f kB/min over minutes %d-%d\n",
      (rss[1 + third] - rss[1]) / third, 1 + third,
      (rss[minutes] - rss[minutes - third]) / third, minutes - third, minutes
  }
  function most(values,   key, top) { for (key in values) if (values[key] > top) top = values[key]; return top }' "$csv"
echo "stops: $(grep -c . "$out/stops.log" 2>/dev/null || echo 0), each in $out/stops.log"
