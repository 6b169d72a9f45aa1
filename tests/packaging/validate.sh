#!/bin/sh
# validate.sh desktop FILE | metainfo FILE
#
# Checks the desktop entry or the AppStream metainfo with its validator, which must report
# nothing for the desktop entry and nothing beyond pedantic notes for the metainfo. Exits 77,
# which CTest counts as skipped, where the validator is not installed.
set -u
kind=$1
file=$2
case "$kind" in
  desktop) tool=desktop-file-validate ;;
  metainfo) tool=appstreamcli ;;
  *) echo "usage: validate.sh desktop|metainfo FILE" >&2; exit 2 ;;
esac
if ! command -v "$tool" >/dev/null 2>&1; then
  echo "$tool is not installed: skipped"
  exit 77
fi

if [ "$kind" = metainfo ]; then
  exec appstreamcli validate --no-net --strict --pedantic "$file"
fi
# desktop-file-validate fails only on errors; its warnings and hints fail here too.
report=$(desktop-file-validate "$file")
status=$?
printf '%s\n' "$report"
[ "$status" -eq 0 ] && [ -z "$report" ]
