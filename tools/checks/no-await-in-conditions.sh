#!/usr/bin/env bash
# GCC 12 miscompiles a co_await written inside the condition of an if, while or switch (the
# coroutine crashes when it resumes). The console's coroutines await into a variable first;
# this check keeps it that way.
set -euo pipefail
cd "$(dirname "$0")/../.."
found=$(git grep -n -E '\b(if|while|switch)\s*\(.*\bco_await\b' -- '*.cpp' '*.h' || true)
if [ -n "$found" ]; then
  echo "co_await inside a condition (await into a variable first):"
  echo "$found"
  exit 1
fi
