#!/usr/bin/env bash
# PNG and TIFF, in one run:
#   bash bench/png-tiff.sh [ROUNDS]
# 1. Peak memory (/usr/bin/time -f %M) and time of a 16000 × 16000 PNG, a stripped TIFF (LZW, 128
#    rows a strip) and a tiled TIFF (Deflate, 256 × 256 tiles) to 640 × 640 by the averaging method.
# 2. A 12-megapixel PNG and TIFF (4000 × 3000, from one of Debian's mate-backgrounds photographs) to
#    64 × 64 and 640 × 480, aspect kept, by each method, beside vipsthumbnail (--export-profile
#    srgb), gm convert and ImageMagick's convert, each on one thread. The commands run alternated,
#    one after another in each round; each figure is the median of the rounds, with the range of
#    the per-round ratios to thumbrix's plain method at the same size (for the decodes, at
#    640 × 480). The floor is the library's own decode to nothing (bench/decode_floor: libpng's
#    rows, libtiff's strips); vips and gm decoding to nothing are timed beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
rounds=${1:-7}

bench_need mate-backgrounds libvips-tools imagemagick graphicsmagick time

bench_build_convert decode_floor
convert_bin=$PWD/build-rel/src/cli/thumbrix-convert
floor_bin=$PWD/build-rel/bench/decode_floor

corpus=$PWD/build-rel/bench-corpus/png-tiff
photo=/usr/share/backgrounds/mate/nature/Aqua.jpg
if [ ! -f "$corpus/done" ]; then
  mkdir -p "$corpus"
  convert "$photo" -resize 4000x3000^ -gravity center -extent 4000x3000 "$corpus/12mp.ppm"
  vips pngsave "$corpus/12mp.ppm" "$corpus/12mp.png"
  vips tiffsave "$corpus/12mp.ppm" "$corpus/12mp.tif" --compression lzw
  # Tiles of the photograph keep its detail at 256 megapixels.
  vips replicate "$corpus/12mp.ppm" "$corpus/tile.v" 4 6
  vips extract_area "$corpus/tile.v" "$corpus/big.v" 0 0 16000 16000
  vips pngsave "$corpus/big.v" "$corpus/16000.png" --compression 1
  vips tiffsave "$corpus/big.v" "$corpus/16000.tif" --compression lzw
  vips tiffsave "$corpus/big.v" "$corpus/16000-tiled.tif" --compression deflate --tile --tile-width 256 --tile-height 256
  rm -f "$corpus/tile.v" "$corpus/big.v" "$corpus/12mp.ppm"
  touch "$corpus/done"
fi
out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
ini=$out/empty.ini; : > "$ini"

echo "16000 × 16000 to 640 × 640, averaging: peak memory and time"
for f in 16000.png 16000.tif 16000-tiled.tif; do
  /usr/bin/time -f "$f: %M KiB, %e s" "$convert_bin" --ini "$ini" --out "$out" --jobs 1 --size 640x640 \
    --method average "$corpus/$f" >/dev/null
done

export VIPS_CONCURRENCY=1
commands=()
names=()
add() { names+=("$1"); commands+=("$2"); }
declare -A library=([png]=libpng [tif]=libtiff)
for kind in png tif; do
  f=$corpus/12mp.$kind
  # The whole picture decoded and nothing made of it: by the library alone (the floor), by vips, by gm.
  add "$kind decode: ${library[$kind]} (the floor)" "$floor_bin $f"
  add "$kind decode: vips avg" "vips avg $f"
  add "$kind decode: gm convert to null:" "gm convert -limit threads 1 $f null:"
  for size in 64x64 640x480; do
    for method in plain average; do
      add "$kind $size thumbrix $method" "$convert_bin --ini $ini --out $out/t --keep-aspect --size $size --method $method $f"
    done
    add "$kind $size vipsthumbnail" "vipsthumbnail -s $size --export-profile srgb -o $out/%s.v.ppm $f"
    add "$kind $size gm convert -thumbnail" "gm convert -limit threads 1 $f -thumbnail $size $out/g.bmp"
    add "$kind $size convert -thumbnail" "convert -limit thread 1 $f -thumbnail $size $out/m.bmp"
  done
done

times=$out/times
for r in $(seq 1 "$rounds"); do
  for i in "${!commands[@]}"; do
    # Into an empty folder, made before the clock starts: a stamped output from the run before
    # would be passed over.
    rm -rf "$out/t" && mkdir "$out/t"
    /usr/bin/time -f "$i %e" -a -o "$times" sh -c "${commands[$i]} >/dev/null"
  done
done

python3 - "$times" "${names[@]}" <<'PY'
import statistics, sys
names = sys.argv[2:]
runs = {}
for line in open(sys.argv[1]):
    i, t = line.split()
    runs.setdefault(names[int(i)], []).append(float(t))
print(f"{'command (12 MP, one thread)':44} {'median s':>9} {'÷ thumbrix plain':>17} {'rounds':>13}")
for name, ts in runs.items():
    kind, size = name.split()[:2]
    ref = runs[f"{kind} {'640x480' if size == 'decode:' else size} thumbrix plain"]
    ratios = sorted(t / r for t, r in zip(ts, ref))
    print(f"{name:44} {statistics.median(ts):9.3f} {statistics.median(ratios):17.2f} "
          f"{ratios[0]:6.2f}–{ratios[-1]:.2f}")
PY
