#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# each in turn, from its seed corpus in fuzz/corpus/, for the given number of seconds:
#
#   tools/fuzz.sh [seconds-per-target [target...]]      (default 600, every target)
#
# Targets: settings_reader, reply_handling, osc_input.
#
# Prints one result line per target and the machine, as docs/robustness.md records them. Each
# run starts from the seeds alone; its corpus, log and any failing input stay in
# $FUZZ_BUILD_DIR/fuzz-work/<target>/ (default build/fuzz). Fails when a target fails.
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(settings_reader reply_handling osc_input)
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

tools/install-deps.sh fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANTA_BUILD_FUZZ=ON -DORVANTA_BUILD_UI=OFF -DBUILD_TESTING=OFF -DORVANTA_WERROR=ON >/dev/null
cmake --build "$build" --target "${targets[@]/%/_fuzzer}"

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

status=0
for target in "${targets[@]}"; do
  run_target "$target" || status=1
done

cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
os=$(. /etc/os-release && echo "$PRETTY_NAME")
compiler=$(clang++ --version | head -1)
echo "machine: $(nproc) CPUs (nproc), $cpu, $os, $compiler"
echo "command: tools/fuzz.sh $seconds ${targets[*]}"
exit "$status"
