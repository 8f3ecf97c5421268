#!/usr/bin/env bash
# Reduced reads by the plain method: a phone-sized photograph (4032 × 3024) as a HEIC without and
# with a 320 × 240 thumbnail, a lossy WebP, an LZW TIFF with and without its reduced-resolution
# pages, and a progressive JPEG, to 64 × 64 and 640 × 480 (aspect kept) beside vipsthumbnail, in
# alternated rounds:
#   bash bench/reduced.sh [ROUNDS]
# Each round runs every command once, in turn, each into an empty folder. The table gives each
# command's median time, its peak resident memory (/usr/bin/time -f %M), and the median and range
# of its per-round ratio to vipsthumbnail on the same file. THUMBRIX_BEFORE names another build of
# thumbrix-convert, timed beside as "before". The load averages before and after are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
rounds=${1:-10}

bench_need mate-backgrounds libvips-tools imagemagick webp libheif-examples time

bench_build_convert
convert_bin=${THUMBRIX_CONVERT:-$PWD/build-rel/src/cli/thumbrix-convert}
before_bin=${THUMBRIX_BEFORE:-}

corpus=$PWD/build-rel/bench-corpus/reduced
if [ ! -f "$corpus/done" ] || [ ! -f "$corpus/progressive.jpg" ]; then
  mkdir -p "$corpus"
  src=$(find /usr/share/backgrounds/mate/nature -name '*.jpg' | sort | head -3 | tail -1)
  convert "$src" -resize 4032x3024^ -gravity center -extent 4032x3024 "$corpus/photo.png"
  convert "$corpus/photo.png" -quality 90 -interlace JPEG "$corpus/progressive.jpg"
  heif-enc -q 90 "$corpus/photo.png" -o "$corpus/plain.heic" >/dev/null
  heif-enc -q 90 -t 320 "$corpus/photo.png" -o "$corpus/thumbnail.heic" >/dev/null
  cwebp -quiet -q 90 "$corpus/photo.png" -o "$corpus/photo.webp"
  vips tiffsave "$corpus/photo.png" "$corpus/plain.tif" --compression lzw --tile --tile-width 256 --tile-height 256
  vips tiffsave "$corpus/photo.png" "$corpus/pyramid.tif" --compression lzw --tile --tile-width 256 \
    --tile-height 256 --pyramid
  rm "$corpus/photo.png"
  touch "$corpus/done"
fi
out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
: > "$out/empty.ini"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$rounds" "$corpus" "$out" "$convert_bin" "$before_bin" <<'PY'
import os, shutil, statistics, subprocess, sys, time
rounds, corpus, out, tc, before = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
env = dict(os.environ, VIPS_CONCURRENCY="1", OMP_NUM_THREADS="1")
def thumbrix(binary, size, method, f):
    return [binary, "--ini", f"{out}/empty.ini", "--out", "{dir}", "--keep-aspect", "--jobs", "1",
            "--size", size, "--method", method, f]
commands = {}
for name in ("plain.heic", "thumbnail.heic", "photo.webp", "plain.tif", "pyramid.tif", "progressive.jpg"):
    f = f"{corpus}/{name}"
    for size, box in (("64x64", "64"), ("640x480", "640")):
        task = f"{name} {box}"
        commands[(task, "vipsthumbnail")] = ["vipsthumbnail", "-s", size, "--export-profile", "srgb",
                                             "-o", "{dir}/%s.ppm", f]
        commands[(task, "thumbrix plain")] = thumbrix(tc, size, "plain", f)
        if before:
            commands[(task, "before, plain")] = thumbrix(before, size, "plain", f)
        commands[(task, "thumbrix average")] = thumbrix(tc, size, "average", f)
times = {k: [] for k in commands}
peaks = {k: 0 for k in commands}
for _ in range(rounds):
    for key, cmd in commands.items():
        run = f"{out}/run"
        os.mkdir(run)
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", f"{out}/rss"] + [a.replace("{dir}", run) for a in cmd],
                       env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times[key].append(time.perf_counter() - start)
        peaks[key] = max(peaks[key], int(open(f"{out}/rss").read().split()[-1]))
        shutil.rmtree(run)
def ratio(t, ref):
    r = [a / b for a, b in zip(t, ref)]
    return f"{statistics.median(r):5.2f} ({min(r):.2f}–{max(r):.2f})"
print(f"| file, box | command | median s | peak MiB | ÷ vipsthumbnail (range) |")
print(f"|---|---|---|---|---|")
for (task, name), t in times.items():
    print(f"| {task} | {name} | {statistics.median(t):.3f} | {peaks[(task, name)] / 1024:.0f} | "
          f"{ratio(t, times[(task, 'vipsthumbnail')])} |")
PY
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
