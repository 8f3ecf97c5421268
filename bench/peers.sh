#!/usr/bin/env bash
# Times thumbrix-convert against other thumbnailers on one corpus, in one run:
#   bash bench/peers.sh [ROUNDS]
# The corpus (bench/corpus.sh): 100 JPEGs of 4000 × 3000 at quality 90. Each round runs every
# command once, in turn; it prints each command's median and its ratio to Thumbrix's time for the
# same task in the same round (median, lowest and highest round). The floors are djpeg decoding to
# /dev/null as PPM, which writes rows as they come (BMP output buffers the whole picture to write
# it bottom-up, which is no floor).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
cores=$(nproc)

bash bench/corpus.sh
convert_bin=$PWD/build-rel/src/cli/thumbrix-convert
corpus=$PWD/build-rel/bench-corpus
files=$(ls "$corpus"/jpeg/*.jpg | tr '\n' ' ')
out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
ini=$out/empty.ini; : > "$ini"

# Into an empty folder every time: a run over outputs it made already would pass them over.
tc() { echo "$convert_bin --ini $ini --out $out/o --keep-aspect $*"; }
for round in $(seq 1 "$rounds"); do
  hyperfine --runs 1 --warmup 0 --style none --export-json "$out/round$round.json" \
    --prepare "rm -rf $out/o && mkdir $out/o" \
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
done

python3 - "$out" "$rounds" <<'PY'
import json, statistics, sys
folder, rounds = sys.argv[1], int(sys.argv[2])
runs = {}
for r in range(1, rounds + 1):
    for result in json.load(open(f"{folder}/round{r}.json"))["results"]:
        runs.setdefault(result["command"], []).append(result["times"][0])
def ref(name):
    cores = "all cores" if "all cores" in name else "1 core"
    task = "640 average" if ("average" in name or "box" in name or "djpeg full" in name) else \
        "640 plain" if "640" in name else "64 plain"
    return f"thumbrix {task}, {cores}"
print(f"{'command':36} {'median s':>9} {'÷ thumbrix (rounds)':>22}")
for name, t in runs.items():
    ratios = [a / b for a, b in zip(t, runs[ref(name)])]
    print(f"{name:36} {statistics.median(t):9.3f} {statistics.median(ratios):8.2f} ({min(ratios):.2f}-{max(ratios):.2f})")
PY
