#!/usr/bin/env bash
# Time and peak memory of one conversion to 640 × 480 (aspect kept), by picture size, for both
# methods and for other thumbnailers, all in one run:
#   bash bench/sizes.sh [RUNS]
# Each cell is the median wall time of RUNS rounds (default 3; each round runs every command once,
# in turn) and the largest peak resident memory (/usr/bin/time -f %M) among them. One worker or
# thread each. Pictures from bench/corpus.sh.
# "refused": the tool would not take the picture (ImageMagick's default resource policy on
# Debian stops at 16K pixels a side and 128 megapixels).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
bash bench/corpus.sh
corpus=$PWD/build-rel/bench-corpus
convert_bin=$PWD/build-rel/src/cli/thumbrix-convert
out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
: > "$out/empty.ini"

pictures=("jpeg/photo000.jpg:12 MP" "progressive.jpg:12 MP progressive" "25mp.jpg:25 MP" "100mp.jpg:100 MP"
  "250mp.jpg:250 MP" "panorama.jpg:30000 × 6000")
tools=("thumbrix averaging" "thumbrix plain" "djpeg (decode floor)" "vipsthumbnail"
  "GraphicsMagick -thumbnail" "ImageMagick -thumbnail" "ImageMagick box filter")

command_for() { # tool, picture path
  local tc="$convert_bin --ini $out/empty.ini --out $out/o --keep-aspect --size 640x480 --jobs 1"
  case "$1" in
    "thumbrix averaging") echo "$tc --method average --rate 40 $2" ;;
    "thumbrix plain") echo "$tc --method plain $2" ;;
    "djpeg (decode floor)") echo "djpeg -outfile /dev/null $2" ;;
    "vipsthumbnail") echo "env VIPS_CONCURRENCY=1 vipsthumbnail -s 640x480 -o $out/%s.v.ppm $2" ;;
    "GraphicsMagick -thumbnail") echo "gm convert -limit threads 1 -size 1280x960 $2 -thumbnail 640x480 $out/gm.bmp" ;;
    "ImageMagick -thumbnail") echo "convert -limit thread 1 -define jpeg:size=1280x960 $2 -thumbnail 640x480 $out/im.bmp" ;;
    "ImageMagick box filter") echo "convert -limit thread 1 $2 -filter box -resize 640x480 $out/box.bmp" ;;
  esac
}

results=$out/results.txt
# Alternated: each round runs every command once, in turn.
for run in $(seq 1 "$runs"); do
  for entry in "${pictures[@]}"; do
    file=$corpus/${entry%%:*}
    for tool in "${tools[@]}"; do
      # Into an empty folder, made before the clock starts: a stamped output from the run before
      # would be passed over.
      rm -rf "$out/o" && mkdir "$out/o"
      # shellcheck disable=SC2046
      if /usr/bin/time -f "%e %M" -o "$out/t" $(command_for "$tool" "$file") >/dev/null 2>&1; then
        echo "${entry#*:}|$tool|$(cat "$out/t")" >> "$results"
      else
        echo "${entry#*:}|$tool|refused" >> "$results"
      fi
    done
  done
done

python3 - "$results" "${pictures[@]#*:}" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    picture, tool, measured = line.rstrip("\n").split("|")
    cell = rows.setdefault(tool, {}).setdefault(picture, [])
    if measured != "refused":
        seconds, kib = measured.split()
        cell.append((float(seconds), int(kib)))
pictures = sys.argv[2:]
print("| Tool | " + " | ".join(pictures) + " |")
print("|---|" + "---|" * len(pictures))
for tool, cells in rows.items():
    text = []
    for p in pictures:
        runs = cells.get(p, [])
        if not runs:
            text.append("refused")
            continue
        t = statistics.median(r[0] for r in runs)
        mib = max(r[1] for r in runs) / 1024
        text.append(f"{t:.2f} s, {mib:.0f} MiB")
    print(f"| {tool} | " + " | ".join(text) + " |")
PY
