#!/usr/bin/env bash
# The averaging method against the decode floor, side by side in one run:
#   bash bench/floor.sh [ROUNDS]
# The floor is libjpeg-turbo's djpeg decoding each file to /dev/null (PPM: rows written as they
# come, with nothing buffered). Each round times Thumbrix and djpeg once each, one after the
# other, on one worker and then on all cores; it prints the medians and their ratios.
# Uses the corpus of bench/corpus.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
cores=$(nproc)
bash bench/corpus.sh
corpus=$PWD/build-rel/bench-corpus
convert_bin=$PWD/build-rel/src/cli/thumbrix-convert
files=$(ls "$corpus"/jpeg/*.jpg | tr '\n' ' ')
out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
: > "$out/empty.ini"

# Into an empty folder every time: a run over outputs it made already would pass them over.
tc() { echo "$convert_bin --ini $out/empty.ini --out $out/o --keep-aspect --size 640x480 --method average --rate 40 $*"; }
for round in $(seq 1 "$rounds"); do
  hyperfine --runs 1 --warmup 0 --style none --export-json "$out/round$round.json" \
    --prepare "rm -rf $out/o && mkdir $out/o" \
    -n "thumbrix, 1 worker" "$(tc --jobs 1 $files)" \
    -n "djpeg, 1 process" "for f in $files; do djpeg -outfile /dev/null \$f; done" \
    -n "thumbrix, all cores" "$(tc --jobs "$cores" $files)" \
    -n "djpeg, all cores" "ls $corpus/jpeg/*.jpg | xargs -P $cores -n 1 djpeg -outfile /dev/null" \
    >/dev/null
done

python3 - "$out" "$rounds" <<'PY'
import json, statistics, sys
folder, rounds = sys.argv[1], int(sys.argv[2])
times = {}
for r in range(1, rounds + 1):
    for result in json.load(open(f"{folder}/round{r}.json"))["results"]:
        times.setdefault(result["command"], []).append(result["times"][0])
med = {k: statistics.median(v) for k, v in times.items()}
for k, v in times.items():
    print(f"{k:22} median {med[k]:7.3f} s   runs {' '.join(f'{t:.3f}' for t in v)}")
for where in ("1 worker", "all cores"):
    floor = "djpeg, 1 process" if where == "1 worker" else "djpeg, all cores"
    ratios = [a / b for a, b in zip(times[f"thumbrix, {where}"], times[floor])]
    print(f"thumbrix ÷ djpeg, {where}: {med[f'thumbrix, {where}'] / med[floor]:.2f} (per round {min(ratios):.2f} to {max(ratios):.2f})")
PY
