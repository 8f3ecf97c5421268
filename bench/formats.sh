#!/usr/bin/env bash
# Times one 12-megapixel WebP and one HEIC through thumbrix-convert (64 × 64 and 640 × 480, each
# method) beside vipsthumbnail, GraphicsMagick and ImageMagick, in alternated rounds:
#   bash bench/formats.sh [ROUNDS]
# Each round runs every command once, in turn; the table gives each command's median time, its
# peak resident memory, and its ratio to Thumbrix's plain command for the same task in the same round
# and to its averaging command (median, lowest and highest), so that a machine whose load comes and goes moves both alike.
# The floor is the library's own decode to nothing (bench/decode_floor: libwebp to RGB, libheif in
# its own colour space).
# The pictures: one photograph of Debian's mate-backgrounds cropped to 4000 × 3000, saved as a
# lossy WebP (cwebp -q 90) and a HEIC (heif-enc -q 90, no thumbnail inside) once, into
# build-rel/bench-corpus/formats.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
rounds=${1:-10}

bench_need mate-backgrounds libvips-tools imagemagick graphicsmagick webp libheif-examples time

# THUMBRIX_CONVERT times another build of the converter instead of build-rel's.
convert_bin=${THUMBRIX_CONVERT:-$PWD/build-rel/src/cli/thumbrix-convert}
bench_build_convert decode_floor
floor_bin=$PWD/build-rel/bench/decode_floor

corpus=$PWD/build-rel/bench-corpus/formats
if [ ! -f "$corpus/done" ]; then
  mkdir -p "$corpus"
  src=$(find /usr/share/backgrounds/mate/nature -name '*.jpg' | sort | head -3 | tail -1)
  convert "$src" -resize 4000x3000^ -gravity center -extent 4000x3000 "$corpus/photo.png"
  cwebp -quiet -q 90 "$corpus/photo.png" -o "$corpus/photo.webp"
  heif-enc -q 90 "$corpus/photo.png" -o "$corpus/photo.heic" >/dev/null
  rm "$corpus/photo.png"
  touch "$corpus/done"
fi
out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
: > "$out/empty.ini"

python3 - "$rounds" "$corpus" "$out" "$convert_bin" "$floor_bin" <<'PY'
import os, shutil, statistics, subprocess, sys, time
rounds, corpus, out, tc, floor = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
env = dict(os.environ, VIPS_CONCURRENCY="1", OMP_NUM_THREADS="1")
def thumbrix(size, method, f):
    return [tc, "--ini", f"{out}/empty.ini", "--out", f"{out}/t", "--keep-aspect", "--jobs", "1",
            "--size", size, "--method", method, f]
commands = {}
for fmt in ("webp", "heic"):
    f = f"{corpus}/photo.{fmt}"
    for size, box in (("64x64", "64"), ("640x480", "640")):
        task = f"{fmt} {box}"
        commands[(task, "thumbrix plain")] = thumbrix(size, "plain", f)
        commands[(task, "thumbrix average")] = thumbrix(size, "average", f)
        commands[(task, f"{'libwebp' if fmt == 'webp' else 'libheif'} decode (floor)")] = [floor, f]
        commands[(task, "vipsthumbnail")] = ["vipsthumbnail", "-s", size, "--export-profile", "srgb",
                                             "-o", f"{out}/%s.ppm", f]
        commands[(task, "gm convert -thumbnail")] = ["gm", "convert", "-limit", "threads", "1", f,
                                                     "-thumbnail", size, f"{out}/g.bmp"]
        commands[(task, "convert -thumbnail")] = ["convert", "-limit", "thread", "1", f, "-thumbnail", size,
                                                  f"{out}/m.bmp"]
        commands[(task, "convert box filter")] = ["convert", "-limit", "thread", "1", f, "-filter", "box",
                                                  "-resize", size, f"{out}/b.bmp"]
times = {k: [] for k in commands}
peaks = {k: 0 for k in commands}
for _ in range(rounds):
    for key, cmd in commands.items():
        # An empty folder each run, made before the clock starts: a stamped output kept from the
        # run before would be passed over and measure nothing.
        shutil.rmtree(f"{out}/t", ignore_errors=True)
        os.mkdir(f"{out}/t")
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", f"{out}/rss"] + cmd, env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times[key].append(time.perf_counter() - start)
        peaks[key] = max(peaks[key], int(open(f"{out}/rss").read().split()[-1]))
def ratio(t, ref):
    r = [a / b for a, b in zip(t, ref)]
    return f"{statistics.median(r):5.2f} ({min(r):.2f}–{max(r):.2f})"
print(f"{'task':9} {'command':22} {'median s':>8} {'peak MiB':>8}  {'÷ thumbrix plain':18} {'÷ thumbrix average':18}")
for (task, name), t in times.items():
    print(f"{task:9} {name:22} {statistics.median(t):8.3f} {peaks[(task, name)] / 1024:8.0f}  "
          f"{ratio(t, times[(task, 'thumbrix plain')]):18} {ratio(t, times[(task, 'thumbrix average')]):18}")
PY
