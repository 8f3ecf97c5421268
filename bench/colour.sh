#!/usr/bin/env bash
# What the colour step costs: three 12 MP JPEGs (made as bench/corpus.sh makes its first three)
# averaged to 640 × 480 on one worker, each tagged with an Adobe RGB profile against the same
# file untagged (the same bytes but for the profile), in alternated rounds:
#   bash bench/colour.sh [ROUNDS]
# Prints, per round, the medians of 5 runs of each and their ratio, then the spread.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
rounds=${1:-15}

bench_need mate-backgrounds hyperfine imagemagick libimage-exiftool-perl libgs-common

bench_build_convert
convert_bin=$PWD/build-rel/src/cli/thumbrix-convert

work=$PWD/build-rel/bench-colour
mkdir -p "$work/out"
cd "$work"
: > empty.ini
mapfile -t photos < <(find /usr/share/backgrounds/mate/nature -name '*.jpg' | sort | head -3)
for k in 0 1 2; do
  [ -f "plain$k.jpg" ] || convert "${photos[$k]}" -resize 4000x3000^ -gravity center -extent 4000x3000 \
    -roll +$((k * 37))+$((k * 23)) -quality 90 -strip "plain$k.jpg"
  [ -f "tagged$k.jpg" ] || exiftool -q -icc_profile'<=/usr/share/color/icc/ghostscript/a98.icc' -o "tagged$k.jpg" "plain$k.jpg"
done

run() { echo "$convert_bin --ini empty.ini --method average --size 640x480 --jobs 1 --out out -q ${1}0.jpg ${1}1.jpg ${1}2.jpg"; }
for r in $(seq 1 "$rounds"); do
  # Alternated: odd rounds start with the untagged files, even rounds with the tagged.
  if [ $((r % 2)) -eq 1 ]; then order=(plain tagged); else order=(tagged plain); fi
  for kind in "${order[@]}"; do
    # Into an empty folder every time: a run over outputs it made already would pass them over.
    hyperfine -N -w 1 -r 5 --prepare "sh -c 'rm -rf out && mkdir out'" --export-json "$kind.json" "$(run "$kind")" >/dev/null 2>&1
  done
  python3 - "$r" <<'EOF'
import json, sys
def load(kind):
    result = json.load(open(kind + ".json"))["results"][0]
    return result["median"], result["user"] + result["system"]
(pw, pc), (tw, tc) = load("plain"), load("tagged")
print(f"round {sys.argv[1]}: untagged {pw*1000:.0f} ms (cpu {pc*1000:.0f}), tagged {tw*1000:.0f} ms (cpu {tc*1000:.0f}); "
      f"wall {tw/pw:.3f}, cpu {tc/pc:.3f}")
EOF
done | tee rounds.txt
python3 - <<'EOF'
import re, statistics
wall = [float(x) for x in re.findall(r"wall ([0-9.]+)", open("rounds.txt").read())]
cpu = [float(x) for x in re.findall(r"cpu ([0-9.]+)$", open("rounds.txt").read(), re.M)]
print(f"tagged ÷ untagged, {len(wall)} rounds: wall median {statistics.median(wall):.3f} "
      f"({min(wall):.3f} to {max(wall):.3f}); cpu median {statistics.median(cpu):.3f} ({min(cpu):.3f} to {max(cpu):.3f})")
EOF
