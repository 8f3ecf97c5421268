#!/usr/bin/env bash
# Times thumbrix-convert against other thumbnailers on one corpus, in one run:
#   bash bench/peers.sh [RUNS]
# The corpus (bench/corpus.sh): 100 JPEGs of 4000 × 3000 at quality 90. It prints medians and
# each one's ratio to Thumbrix's figure for the same task. The floors are djpeg decoding to
# /dev/null as PPM, which writes rows as they come (BMP output buffers the whole picture to write
# it bottom-up, which is no floor).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-2}
cores=$(nproc)

bash bench/corpus.sh
convert_bin=$PWD/build-rel/src/cli/thumbrix-convert
corpus=$PWD/build-rel/bench-corpus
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
  -n "djpeg -scale 1/8, 1 core" "for f in $files; do djpeg -scale 1/8 -outfile /dev/null \$f; done" \
  -n "djpeg -scale 1/8, all cores" "ls $corpus/jpeg/*.jpg | xargs -P $cores -n 1 djpeg -scale 1/8 -outfile /dev/null" \
  -n "djpeg full, 1 core" "for f in $files; do djpeg -outfile /dev/null \$f; done" \
  -n "djpeg full, all cores" "ls $corpus/jpeg/*.jpg | xargs -P $cores -n 1 djpeg -outfile /dev/null" \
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
