#!/usr/bin/env bash
# BMP reading: time and peak memory of one conversion to 64 × 64 (aspect kept) of 12 MP BMPs of
# several kinds, by both methods, beside ImageMagick and GraphicsMagick, alternated round by round:
#   bash bench/bmp.sh [ROUNDS] [OTHER_CONVERT]
# OTHER_CONVERT: a second thumbrix-convert (an older build) timed in the same rounds. Each cell is
# the median wall time of ROUNDS runs (default 9), its spread, and the largest peak resident memory
# (/usr/bin/time -f %M). One worker or thread each. Then a 20000 × 20000 8-bit RLE BMP to
# 640 × 640 by averaging, and 15 workers of the plain method on 15 of the 12 MP BMPs.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-9}
other=${2:-}
# BENCH_CORPUS: a folder that holds corpus.sh's 12mp.bmp already; THUMBRIX_CONVERT: the build to time.
corpus=${BENCH_CORPUS:-$PWD/build-rel/bench-corpus}
[ -n "${BENCH_CORPUS:-}" ] || bash bench/corpus.sh
convert_bin=${THUMBRIX_CONVERT:-$PWD/build-rel/src/cli/thumbrix-convert}
out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
: > "$out/empty.ini"

bmp=$corpus/bmp
if [ ! -f "$bmp/done" ]; then
  mkdir -p "$bmp"
  cp "$corpus/12mp.bmp" "$bmp/24bit.bmp"
  convert "$bmp/24bit.bmp" -colors 256 -type Palette -compress None bmp3:"$bmp/8bit.bmp"
  python3 bench/rle8.py from "$bmp/8bit.bmp" "$bmp/rle8.bmp"
  # 124-byte header, colour and alpha masks, alpha 80 %.
  convert "$bmp/24bit.bmp" -alpha set -channel A -evaluate set 80% +channel -define bmp:format=bmp4 "$bmp/32bit-alpha.bmp"
  python3 bench/rle8.py bands 20000 20000 "$bmp/20000-rle8.bmp"
  touch "$bmp/done"
fi

kinds=(24bit 8bit rle8 32bit-alpha)
tools=("thumbrix averaging" "thumbrix plain")
[ -n "$other" ] && tools+=("other averaging" "other plain")
tools+=("GraphicsMagick -thumbnail" "ImageMagick -thumbnail" "cat (the read floor)")
command_for() { # tool, picture path
  local bin=$convert_bin
  case "$1" in other*) bin=$other ;; esac
  local tc="$bin --ini $out/empty.ini --out $out/o --keep-aspect --size 64x64 --jobs 1 -q"
  case "$1" in
    *averaging) echo "$tc --method average --rate 40 $2" ;;
    *plain) echo "$tc --method plain $2" ;;
    "GraphicsMagick -thumbnail") echo "gm convert -limit threads 1 $2 -thumbnail 64x64 $out/gm.bmp" ;;
    "ImageMagick -thumbnail") echo "convert -limit thread 1 $2 -thumbnail 64x64 $out/im.bmp" ;;
    "cat (the read floor)") echo "cat $2" ;;
  esac
}

results=$out/results.txt
for round in $(seq "$rounds"); do
  for kind in "${kinds[@]}"; do
    for tool in "${tools[@]}"; do
      # Into an empty folder, made before the clock starts: a stamped output from the run before
      # would be passed over.
      rm -rf "$out/o" && mkdir "$out/o"
      # Wall time by the shell's clock in microseconds (time's own is in hundredths).
      start=$EPOCHREALTIME
      # shellcheck disable=SC2046
      /usr/bin/time -f "%M" -o "$out/t" $(command_for "$tool" "$bmp/$kind.bmp") >/dev/null 2>&1
      end=$EPOCHREALTIME
      echo "$kind|$tool|$(python3 -c "print($end - $start)") $(cat "$out/t")" >> "$results"
    done
  done
done
python3 - "$results" <<'PY'
import statistics, sys
cells = {}
for line in open(sys.argv[1]):
    kind, tool, figures = line.rstrip("\n").split("|")
    t, kib = figures.split()
    cells.setdefault((tool, kind), []).append((float(t), int(kib)))
kinds = list(dict.fromkeys(k for _, k in cells))
tools = list(dict.fromkeys(t for t, _ in cells))
print("| Tool | " + " | ".join(kinds) + " |")
print("|---|" + "---|" * len(kinds))
for tool in tools:
    row = []
    for kind in kinds:
        runs = cells[(tool, kind)]
        times = sorted(t for t, _ in runs)
        row.append(f"{statistics.median(times) * 1000:.0f} ms ({times[0] * 1000:.0f}–{times[-1] * 1000:.0f}), "
                   f"{max(k for _, k in runs) / 1024:.0f} MiB")
    print(f"| {tool} | " + " | ".join(row) + " |")
PY

echo
echo "20000 × 20000 8-bit RLE to 640 × 640 by averaging:"
/usr/bin/time -f "%e s, %M KiB" "$convert_bin" --ini "$out/empty.ini" --out "$out" --keep-aspect --size 640x640 \
  --jobs 1 -q --method average "$bmp/20000-rle8.bmp"
echo "15 workers, plain, 15 × the 12 MP 24-bit BMP:"
mkdir -p "$out/many"
for k in $(seq 15); do ln -sf "$bmp/24bit.bmp" "$out/many/$k.bmp"; done
for bin in "$convert_bin" $other; do
  /usr/bin/time -f "$bin: %e s, %M KiB" "$bin" --ini "$out/empty.ini" --out "$out" --keep-aspect --size 64x64 \
    --jobs 15 -q --method plain "$out/many/"*.bmp
done
