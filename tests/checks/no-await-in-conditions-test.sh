#!/usr/bin/env bash
# The no-await-in-conditions check against its fixtures: it reports an await in a one-line and
# in a multi-line condition, at the line the condition starts on, and passes a clean file.
set -uo pipefail
here=$(dirname "$0")
check=$here/../../tools/checks/no-await-in-conditions.sh
fixtures=$here/fixtures
failed=0

# expect STATUS FILE [LOCATION]: the check ends with STATUS and, when given, reports LOCATION.
expect() {
  local status=$1 file=$fixtures/$2 location=${3:-}
  local output actual=0
  output=$("$check" "$file") || actual=$?
  if [ "$actual" -ne "$status" ]; then
    echo "FAILED: $2: exit $actual, expected $status"
    printf '%s\n' "$output"
    failed=1
  elif [ -n "$location" ] && ! grep -q -F "$fixtures/$location:" <<<"$output"; then
    echo "FAILED: $2: no report of $location"
    printf '%s\n' "$output"
    failed=1
  else
    echo "ok: $2"
  fi
}

expect 1 await_in_one_line_condition.cpp await_in_one_line_condition.cpp:3
expect 1 await_in_multi_line_condition.cpp await_in_multi_line_condition.cpp:3
expect 0 awaits_outside_conditions.cpp
exit "$failed"
