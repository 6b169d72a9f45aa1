#!/usr/bin/env bash
# Every C++ source of the repository as .clang-format lays it out, by clang-format 14:
#
#   tools/checks/format.sh          lists each file that differs and fails when one does
#   tools/checks/format.sh --fix    formats every file in place
set -euo pipefail
cd "$(dirname "$0")/../.."

formatter=clang-format-14
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
case "${1:-}" in
  --fix)
    "$formatter" -i "${files[@]}"
    ;;
  "")
    # One run over every file; each difference is reported as FILE:LINE:COLUMN: error: ...
    mapfile -t differing < <("$formatter" --dry-run "${files[@]}" 2>&1 |
      sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: .*-Wclang-format-violations.*/\1/p' | sort -u)
    if [ ${#differing[@]} -gt 0 ]; then
      printf '%s\n' "${differing[@]}"
      echo "${#differing[@]} files differ from .clang-format: tools/checks/format.sh --fix" >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: tools/checks/format.sh [--fix]" >&2
    exit 2
    ;;
esac
