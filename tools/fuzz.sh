#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# each in turn, from its seed corpus in fuzz/corpus/, for the given number of seconds:
#
#   tools/fuzz.sh [seconds-per-target [target...]]      (default 600, every target)
#
# Targets: settings_reader, reply_handling, osc_input, stop_order.
#
# stop_order is the seeded property test of stops and orders (StopOrderProperty in
# orvanta_core_tests), built in the asan preset and run with 300 steps a seed, new seeds round
# after round, for the seconds given.
#
# Prints one result line per target and the machine, as docs/robustness.md records them. Each
# run starts from the seeds alone; its corpus, log and any failing input stay in
# $FUZZ_BUILD_DIR/fuzz-work/<target>/ (default build/fuzz). Fails when a target fails.
set -euo pipefail
cd "$(dirname "$0")/.."

libfuzzer_targets=(settings_reader reply_handling osc_input)
all_targets=("${libfuzzer_targets[@]}" stop_order)
seconds=${1:-600}
if [ $# -gt 0 ]; then
  shift
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=("${all_targets[@]}")
fi
for target in "${targets[@]}"; do
  if [[ " ${all_targets[*]} " != *" $target "* ]]; then
    echo "usage: tools/fuzz.sh [seconds-per-target [target...]]; targets: ${all_targets[*]}" >&2
    exit 2
  fi
done
root=$(pwd)
build=${FUZZ_BUILD_DIR:-build/fuzz}

fuzzers=()
for target in "${targets[@]}"; do
  if [ "$target" != stop_order ]; then
    fuzzers+=("${target}_fuzzer")
  fi
done
compilers=()
if [ ${#fuzzers[@]} -gt 0 ]; then
  tools/install-deps.sh fuzz
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANTA_BUILD_FUZZ=ON -DORVANTA_BUILD_UI=OFF -DBUILD_TESTING=OFF -DORVANTA_WERROR=ON >/dev/null
  cmake --build "$build" --target "${fuzzers[@]}"
  compilers+=("$(clang++ --version | head -1)")
fi
order_tests=build/asan/tests/orvanta_core_tests
if [[ " ${targets[*]} " == *" stop_order "* ]]; then
  tools/install-deps.sh test
  cmake --preset asan >/dev/null
  cmake --build --preset asan --target orvanta_core_tests
  compilers+=("$(g++ --version | head -1) (stop_order, ASan+UBSan)")
fi

# Absolute paths: the settings target changes directory while it reads an input.
run_target() {
  local target=$1
  local work=$root/$build/fuzz-work/$target
  rm -rf "$work"
  mkdir -p "$work/corpus"
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
                 -print_final_stats=1 -artifact_prefix="$work/")
  if [ -f "fuzz/$target.dict" ]; then
    options+=(-dict="$root/fuzz/$target.dict")
  fi
  echo "== $target: fuzzing for $seconds s" >&2
  local rc=0
  "$build/fuzz/${target}_fuzzer" "${options[@]}" "$work/corpus" "$root/fuzz/corpus/$target" \
    >"$work/log" 2>&1 </dev/null || rc=$?

  local executions rate rss done_line inputs
  executions=$(awk '/stat::number_of_executed_units/ {print $2}' "$work/log")
  rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$work/log")
  rss=$(awk '/stat::peak_rss_mb/ {print $2}' "$work/log")
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/log" | tail -1 || true)
  inputs=$(find "$work/corpus" -type f | wc -l)
  local result="no crash, leak, timeout or broken property"
  if [ "$rc" -ne 0 ]; then
    result="FAILED (exit $rc): see $work/log and $(ls "$work" | grep -E '^(crash|leak|timeout|oom)-' | head -1)"
  fi
  echo "$target: ${executions:-0} executions in $seconds s (${rate:-0}/s), corpus $inputs inputs," \
    "peak RSS ${rss:-?} MB: $result"
  echo "  libFuzzer: ${done_line:-no DONE line}"
  return "$rc"
}

# The property test of stops and orders: seeds of 300 steps, in rounds, until the seconds are
# spent. A first round of a few seeds measures the rate; each further round takes the next seeds
# (ORVANTA_ORDER_FIRST_SEED) for the time left, at the rate measured so far.
order_steps=300
calibration_seeds=50
run_order_seeds() {
  local first=$1 seeds=$2
  ORVANTA_ORDER_FIRST_SEED=$first ORVANTA_ORDER_SEEDS=$seeds ORVANTA_ORDER_STEPS=$order_steps \
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$order_tests" --gtest_filter='StopOrderProperty.*' </dev/null
}

milliseconds_since() {
  echo $(( ($(date +%s%N) - $1) / 1000000 ))
}

run_stop_order() {
  local work=$root/$build/fuzz-work/stop_order
  rm -rf "$work"
  mkdir -p "$work"
  echo "== stop_order: seeds of $order_steps steps for $seconds s" >&2
  local log=$work/log rc=0 done_seeds=0 round=$calibration_seeds start
  start=$(date +%s%N)
  # A round too short to outlast the process's own start ends the run.
  while [ "$rc" -eq 0 ] && [ "$round" -gt 0 ]; do
    run_order_seeds $(( done_seeds + 1 )) "$round" >>"$log" 2>&1 || rc=$?
    done_seeds=$(( done_seeds + round ))
    local elapsed_ms left_ms
    elapsed_ms=$(milliseconds_since "$start")
    left_ms=$(( seconds * 1000 - elapsed_ms ))
    round=0
    if [ "$left_ms" -gt 1000 ]; then
      round=$(( done_seeds * left_ms / (elapsed_ms > 0 ? elapsed_ms : 1) ))
    fi
  done
  local elapsed
  elapsed=$(awk -v ms="$(milliseconds_since "$start")" 'BEGIN { printf "%.0f", ms / 1e3 }')
  if [ "$rc" -eq 0 ]; then
    echo "stop_order: $done_seeds seeds of $order_steps steps in $elapsed s: no broken promise"
  else
    local failure
    failure=$(grep -m1 -E '^seed [0-9]+: ' "$log" || echo "exit $rc")
    echo "stop_order: FAILED within $done_seeds seeds of $order_steps steps: $failure; see $log"
  fi
  return "$rc"
}

status=0
for target in "${targets[@]}"; do
  if [ "$target" = stop_order ]; then
    run_stop_order || status=1
  else
    run_target "$target" || status=1
  fi
done

cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
os=$(. /etc/os-release && echo "$PRETTY_NAME")
compiler_list=$(printf '%s, ' "${compilers[@]}")
echo "machine: $(nproc) CPUs (nproc), $cpu, $os, ${compiler_list%, }"
echo "command: tools/fuzz.sh $seconds ${targets[*]}"
exit "$status"
