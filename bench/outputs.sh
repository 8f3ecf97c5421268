#!/usr/bin/env bash
# Times the output formats, and the peers on the same work, in alternated rounds:
#   bash bench/outputs.sh [ROUNDS]
# Photos: the 100 JPEGs of 4000 × 3000 (bench/corpus.sh) to 640 × 480 as BMP, JPEG and WebP at
# quality 90, by both methods, all cores. Icons: 1,200 transparent PNGs of 512 × 512 to one icon of
# 16, 32, 48 and 256 pixels each. Each round runs every command once, in turn, each into an empty
# folder; it prints each command's median and its ratio to the Thumbrix command of the same task
# in the same round (median, lowest and highest round), and each format's time over the BMP's.
# The peers write no icon files: they make the same four PNGs of each source (what an icon holds),
# vipsthumbnail in one run per size.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
cores=$(nproc)

bash bench/corpus.sh
convert_bin=$PWD/build-rel/src/cli/thumbrix-convert
corpus=$PWD/build-rel/bench-corpus
photos=$(ls "$corpus"/jpeg/*.jpg | tr '\n' ' ')

# Icon sources: twelve photographs cut to a disc on a transparent square, each copied a hundred
# times under names of their own.
icons=$corpus/icons
if [ ! -f "$icons/done" ]; then
  mkdir -p "$icons"
  for k in $(seq 0 11); do
    convert "$corpus/jpeg/photo$(printf %03d $((k * 7))).jpg" -resize 512x512^ -gravity center -extent 512x512 \
      \( -size 512x512 xc:none -fill white -draw "circle 256,256 256,$((8 + k * 4))" \) \
      -alpha off -compose CopyOpacity -composite "PNG32:$icons/base$k.png"
    for n in $(seq 0 99); do cp "$icons/base$k.png" "$icons/icon$(printf %02d%02d $k $n).png"; done
    rm "$icons/base$k.png"
  done
  touch "$icons/done"
fi

out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
ini=$out/empty.ini; : > "$ini"
tc() { echo "$convert_bin --ini $ini --out $out/o --jobs $cores $*"; }
# The peers one file list per core, one thread each, as peers.sh runs them.
each() { echo "ls $1 | xargs -P $cores -n 7 $2"; }
for round in $(seq 1 "$rounds"); do
  hyperfine --runs 1 --warmup 0 --style none --export-json "$out/round$round.json" \
    --prepare "rm -rf $out/o && mkdir $out/o" \
    -n "thumbrix photos bmp plain" "$(tc --size 640x480 --keep-aspect --method plain --format bmp $photos)" \
    -n "thumbrix photos jpg plain" "$(tc --size 640x480 --keep-aspect --method plain --format jpg $photos)" \
    -n "thumbrix photos webp plain" "$(tc --size 640x480 --keep-aspect --method plain --format webp $photos)" \
    -n "thumbrix photos bmp average" "$(tc --size 640x480 --keep-aspect --method average --format bmp $photos)" \
    -n "thumbrix photos jpg average" "$(tc --size 640x480 --keep-aspect --method average --format jpg $photos)" \
    -n "thumbrix photos webp average" "$(tc --size 640x480 --keep-aspect --method average --format webp $photos)" \
    -n "vipsthumbnail photos jpg" "$(each "$corpus/jpeg/*.jpg" "env VIPS_CONCURRENCY=1 vipsthumbnail -s 640x480 -o '$out/o/%s.jpg[Q=90,strip]'")" \
    -n "vipsthumbnail photos webp" "$(each "$corpus/jpeg/*.jpg" "env VIPS_CONCURRENCY=1 vipsthumbnail -s 640x480 -o '$out/o/%s.webp[Q=90,strip]'")" \
    -n "gm photos jpg" "$(each "$corpus/jpeg/*.jpg" "gm mogrify -limit threads 1 -create-directories -output-directory $out/o -format jpg -quality 90 -size 1280x960 -thumbnail 640x480")" \
    -n "gm photos webp" "$(each "$corpus/jpeg/*.jpg" "gm mogrify -limit threads 1 -create-directories -output-directory $out/o -format webp -quality 90 -size 1280x960 -thumbnail 640x480")" \
    -n "thumbrix icons plain" "$(tc --size 256x256 --method plain --format ico --icon-sizes 16,32,48 "$icons"/icon*.png)" \
    -n "thumbrix icons average" "$(tc --size 256x256 --method average --format ico --icon-sizes 16,32,48 "$icons"/icon*.png)" \
    -n "vipsthumbnail icons" "for s in 16 32 48 256; do $(each "$icons/icon*.png" "env VIPS_CONCURRENCY=1 vipsthumbnail -s \$s -o '$out/o/%s_'\$s'.png[strip]'"); done" \
    -n "gm icons" "for s in 16 32 48 256; do mkdir -p $out/o/\$s; $(each "$icons/icon*.png" "gm mogrify -limit threads 1 -create-directories -output-directory $out/o/\$s -format png -thumbnail \${s}x\${s}"); done" \
    >/dev/null
done

python3 - "$out" "$rounds" <<'PY'
import json, statistics, sys
folder, rounds = sys.argv[1], int(sys.argv[2])
runs = {}
for r in range(1, rounds + 1):
    for result in json.load(open(f"{folder}/round{r}.json"))["results"]:
        runs.setdefault(result["command"], []).append(result["times"][0])
def spread(a, b):
    ratios = [x / y for x, y in zip(runs[a], runs[b])]
    return f"{statistics.median(ratios):6.2f} ({min(ratios):.2f}-{max(ratios):.2f})"
def ref(name):
    if "icons" in name:
        return "thumbrix icons plain"
    return f"thumbrix photos {name.split()[2]} plain"
print(f"{'command':30} {'median s':>9}   {'÷ thumbrix plain (rounds)':>24}")
for name, t in runs.items():
    print(f"{name:30} {statistics.median(t):9.3f}   {spread(name, ref(name))}")
print("\nEach format over the BMP of the same method, in the same round:")
for method in ("plain", "average"):
    for fmt in ("jpg", "webp"):
        print(f"  {fmt:5} {method:8} {spread(f'thumbrix photos {fmt} {method}', f'thumbrix photos bmp {method}')}")
PY
