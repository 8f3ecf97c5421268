#!/usr/bin/env bash
# Thousands of small files, against GraphicsMagick's mogrify and vipsthumbnail, in alternated
# rounds (each round runs every command once, in turn):
#   bash bench/smallfiles.sh [ROUNDS] [SET]      SET: jpeg (default) or icons
# jpeg: 5,000 JPEGs of 320 × 240 (50 pictures, each copied 100 times); icons: 1,000 icons of
# 128 × 128 and 1,000 BMPs of 320 × 240; all to 64 × 64 on every core, into a folder on the
# disk below build-rel; gm both as mogrify and in its batch mode. Three ways for each tool: into
# a new folder; over the outputs of another setting (the same names and sizes, other bytes); and
# the same command once more.
# THUMBRIX_BEFORE=path/to/thumbrix-convert adds another build to the rounds.
# Prints each command's median and, per round, its time divided by Thumbrix's for the same way.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
rounds=${1:-5}
set_name=${2:-jpeg}
cores=$(nproc)
convert_bin=${THUMBRIX_CONVERT:-$PWD/build-rel/src/cli/thumbrix-convert}
[ -x "$convert_bin" ] || bench_build_convert

work=$PWD/build-rel/bench-small/$set_name
src=$work/src
if [ ! -f "$work/done" ]; then
  rm -rf "$work"; mkdir -p "$src" "$work/seed"
  mapfile -t photos < <(find /usr/share/backgrounds -name '*.jpg' 2>/dev/null | sort | head -10)
  for k in $(seq 0 49); do
    if [ ${#photos[@]} -gt 0 ]; then
      convert "${photos[$((k % ${#photos[@]}))]}" -resize 320x240^ -gravity center -extent 320x240 -roll +$((k * 7))+$((k * 5)) "$work/seed/$k.ppm"
    else
      convert -size 320x240 -seed "$k" plasma:fractal "$work/seed/$k.ppm"
    fi
  done
  for k in $(seq 0 49); do
    case $set_name in
      jpeg) convert "$work/seed/$k.ppm" -quality 85 "$work/seed/$k.jpg" ;;
      icons) convert "$work/seed/$k.ppm" -resize 128x128! "$work/seed/$k.ico"; convert "$work/seed/$k.ppm" "BMP3:$work/seed/$k.bmp" ;;
    esac
  done
  for i in $(seq -w 0 4999); do
    k=$((10#$i % 50))
    case $set_name in
      jpeg) cp "$work/seed/$k.jpg" "$src/p$i.jpg" ;;
      icons) [ $((10#$i)) -lt 1000 ] && cp "$work/seed/$k.ico" "$src/i$i.ico"; [ $((10#$i)) -ge 4000 ] && cp "$work/seed/$k.bmp" "$src/b$i.bmp" ;;
    esac
  done
  : > "$work/empty.ini"
  touch "$work/done"
fi
ini=$work/empty.ini
out=$work/out

thumbrix() { "$convert_bin" --ini "$ini" --out "$out" --size 64x64 --jobs "$cores" -q "$@" "$src" -r >/dev/null; }
gm_run() { (cd "$src" && ls | xargs -P "$cores" -n 50 gm mogrify -limit threads 1 -output-directory "$out" -format bmp "$@"); }
# gm mogrify names every icon's output ".bmp" in the output folder (the base name is lost), so
# its icons are written over one another; gm's batch mode, fed one command a file, names them.
gm_batch() { (cd "$src" && ls | xargs -P "$cores" -n 50 sh -c 'out=$1 before=$2 after=$3; shift 3; for f; do echo "convert -limit threads 1 $before $f $after BMP3:$out/${f%.*}.bmp"; done | gm batch -stop-on-error off -' _ "$out" "$1" "$2"); }
vips_run() { ls -d "$src"/* | xargs -P "$cores" -n 50 env VIPS_CONCURRENCY=1 vipsthumbnail "$@" -o "$out/%s.bmp"; }

# tool:way -> "the timed command|the command whose outputs are replaced (other bytes)"
declare -A timed other
timed[thumbrix]='thumbrix --method plain'; other[thumbrix]='thumbrix --method average --rate 60'
timed[gm]='gm_run -size 128x128 -thumbnail 64x64!'; other[gm]='gm_run -size 128x128 -resize 64x64!'
timed[gmbatch]="gm_batch '-size 128x128' '-thumbnail 64x64!'"; other[gmbatch]="gm_batch '-size 128x128' '-resize 64x64!'"
timed[vips]='vips_run -s 64x64!'; other[vips]='vips_run -s 64x64! --linear'
# TOOLS and WAYS choose fewer of them, for more rounds in the same time.
read -ra tools <<< "${TOOLS:-thumbrix gm gmbatch vips}"
# Another build of thumbrix-convert in the same rounds, such as the commit before a change.
if [ -n "${THUMBRIX_BEFORE:-}" ]; then
  before() { "$THUMBRIX_BEFORE" --ini "$ini" --out "$out" --size 64x64 --jobs "$cores" -q "$@" "$src" -r >/dev/null; }
  timed[before]='before --method plain'; other[before]='before --method average --rate 60'
  tools+=(before)
fi
read -ra ways <<< "${WAYS:-new replaced again}"

seconds() { local t0 t1; t0=$(date +%s.%N); "$@"; t1=$(date +%s.%N); awk -v a="$t1" -v b="$t0" 'BEGIN { print a - b }'; }
log=$work/times.txt; : > "$log"
for r in $(seq 1 "$rounds"); do
  for way in "${ways[@]}"; do
    for tool in "${tools[@]}"; do
      rm -rf "$out"; mkdir -p "$out"
      case $way in
        replaced) eval "${other[$tool]}" ;;
        again) eval "${timed[$tool]}" ;;
      esac
      sync
      t=$(seconds eval "${timed[$tool]}")
      echo "$r $way $tool $t" >> "$log"
    done
  done
done
rm -rf "$out"

python3 - "$log" "$(ls "$src" | wc -l)" <<'PY'
import collections, statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
files = int(sys.argv[2])
t = collections.defaultdict(dict)
for r, way, tool, s in rows:
    t[(way, tool)][r] = float(s)
print(f"{files} files; medians over {len({r[0] for r in rows})} rounds")
print(f"{'way':9} {'tool':9} {'median s':>9} {'files/s':>8} {'÷ thumbrix (min-max)':>22}")
for (way, tool), byRound in t.items():
    m = statistics.median(byRound.values())
    ratios = [byRound[r] / t[(way, 'thumbrix')][r] for r in byRound]
    print(f"{way:9} {tool:9} {m:9.3f} {files / m:8.0f} {statistics.median(ratios):8.2f} ({min(ratios):.2f}-{max(ratios):.2f})")
# How much faster the same command once more is than the first run, into a new folder, per round.
for tool in sorted({tool for _, tool in t}):
    new, again = t.get(('new', tool)), t.get(('again', tool))
    if new and again:
        ratios = [new[r] / again[r] for r in new if r in again]
        print(f"{tool}: first run ÷ the same again {statistics.median(ratios):.2f} ({min(ratios):.2f}-{max(ratios):.2f})")
PY
