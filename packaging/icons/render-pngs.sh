#!/usr/bin/env bash
# Renders the program icon's PNG sizes from its SVG into the hicolor layout beside it. The
# PNGs are committed, so building and packaging need no SVG renderer; run this after changing
# the SVG (it needs rsvg-convert, Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"

svg=hicolor/scalable/apps/org.orvanta.Orvanta.svg
for size in 16 32 48 64 128 256; do
  folder=hicolor/${size}x${size}/apps
  mkdir -p "$folder"
  rsvg-convert --width "$size" --height "$size" --output "$folder/org.orvanta.Orvanta.png" "$svg"
done
