#!/usr/bin/env bash
# Draws the program's icon, shell/lexido.svg, again into the PNG sizes of the
# icon theme (shell/icons/lexido-SIZE.png), after a change to the drawing.
# Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 16 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" shell/lexido.svg --output "shell/icons/lexido-$size.png"
done
