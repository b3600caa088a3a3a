#!/usr/bin/env bash
# Draws the program's icon (src/app/desktop/morlan.svg) as the PNG files
# beside it, at the sizes desktops look for. Needs rsvg-convert (Debian's
# librsvg2-bin); run it after changing the SVG and commit what it writes.
set -euo pipefail
cd "$(dirname "$0")/../src/app/desktop"
for size in 16 22 24 32 48 64 128 256 512; do
  rsvg-convert -w "$size" -h "$size" morlan.svg -o "icons/morlan-$size.png"
done
