#!/usr/bin/env bash
# Times thumbrix-convert against other thumbnailers on one corpus, in one run:
#   bash bench/peers.sh [RUNS]
# The corpus: 100 JPEGs of 4000 × 3000 at quality 90, made from the photographs that Debian's
# mate-backgrounds ships (each cropped, shifted and mirrored differently), plus a progressive
# copy of one and 24-bit BMPs of 2 and 12 megapixels. It prints medians and each one's ratio to
# Thumbrix's figure for the same task.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-2}
cores=$(nproc)

sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
need=(mate-backgrounds hyperfine libvips-tools imagemagick graphicsmagick libjpeg-turbo-progs)
missing=(); for p in "${need[@]}"; do dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p"); done
[ ${#missing[@]} -eq 0 ] || { "${sudo_cmd[@]}" apt-get update -qq; DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; }

cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DTHUMBRIX_BUILD_TESTS=OFF >/dev/null
cmake --build build-rel --target thumbrix-convert >/dev/null
convert_bin=$PWD/build-rel/src/cli/thumbrix-convert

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
files=$(ls "$corpus"/jpeg/*.jpg | tr '\n' ' ')
out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
ini=$out/empty.ini; : > "$ini"

tc() { echo "$convert_bin --ini $ini --out $out --keep-aspect $*"; }
results=$out/results.json
hyperfine --runs "$runs" --warmup 0 --export-json "$results" --style basic \
  -n "thumbrix 64 plain, 1 core" "$(tc --jobs 1 --size 64x64 --method plain $files)" \
  -n "thumbrix 64 plain, all cores" "$(tc --jobs "$cores" --size 64x64 --method plain $files)" \
  -n "thumbrix 640 plain, 1 core" "$(tc --jobs 1 --size 640x480 --method plain $files)" \
  -n "thumbrix 640 plain, all cores" "$(tc --jobs "$cores" --size 640x480 --method plain $files)" \
  -n "thumbrix 640 average, 1 core" "$(tc --jobs 1 --size 640x480 --method average $files)" \
  -n "thumbrix 640 average, all cores" "$(tc --jobs "$cores" --size 640x480 --method average $files)" \
  -n "djpeg -scale 1/8, 1 core" "for f in $files; do djpeg -scale 1/8 -bmp \$f > /dev/null; done" \
  -n "djpeg -scale 1/8, all cores" "ls $corpus/jpeg/*.jpg | xargs -P $cores -n 1 sh -c 'djpeg -scale 1/8 -bmp \$0 > /dev/null'" \
  -n "djpeg full, 1 core" "for f in $files; do djpeg -bmp \$f > /dev/null; done" \
  -n "vipsthumbnail 64, 1 core" "VIPS_CONCURRENCY=1 vipsthumbnail -s 64x64 -o $out/%s.v.ppm $files" \
  -n "vipsthumbnail 640, 1 core" "VIPS_CONCURRENCY=1 vipsthumbnail -s 640x480 -o $out/%s.v.ppm $files" \
  -n "ImageMagick 64 hint, 1 core" "mogrify -limit thread 1 -path $out -format bmp -define jpeg:size=128x128 -thumbnail 64x64 $files" \
  -n "ImageMagick 64 hint, all cores" "ls $corpus/jpeg/*.jpg | xargs -P $cores -n 7 mogrify -limit thread 1 -path $out -format bmp -define jpeg:size=128x128 -thumbnail 64x64" \
  -n "ImageMagick 64 no hint, 1 core" "mogrify -limit thread 1 -path $out -format bmp -thumbnail 64x64 $files" \
  -n "ImageMagick 640 box, 1 core" "mogrify -limit thread 1 -path $out -format bmp -filter box -resize 640x480 $files" \
  -n "GraphicsMagick 64, 1 core" "gm mogrify -limit threads 1 -create-directories -output-directory $out -format bmp -size 128x128 -thumbnail 64x64 $files" \
  -n "GraphicsMagick 64, all cores" "ls $corpus/jpeg/*.jpg | xargs -P $cores -n 7 gm mogrify -limit threads 1 -create-directories -output-directory $out -format bmp -size 128x128 -thumbnail 64x64" \
  >/dev/null

python3 - "$results" <<'PY'
import json, statistics, sys
rows = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
def ref(name):
    cores = "all cores" if "all cores" in name else "1 core"
    task = "640 average" if ("average" in name or "box" in name or "djpeg full" in name) else \
        "640 plain" if "640" in name else "64 plain"
    return f"thumbrix {task}, {cores}"
print(f"{'command':36} {'median s':>9} {'÷ thumbrix':>11}")
for name, t in rows.items():
    print(f"{name:36} {t:9.3f} {t / rows[ref(name)]:11.2f}")
PY
