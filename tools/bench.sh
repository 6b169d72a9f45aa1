#!/usr/bin/env bash
# Builds the benchmarks in a Release configuration of their own (build/bench), runs them all
# and writes docs/performance.md: the figures, the command that produced them and the machine
# they were taken on. Every figure is a ratio against a baseline taken in the same run, so a
# busy machine slows subject and baseline alike; repetitions and medians damp the rest.
#
#   tools/bench.sh           the full run, about six minutes after the build
#   tools/bench.sh --quick   fewer repetitions, shorter spans, for a first look
set -euo pipefail
cd "$(dirname "$0")/.."

exchange_args=()
poll_args=()
stop_args=()
responsiveness_args=()
process_args=()
all_command_args=()
flood_args=()
cue_go_args=()
case "${1:-}" in
  "") ;;
  --quick)
    exchange_args+=(--benchmark_repetitions=5)
    poll_args=(100)
    stop_args=(2)
    responsiveness_args=(2)
    process_args=(--repetitions 3 --idle-seconds 5 --idle-repetitions 1)
    all_command_args=(2)
    flood_args=(5)
    cue_go_args=(1)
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
  orvanta-bench-stop orvanta-bench-responsiveness orvanta-bench-processes orvanta-bench-all-command \
  orvanta-bench-stop-flood orvanta-bench-cue-go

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
run_bench all_command "$build/bench/orvanta-bench-all-command" "${all_command_args[@]}"
run_bench stop_flood "$build/bench/orvanta-bench-stop-flood" "${flood_args[@]}"
run_bench cue_go "$build/bench/orvanta-bench-cue-go" "${cue_go_args[@]}"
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
    "$logs/processes.rows" "$logs/all_command.rows" "$logs/stop_flood.rows" \
    "$logs/cue_go.rows"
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

The console's timers and sockets report through Qt's event loop. The benchmarks wait in that
loop asleep until an event comes, as the program's own loop waits; the programs that show the
window (figures 2 to 4) use the console's main window as the application builds it
(`bench/console_window.cpp`: `platform::QtUnitNetwork`, `platform::QtScheduler`, the Qt timers),
shown on the offscreen platform.

1. **Exchange cost** (`orvanta-bench-exchange`, Google Benchmark, `bench/exchange_bench.cpp`).
   Echo peers (`bench/echo_peer.cpp`) each accept one loopback connection and send every 85-byte
   request back on a thread of their own; an echoed query is a reply the console accepts.
   `ConsoleExchange` co_awaits `ApiExchange` with (3,6) `GetFrame`, flag 0 and one value copied
   back, on a unit link of `QtUnitNetwork` with its reply bound on `QtScheduler`, and waits in the
   event loop until the reply is in. `RawPingPong` sends the same 85 bytes with `send()` and reads
   the answer with blocking `recv()` calls. `BareQtPingPong`, the toolkit's floor, writes them on
   a bare unbuffered `QTcpSocket` and waits in the same event loop until the 85 bytes of the
   answer have been read. Ratio: exchange round trips per second ÷ raw round trips per second;
   a second row divides them by the bare `QTcpSocket`'s, the toolkit's floor (goal ≥ 0.95).
   15 repetitions of each benchmark, interleaved in random order
   (`--benchmark_enable_random_interleaving`), compared by the medians of real time. The program
   keeps itself and its peers' threads on one CPU: left free, the scheduler puts client and peer
   on one CPU or on two by chance, and a round trip takes a third longer or shorter from one
   repetition to the next.
2. **Status poll** (`orvanta-bench-poll`, `bench/poll_bench.cpp`). The window's ten units are
   connected to ten echo peers, each answering on a thread of its own as a unit on a machine of
   its own would (an echoed action counts one value, so it is a status the console accepts). The
   window's poll timer is stopped; each pass is `UnitSupervisor::StatusPoll()`, what the timer
   calls, timed until every unit's poll has finished: `GetStatus` and `GetFrame` to each unit,
   and their replies shown in the strip and the status line. Two figures, each of 300 passes
   taking turns with their baseline and compared by medians:
   - peers answering at once: a pass ÷ the same twenty round trips made by a raw client over ten
     connections to ten peers of its own (`bench/raw_units.cpp`), `GetStatus` to every unit at
     once and `GetFrame` to each as its status comes back;
   - peers answering 1 ms after each request, standing for units across a network: a pass ÷ one
     raw round trip to such a peer. A poll that asked the units one after the other would take
     twenty round trips; one that asks them all at once takes two and what the console does
     with the replies.
3. **Stop** (`orvanta-bench-stop`, `bench/stop_bench.cpp`). The window has ten units of the
   simulator, in this process on the wall clock, opened from its Connection page, and polls them
   on its own timer. A stop is the Esc key sent to the window (`QApplication::sendEvent`), timed
   from just before the key event to the moment the simulator has read the Stop frame of the
   tenth unit (its command log notes the moment on the simulator's own thread). Healthy: every
   unit answers at once. Slow: unit 5 answers every command 0.8 s late (`FaultPlan::replyDelay`)
   and has a poll waiting for its answer when the key is pressed, the Stop of the stop before
   answered (a stop pressed while the unit's Stop is still awaited joins it and writes it none).
   Raw: a plain client writes one
   Stop frame to each of ten further units of the same simulator with blocking `send()` calls,
   timed until the simulator has read the tenth. OSC: a control surface in the same process
   sends `/orvanta/stop` to the console's OSC port on loopback (show control wired as the
   application wires it), timed from just before the datagram is sent; OSC over TCP: the same
   message framed with SLIP, written on a TCP connection the surface holds open to the same port
   number (`*OscTcp`), timed from just before its bytes are written. Pad: the stop button of a
   game controller made by SDL's virtual joystick in the same process, found by the window's own
   reader (`SdlPads`), is pressed (`SDL_JoystickSetVirtualButton`) just before the read of the
   controllers (`SdlPads::onTimer`, what timer 1002 calls every 20 ms) that finds it, timed from
   just before the press; the time a press waits for that read, at most one read period, is not
   in the figure, and the button's release is read between two stops. Each healthy stop is
   followed by an OSC one, one over TCP and a pad stop. Eight rounds, each of three healthy and
   three slow stops, every stop
   followed by a raw one; medians.
4. **Responsiveness** (`orvanta-bench-responsiveness`, `bench/responsiveness_bench.cpp`). A
   probe timer on the window's thread asks to fire 10 ms after each firing and notes how late it
   came; a span's figure is its longest lateness, the longest the event loop was held up. Troubled
   spans: units 1 to 7 of a simulator healthy, unit 8 answering every command 0.8 s late, unit 9
   silent after its version check (it reads every request and never answers) and unit 10
   connecting to a local listener whose one-connection backlog is full, so that the connection
   request is never answered; each connect that runs out of its bound is followed by another
   Open. Idle spans: the same window with no unit connected. A span lasts 7 s, long enough for
   the 3-s connect bound and the 5-s silence limit to run out inside it; five rounds of one span
   of each kind after one troubled span left unmeasured (the window's first paint and first
   look-ups belong to no unit), each round on a simulator of its own; medians. This replaces the
   freeze figures of the console that waited for its units in the window's thread (the longest
   poll pass when one unit of ten stops answering): the window no longer waits on a unit, and
   what is left to measure is how long its event loop is ever held up while units misbehave.
5. **Idle cost** (`orvanta-bench-processes` starting `orvanta-bench-console`). The console
   driver (`bench/console_driver.cpp`) is the console as the application builds it, run modally,
   on the offscreen platform. After its first paint it opens the ten units of a `tarlo-sim`
   process as an operator would (address and port, then Open, one unit after the other), lets
   one poll period pass, and takes its own user + system CPU time (`getrusage`) over 20 s of
   polling. The simulator runs in a process of its own and is not counted. It runs twice a turn:
   with no game controller (its reader looks for one once a second), and with one made by
   SDL's virtual joystick plugged in before the units are opened and read every 20 ms
   throughout. Median of three runs of each; the baseline is one core.
6. **Footprint and start-up** (`orvanta-bench-processes`). The console driver (ten units
   connected, three poll passes), `orvanta-bench-minimal-dialog` (a `QDialog` with a label and an
   OK button, run modally) and `orvanta-bench-network-dialog` (the same dialog loading QtNetwork
   and the libraries it brings, as the console does) take turns, each going first in turn,
   started by fork/exec 11 times each with `QT_QPA_PLATFORM=offscreen`; every console run gets a
   fresh `tarlo-sim`. Peak RSS is the ended child's `ru_maxrss` from `wait4()`. Start-up runs
   from just before the fork to the end of the window's first paint (the child reports the
   `CLOCK_MONOTONIC` time once the first paint event of the window or of anything in it has
   been handled). Each console run is paired with the runs of the same turn: the footprint is
   divided by the minimal dialog's, the start-up by that of the dialog loading QtNetwork; the
   ratio is the median of the pairs' ratios, the other two columns show the medians.
7. **All command spread** (`orvanta-bench-all-command`, `bench/all_command_bench.cpp`). How far
   apart in time ten units receive one All command. The window's ten units are opened from its
   Connection page against ten recording peers on loopback (`bench/recording_peer.cpp`), each
   reading every frame the moment it arrives on a thread of its own and noting the time, and
   answering with its echo; the window polls them on its own timer. A press is the Control
   page's Forward Run All (`ControlPage::ForwardRunAll`, which checks that every unit in the take
   is ready, `TakeReadiness`, then writes to every unit through `CommandUnits`); its spread is the
   time from the first unit's read of the Forward Run frame to the tenth's, and a press the check
   refuses fails the figure. Healthy: every unit answers at once. Slow: unit 5 answers every
   request 0.8 s after it arrived (it still reads each at once) and has a poll waiting for its
   answer when the button is pressed, its last poll answer up to 1.3 s old. The ratio is the slow spread over the healthy one, the goal that a
   slow unit at most doubles the spread and that both stay under 5 ms. For comparison the
   baseline column also shows the spread of a raw client writing the same frame to ten further
   peers with blocking `send()` calls. Eight rounds, each of five healthy and five slow presses,
   every press followed by a raw one; medians.
8. **Stop flood** (`orvanta-bench-stop-flood`, `bench/stop_flood_bench.cpp`). The window has
   ten units of the simulator in this process, polls them on its own timer and listens for OSC
   as the application wires it, with one stop peer (a socket of the benchmark counting what it
   is forwarded). A thread sends `/orvanta/stop` from one allowed sender at 100,000 datagrams a
   second for 30 s (`sendmmsg`, 100 datagrams each millisecond) and counts the replies. The
   process's RSS (`/proc/self/statm`, the simulator's and the flood thread's fixed share
   included) is sampled every 100 ms from just before the flood to 2 s after it: peak ÷ start,
   goal a growth of at most 5 MB. Every 100 ms each unit's last poll answer is looked at: the
   longest time a unit went without one ÷ the poll period and the reply bound (1.5 s), goal
   below 1 with no "Not answering" raised. Once a second the Esc key is posted to the window's
   event queue (`QCoreApplication::postEvent`, so that it waits its turn behind the datagrams
   as a real key press does) and timed to the moment the simulator has read, for every unit,
   the request the key's stop wrote last to it (its number on the unit's link, taken when the
   stop is told); the baseline is 15 such presses before the flood. Esc under the flood ÷ Esc
   without it, goal ≤ 2; medians.
9. **Cue GO spread** (`orvanta-bench-cue-go`, `bench/cue_go_bench.cpp`). How far apart in time
   ten units receive a cue's GO. The window's ten units are opened as for figure 7 against ten
   recording peers that also keep a run state as units do (a goto frame takes them into Goto
   Ready, a Goto back to standing, and their status replies say so). A press loads a cue of ten
   targets, each unit its own (`CuePlayer::Load`), waits for a poll that shows every unit in Goto
   Ready, then presses GO (`CuePlayer::Go`, which checks every unit of the cue with
   `TakeReadiness`, then writes Goto to each through `CommandUnits` with the tickets of the
   Load); its spread is the time from the first unit's read of Goto to the tenth's, and a press
   the check refuses fails the figure. Healthy and slow as in figure 7; the ratio is the slow
   spread over the healthy one, the goal that a slow unit at most doubles the spread and that
   both stay under 5 ms. Four rounds, each of five healthy and five slow presses; medians.

With `--quick` the script takes 5 repetitions for figure 1, 100 passes of each kind for
figure 2, two rounds for figures 3, 4 and 7, three turns and one 5-s idle run for figures 5
and 6, a flood of 5 s for figure 8 and one round for figure 9.

Speed goals are checked here only, never by timed assertions in the tests.

## What holds each figure where it is

Findings from profiling the console (valgrind's callgrind) while the benchmarks were written (2
cores, Release build, offscreen platform); the figures above are from the run named at the top.

- **Exchange cost.** An exchange that waits in the event loop pays what the loop costs: a
  `poll()` before the `read()`, Qt's socket notifier and signal, and glib's preparing and
  checking of the loop's sources, where the raw client sleeps in one blocking `recv()`. The
  bare `QTcpSocket` shows that floor in the same run; the console's exchange costs little more
  than it. Three things held the exchange far below it and were changed: a QTimer was made,
  started and deleted later for every reply bound and for every move of the silence watch
  (three per exchange; `QtScheduler` now keeps every callback in time order on one QTimer, and
  the silence watch is one timer that checks, when it fires, whether the silence has lasted); a
  buffered `QTcpSocket` switched its write notifier on and off around every request, and glib
  wakes its loop at each switch (the sockets are now unbuffered: one `write()`, one `poll()`,
  one `read()` per exchange); and the benchmark's own waiting had spun the event loop, taking
  the CPU from the peer. With those, the exchange went from about a third of the raw ping-pong's
  rate to the toolkit's floor. The goal of 0.9 was set for a console that blocked in `recv()`;
  no client that waits in Qt's event loop reaches it on this machine.
- **Status poll.** Ten units asked at once: with peers answering at once the pass is as much
  work as twenty raw round trips, and on two processors shared by eleven threads the work
  cannot overlap; with units answering after 1 ms a pass takes two round trips and the
  console's handling of twenty replies. The strip and the status line used to be set again,
  and repainted, with the same texts at every pass; an unchanged text is now left alone. What
  is left per reply is the toolkit's floor (as in figure 1), formatting "Tarlo Status %d" and
  the frame count, and the two coroutines of each unit's poll.
- **Stop.** The stop writes its ten frames while the key event is handled, before anything
  waits: a unit that answers late holds up nothing, since its Stop goes out behind its waiting
  poll and is read at once. What the window adds to ten raw `send()` calls is building the ten
  frames, and a reply bound and a task awaiting the reply for each. On this machine the stop
  medians move widely from run to run: the healthy stop took 524 µs on 2026-12-16, then 852 µs
  and 1282 µs in two runs on 2026-12-17 an hour apart, and the Esc and OSC stops swapped places
  between those two runs; single rounds range from 0.5 to 1.5 ms.
- **Stop over OSC.** The same stop path behind one loopback datagram: the datagram's way
  through the system, the event loop's wake-up on the OSC socket, liblo reading the message and
  the allow-list and the address checked add about 0.2 ms; the reply goes out after the ten
  Stop frames.
- **Stop over OSC over TCP.** The same behind one SLIP frame on a connection held open: no
  slower than the datagram (0.61 of the Esc key against 0.70 in the run of 2027-01-04 08:59):
  the connection's data wakes the event loop as a datagram does, and cutting the frame off the
  stream costs next to nothing beside liblo's reading.
- **Stop flood.** A stop pressed while each unit's last Stop is still awaited joins it
  (`StopPath`): nothing is written, logged, told or forwarded for it, and its caller is answered
  with what the stop did, so a press costs the window liblo's reading of the datagram, the
  allow-list, a few counters and the reply's `sendto()`. Only a press that finds a unit's Stop
  answered writes ten new Stops, about one per event-loop turn (the units answer within the
  turn), and only that one is forwarded to the peer. Memory holds nothing per press: ten Stops
  written at every press would wait on the links with their coroutines faster than the units
  answer them, and a line per press would fill the log, its file and the Log page's rows. The OSC
  socket is read 64 datagrams a turn, so the poll's replies and timers take their turns; what
  the kernel cannot queue beyond that is dropped at the socket (a UDP sender gets no reply for
  it). Esc under the flood comes out faster than without it: the window's loop is awake and
  hot, where the idle baseline pays for waking it and the simulator's thread.
- **Responsiveness.** The window's work while units misbehave is a few milliseconds of CPU a
  second: poll replies, bounds that run out, a connect that fails and starts again. The longest
  stalls, in troubled and idle spans alike, are the machine's: the window's thread waiting for a
  processor.
- **Idle cost.** Forty small exchanges a second and the repaint of the texts that changed;
  with a game controller, fifty reads of it a second besides, each a wake-up of the event loop
  (SDL's own part of a read is under a microsecond).
- **Footprint.** Both processes are mostly the toolkit: its libraries, the font database and
  the window's backing store, which for the console is about 2 MB against the floor's 50 KB.
  QtNetwork and the libraries it brings (Kerberos, libproxy) are the console's since its unit
  connections went to `QTcpSocket`; the floor loading them shows their share. SDL2 and the
  libraries it links (sound, Wayland, X11 extensions), there since the console reads game
  controllers, add about 4 MiB and 2 ms of start-up. The console's widgets, its code and ten
  sockets make up the rest.
- **Start-up.** The console's first window is the main window: the unit strip, the
  machine-state bar, the tab control and the Connection page with its ten unit groups, about 160
  widgets; the floor has 3. A callgrind profile up to the first paint (2026-12-17, Release
  build, offscreen platform, whose 800-pixel screen has the window drawn in 7 points to fit)
  counted 143 million instructions for the console against the floor's 67 million:
  - common to both: the dynamic loader (19 million), `QApplication` (2 million) and the font
    database, filled at the first text measure (35 million);
  - building the window, 58 million beyond that: the first measures of the fitted font 12
    million (each size tried is a font of its own), the Connection page 15 million, the unit
    strip 12 million, the bar 7 million, the program icon's six PNG images 9 million and the
    address fields' regular expression, compiled at its first use, 5 million;
  - painting it, 24 million against the floor's 2 million; a third of that is the glyphs of
    the window's seven font sizes drawn for the first time.

  Since that profile the icon is decoded after the first paint, the address fields check what
  is typed without a regular expression, and the fitted font is found in about three tries
  instead of one per quarter point: together about 15 % of the console's instructions, and
  from about 111 ms to 74–90 ms in the three runs that followed (ratios 1.44 to 1.51). What is left is the window the
  operator needs at once: every widget of the strip, the bar and the first page is shown in the
  first paint, and the other pages are created only when their tab is first chosen, so nothing
  further can wait. The goal is 1.5, so that every page beyond the first stays off the start-up; it is not
  met. Measured again for this figure alone (2027-01-04, `orvanta-bench-processes --repetitions
  21`, the Release build of tools/bench.sh, load average 6 to 9 from other builds): console
  median 24 ms, the floor with QtNetwork 14 ms, ratio 1.660. A callgrind profile of that build
  up to the first paint counts 153 million instructions: fitting the font to the offscreen
  platform's 800-pixel screen 47 million (the font database, which the floor fills too, and
  each size tried), the unit strip 13 million, the Connection page 11 million, the bar 8 million
  and the program icon, decoded after the first paint, 9 million. The floor fits no font: on a
  screen the window fits at 8 points the console makes no try. Since then the window also fits
  its font upwards and draws the strip and the bar in a second, larger state font, builds its
  cue list (the Cues page itself waits for its tab) and links SDL2, which starts only at the
  window's first turn of the event loop: the full run of 2027-01-04 10:00 measured 40 ms
  against 16 ms (2.41). SDL2 and the 30 libraries it loads cost about 1 ms of that: the floor
  with them preloaded (`LD_PRELOAD`, 15 runs) took 18.4 ms against 17.5 ms without. The rest is
  the window's own building and first paint. A callgrind profile of that build (to the first
  paint and the units' opening, 264 million instructions) puts 136 million in the window's
  constructor: 78 million in Qt making a font engine for each font size measured (the fitting
  tries sizes for the page font and the state font, and the window is laid out once at the
  dialog font, then again at the fitted one when the settings' zoom is applied), the strip
  14 million, the Connection page 12 million. Fitting once, at the settings' zoom, and trying
  fewer sizes is where the figure can come down.
- **All command spread.** The take's readiness check reads the unit table only, before the
  first write, so it adds nothing between the writes. `CommandUnits` writes the command to every
  unit before it awaits any reply, each write one `write()` on the unit's unbuffered socket: the
  ten writes follow each other within the one call of the button's handler, and a unit that
  answers late is written to like the others (its command goes out behind the poll still
  waiting on it); its poll answers, state and frame 0.8 s apart, keep it within the check's
  1.5 s, so no press was refused. The spread is that loop and the peers' threads waking; the
  raw client's ten blocking `send()` calls spread about as much. On 2026-12-16, on two
  processors with other builds running (load average about 3.6), the spread was about 0.3 ms with every unit healthy and
  with unit 5 late alike (ratio 0.93), a sixteenth of the 5-ms goal, and the raw client's
  0.25 ms. On 2027-01-04, with the readiness check, on 15 processors with other builds running
  (load average about 12 at the start), it was 0.22 ms healthy and 0.18 ms with unit 5 late
  (ratio 0.84), the raw client's 0.18 ms.
- **Cue GO spread.** The GO is figure 7's press with the cue's own readiness check (the unit
  table only) and the Load's tickets: the ten Gotos are written one after the other within the
  one call of GO, before any reply is awaited, and the slow unit's Goto goes out behind its
  waiting poll like the others'. Each unit's own target went out with the Load, so the GO is one
  command for all of them.
EOF
} >docs/performance.md

echo "Wrote docs/performance.md"
exit "$failed"
