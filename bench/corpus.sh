#!/usr/bin/env bash
# Builds the benchmark pictures once into build-rel/bench-corpus (and the release build the
# scripts time):
#   bash bench/corpus.sh
# 100 JPEGs of 4000 × 3000 at quality 90, made from the photographs that Debian's
# mate-backgrounds ships (each cropped, shifted and mirrored differently), a progressive copy of
# one, 24-bit BMPs of 2 and 12 megapixels, and large JPEGs tiled from one photograph: 25, 100 and
# 250 megapixels at 4:3 and a 30000 × 6000 panorama.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
cores=$(nproc)

bench_need mate-backgrounds hyperfine libvips-tools imagemagick graphicsmagick libjpeg-turbo-progs time

bench_build_convert

corpus=$PWD/build-rel/bench-corpus
if [ ! -f "$corpus/done" ]; then
  mkdir -p "$corpus/jpeg"
  mapfile -t photos < <(find /usr/share/backgrounds/mate/nature -name '*.jpg' | sort | head -10)
  for k in $(seq 0 99); do
    src=${photos[$((k % ${#photos[@]}))]}
    flop=""; [ $((k / 10 % 2)) -eq 1 ] && flop="-flop"
    echo "$src -resize 4000x3000^ -gravity center -extent 4000x3000 -roll +$((k * 37))+$((k * 23)) $flop -quality 90 $corpus/jpeg/photo$(printf %03d $k).jpg"
  done | xargs -P "$cores" -L 1 sh -c 'convert "$@"' sh
  convert "$corpus/jpeg/photo000.jpg" -interlace Plane -quality 90 "$corpus/progressive.jpg"
  convert "$corpus/jpeg/photo001.jpg" -resize 1633x1225 -type TrueColor bmp3:"$corpus/2mp.bmp"
  convert "$corpus/jpeg/photo002.jpg" -type TrueColor bmp3:"$corpus/12mp.bmp"
  touch "$corpus/done"
fi
if [ ! -f "$corpus/done-large" ]; then
  # Tiles of a real photograph keep its detail at every size (vips works in strips, in little memory).
  tile=$corpus/tile.v
  vips replicate "$corpus/jpeg/photo003.jpg" "$tile" 8 5
  vips extract_area "$tile" "$corpus/25mp.jpg[Q=90]" 0 0 5774 4330
  vips extract_area "$tile" "$corpus/100mp.jpg[Q=90]" 0 0 11547 8660
  vips extract_area "$tile" "$corpus/250mp.jpg[Q=90]" 0 0 18257 13693
  vips extract_area "$tile" "$corpus/panorama.jpg[Q=90]" 0 0 30000 6000
  rm -f "$tile"
  touch "$corpus/done-large"
fi
