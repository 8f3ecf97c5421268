#!/usr/bin/env bash
# Makes the icon's PNGs for the hicolor theme (icons/thumbrix-SIZE.png) from the one drawing,
# thumbrix.svg, at every size that docks, menus and software centres ask for. Below 32 pixels
# the frames are drawn one pixel wide and on whole pixels, which keeps them sharp; everything
# else is the drawing as it is. Run it after changing the drawing and commit what it makes.
#   bash assets/make-icons.sh [FOLDER]   (into FOLDER instead of assets/icons; needs rsvg-convert,
#                                         of librsvg2-bin)
set -euo pipefail
out=$(realpath -m "${1:-$(dirname "$0")/icons}")
cd "$(dirname "$0")"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
mkdir -p "$out"
for size in 16 22 24 32 48 64 128 256; do
  drawing=$(<thumbrix.svg)
  if [ "$size" -lt 32 ]; then
    # One pixel in the drawing's 32 units, and in the thumbnail's, which is drawn at half size.
    read -r w w2 < <(awk -v s="$size" 'BEGIN { printf "%.6g %.6g\n", 32 / s, 64 / s }')
    frame=$(awk -v w="$w" 'BEGIN { printf "x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"none\" stroke=\"#000000\" stroke-width=\"%g\"", w/2, w/2, 32-w, 32-w, w }')
    small=$(awk -v w="$w2" 'BEGIN { printf "x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"none\" stroke=\"#800000\" stroke-width=\"%g\"", w/2, w/2, 32-w, 32-w, w }')
    drawing=$(sed -E "s|<rect id=\"frame\" [^/]*/>|<rect id=\"frame\" $frame/>|; s|<rect id=\"thumbnail-frame\" [^/]*/>|<rect id=\"thumbnail-frame\" $small/>|" <<<"$drawing")
  fi
  rsvg-convert --width "$size" --height "$size" --output "$out/thumbrix-$size.png" <<<"$drawing"
done
