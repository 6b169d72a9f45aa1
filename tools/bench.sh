#!/usr/bin/env bash
# Builds the benchmarks in a Release configuration of their own (build/bench), runs them all
# and writes docs/performance.md: the figures, the command that produced them and the machine
# they were taken on. Every figure is a ratio against a baseline taken in the same run, so a
# busy machine slows subject and baseline alike; repetitions and medians damp the rest.
#
#   tools/bench.sh           the full run, about five minutes after the build
#   tools/bench.sh --quick   fewer repetitions, shorter spans, for a first look
set -euo pipefail
cd "$(dirname "$0")/.."

exchange_args=()
poll_args=()
stop_args=()
responsiveness_args=()
process_args=()
case "${1:-}" in
  "") ;;
  --quick)
    exchange_args+=(--benchmark_repetitions=5)
    poll_args=(100)
    stop_args=(2)
    responsiveness_args=(2)
    process_args=(--repetitions 3 --idle-seconds 5 --idle-repetitions 1)
    ;;
  *)
    echo "usage: tools/bench.sh [--quick]" >&2
    exit 2
    ;;
esac
command_line="tools/bench.sh${1:+ $1}"

tools/install-deps.sh bench
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_BUILD_BENCH=ON \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target orvanta-bench-exchange orvanta-bench-poll \
  orvanta-bench-stop orvanta-bench-responsiveness orvanta-bench-processes

logs="$build/logs"
mkdir -p "$logs"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
failed=0
# Runs one benchmark program: its table rows go to $logs/NAME.rows, its report to the terminal
# and $logs/NAME.log. A program that fails still leaves the rows it could measure.
run_bench() {
  local name=$1
  shift
  echo "== $name"
  if ! "$@" >"$logs/$name.rows" 2> >(tee "$logs/$name.log" >&2); then
    failed=1
  fi
}
run_bench exchange "$build/bench/orvanta-bench-exchange" "${exchange_args[@]}"
run_bench poll "$build/bench/orvanta-bench-poll" "${poll_args[@]}"
run_bench stop "$build/bench/orvanta-bench-stop" "${stop_args[@]}"
run_bench responsiveness "$build/bench/orvanta-bench-responsiveness" "${responsiveness_args[@]}"
run_bench processes "$build/bench/orvanta-bench-processes" "${process_args[@]}"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
package_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo unknown; }
memory_gib=$(awk '/^MemTotal:/ { printf "%.1f", $2 / 1048576 }' /proc/meminfo)
os=$(. /etc/os-release && echo "$PRETTY_NAME")

{
  cat <<EOF
# Performance

Measured with \`$command_line\` on $(date -u '+%Y-%m-%d %H:%M UTC'). The command builds the
benchmarks in a Release configuration of their own (\`build/bench\`), runs them and rewrites this
file; the programs' own reports are kept in \`build/bench/logs/\`.

Every figure is a ratio against a baseline measured in the same run on the same machine, so
it holds on a busy machine: whatever slows the console there slows its baseline too.

## Figures

| Figure | Measured | Baseline (same run) | Ratio | Goal | Result |
|---|---|---|---|---|---|
EOF
  cat "$logs/exchange.rows" "$logs/poll.rows" "$logs/stop.rows" "$logs/responsiveness.rows" \
    "$logs/processes.rows"
  cat <<EOF

## Machine

| | |
|---|---|
| Processors (\`nproc\`) | $(nproc) |
| CPU model | $(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//') |
| Memory | $memory_gib GiB |
| OS | $os, Linux $(uname -r) |
| Compiler | $("$cxx" --version | head -n1), \`-O3\` (CMake Release) |
| Qt | $(package_version qt6-base-dev), offscreen platform |
| Google Benchmark | $(package_version libbenchmark-dev) |
| Load average (1, 5, 15 min) | $load_before at the start, $load_after at the end |

EOF
  cat <<'EOF'
## How each figure is taken

1. **Exchange cost** (`orvanta-bench-exchange`, Google Benchmark, `bench/exchange_bench.cpp`).
   An echo peer (`bench/echo_peer.cpp`) accepts one loopback connection and sends every 85-byte
   request straight back; an echoed query is a reply the console accepts. `ConsoleExchange`
   calls `ApiExchange` with (3,6) `GetFrame`, flag 0 and one value copied back, on that
   connection; `RawPingPong` sends the same 85 bytes with `send()` and reads the answer with
   blocking `recv()` calls on the same socket from the same peer. Ratio: exchange round trips
   per second ÷ raw round trips per second.
2. **Status poll** (same program). Ten units of the simulator behind `tarlo-sim`, in-process,
   each opened by the console's own `OpenUnit`. `StatusPollPass` times one
   `MainWindow::StatusPoll()`: `GetStatus` and `GetFrame` to each unit, with the strip's texts
   formatted for a view that drops them. `RawPollRoundTrips` sends the same 20 frames raw over
   the same ten sockets. Ratio: one pass ÷ 20 raw round trips.

   Both: 15 repetitions of each benchmark, interleaved in random order
   (`--benchmark_enable_random_interleaving`), compared by the medians of real time. The
   program keeps itself and its peers' threads on one CPU: left free, the scheduler puts client
   and peer on one CPU or on two by chance, and a round trip takes a third longer or shorter
   from one repetition to the next.
3. **Idle cost** (`orvanta-bench-processes` starting `orvanta-bench-console`). The console
   driver (`bench/console_driver.cpp`) is the console as the application builds it: the main
   window with its Qt timers, run modally, on the offscreen platform. After its first paint it
   opens the ten units of a `tarlo-sim` process as an operator would (address and port, then
   Open), lets one poll period pass, and takes its own user + system CPU time (`getrusage`)
   over 20 s of polling. The simulator runs in a process of its own and is not counted.
   Median of three runs; the baseline is one core.
4. **Footprint and start-up** (`orvanta-bench-processes`). The console driver (ten units
   connected, three poll passes) and `orvanta-bench-minimal-dialog` (a `QDialog` with a label
   and an OK button, run modally) are started by fork/exec, alternately, 11 times each, with
   `QT_QPA_PLATFORM=offscreen`; every console run gets a fresh `tarlo-sim`. Peak RSS is the
   ended child's `ru_maxrss` from `wait4()`. Start-up runs from just before the fork to the end
   of the window's first paint (the child reports the `CLOCK_MONOTONIC` time once its first
   paint event has been handled). Each console run is paired with the dialog run next to it;
   the ratio is the median of the pairs' ratios, the other two columns show the medians.
5. **Freeze** (`orvanta-bench-freeze`, `bench/freeze_bench.cpp`). Ten in-process simulated
   units opened with `OpenUnit`; four timed poll passes, then unit 5 gets the simulator's
   stop-answering fault (it reads every request and never answers), then eleven more timed
   passes. The status poll runs on the window's thread, so a pass's duration is the time the
   window is frozen. Reported: the worst pass ÷ the reply bound (`ConsoleContext::replyTimeout`,
   1000 ms), with the number of passes longer than half a bound, which must be exactly one; and
   the worst of the passes after it ÷ the bound. The 2 % slack on the first goal covers the nine
   answering units' work in the same pass and the wake-up after the wait. Median of three
   rounds, each on fresh units.

With `--quick` the script takes 5 repetitions for figures 1 and 2, three pairs and one 5-s
idle run for figures 3 and 4, and one round for figure 5.

Speed goals are checked here only, never by timed assertions in the tests.

## What holds each figure where it is

Findings from profiling the console while the benchmarks were written (2 cores, Release
build, offscreen platform); the figures above are from the run named at the top.

- **Exchange cost.** The console bounds its wait for a reply. `PosixSocketLayer::receive` used
  to wait in `poll()` and then call `recv()`: one system call per exchange more than the raw
  client's blocking `recv()`. On this virtual machine a `poll()` on a ready socket costs about
  2.4 µs against a loopback round trip of 20 to 30 µs, which held the ratio at 0.89 to 0.91
  with client and peer on one CPU. The receive now makes one blocking `recv()` bounded by the
  socket's own receive timeout (`SO_RCVTIMEO`, set again only when it changes). The kernel runs
  that timeout on its coarse timer wheel, which may end a one-second timeout some 30 ms late,
  so it is set 50 ms short of the bound and `poll()` waits out the rest: a silent unit still
  costs the bound to the millisecond (figure 5). What is left between the exchange and the raw
  ping-pong is encoding and decoding the frames and reading the clock for the deadline.
- **Status poll.** Twenty exchanges, and per unit the status-line and strip texts formatted;
  the simulator's own work is in the baseline too.
- **Idle cost.** Forty small exchanges a second and the repaint of the texts that changed.
- **Footprint.** Both processes are mostly the toolkit: its libraries, the font database and
  the window's backing store, which for the console is about 2 MB against the floor's 50 KB.
  The console's widgets, its code and ten sockets make up the rest.
- **Start-up.** The console's first window is the main window at its fixed size, 558 × 396
  dialog units (837 × 594 pixels here), with 155 widgets: the unit strip, the tab control and
  the Connection page with its ten unit groups. The floor has 3 widgets in 200 × 64 pixels.
  The toolkit's own start is common to both: loading its libraries (about 33 ms),
  `QApplication` (about 8 ms) and the font database on first use (about 14 ms). On a quiet
  machine an empty dialog as large as the console reaches its first paint about 8 ms after the
  minimal dialog (filling a backing store forty times larger, whose fresh pages are costly to
  fault in on a virtual machine); creating, polishing and painting the console's widgets take
  about 18 ms more, of which the ten address fields' regular-expression validators take about
  1.5 ms. Every widget on that first page is part of the console's fixed layout, and the other
  pages are created only when their tab is first chosen, so nothing is left to defer. This puts
  the ratio near 1.5 on a quiet machine; on a loaded one it swings either way, because the
  console's longer start-up is more often interrupted.
- **Freeze.** The only wait is the reply bound, once: when it expires the exchange shuts the
  unit's connection down (its connect button shows "Lost"), so every later exchange with that
  unit fails at once and the poll passes go back to their ordinary length.
EOF
} >docs/performance.md

echo "Wrote docs/performance.md"
exit "$failed"
