#!/usr/bin/env bash
# How far the JPEG XL, AVIF and one-strip TIFF readers stand from their libraries' own decode, in
# alternated rounds:
#   bash bench/reader-floor.sh [ROUNDS]
#   THUMBRIX_BEFORE=/path/to/older/thumbrix-convert bash bench/reader-floor.sh [ROUNDS]
# JPEG XL and AVIF: new-formats.sh's 12-megapixel photograph, ten times over in one process (the
# cost of a file without the program's start), and one tiny JPEG XL (the start alone), each
# beside bench/library_floor on the same files. TIFF: a 16000 × 16000 RGB picture in one LZW strip
# (made here once, 727 MB) to 640 × 640 by averaging, beside libtiff's own decode of it
# (bench/decode_floor). Each line gives the median time, the peak resident memory, and the ratio
# to the first command of its task in the same round (median, lowest and highest).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
rounds=${1:-5}

bench_need libtiff-tools libjxl-tools time python3
convert_bin=${THUMBRIX_CONVERT:-$PWD/build-rel/src/cli/thumbrix-convert}
bench_build_convert library_floor decode_floor
floor_bin=$PWD/build-rel/bench/library_floor
tiff_floor=$PWD/build-rel/bench/decode_floor

photos=$PWD/build-rel/bench-corpus/new-formats
[ -f "$photos/done" ] || { echo "reader-floor.sh: run bench/new-formats.sh once first (it makes the photographs)" >&2; exit 1; }
corpus=$PWD/build-rel/bench-corpus/reader-floor
if [ ! -f "$corpus/done" ]; then
  mkdir -p "$corpus"
  for i in $(seq 10); do ln -sf "$photos/photo.jxl" "$corpus/p$i.jxl"; ln -sf "$photos/photo.avif" "$corpus/p$i.avif"; done
  python3 - "$corpus/tiny.ppm" <<'PY'
import sys
open(sys.argv[1], "wb").write(b"P6 8 8 255\n" + bytes([200, 40, 40]) * 64)
PY
  cjxl "$corpus/tiny.ppm" "$corpus/tiny.jxl" >/dev/null 2>&1
  # Red across, green down, blue the two crossed: LZW barely shrinks it, as a photograph.
  python3 - "$corpus/strip-raw.tif" <<'PY'
import struct, sys
w = h = 16000
red = bytes(x * 255 // w for x in range(w))
blues = [bytes((x ^ y) & 255 for x in range(w)) for y in range(256)]
entries = [(256, 4, 1, w), (257, 4, 1, h), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 2),
           (273, 4, 1, 0), (277, 3, 1, 3), (278, 4, 1, h), (279, 4, 1, w * h * 3)]
# Bits per sample (three values) and the strip's offset are filled in below the directory.
ifd_at = 8
extra_at = ifd_at + 2 + 12 * len(entries) + 4
strip_at = extra_at + 6
with open(sys.argv[1], "wb") as f:
    f.write(b"II*\0" + struct.pack("<I", ifd_at) + struct.pack("<H", len(entries)))
    for tag, kind, count, value in entries:
        if tag == 258:
            f.write(struct.pack("<HHII", tag, kind, 3, extra_at))
        elif tag == 273:
            f.write(struct.pack("<HHII", tag, kind, count, strip_at))
        elif kind == 3:
            f.write(struct.pack("<HHIHH", tag, kind, count, value, 0))
        else:
            f.write(struct.pack("<HHII", tag, kind, count, value))
    f.write(struct.pack("<I", 0) + struct.pack("<HHH", 8, 8, 8))
    row = bytearray(w * 3)
    row[0::3] = red
    for y in range(h):
        row[1::3] = bytes([y * 255 // h]) * w
        row[2::3] = blues[y & 255]
        f.write(row)
PY
  tiffcp -m 0 -c lzw -r 16000 "$corpus/strip-raw.tif" "$corpus/strip.tif"
  rm "$corpus/strip-raw.tif" "$corpus/tiny.ppm"
  touch "$corpus/done"
fi
out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
: > "$out/empty.ini"

python3 - "$rounds" "$corpus" "$out" "$convert_bin" "$floor_bin" "$tiff_floor" "${THUMBRIX_BEFORE:-}" <<'PY'
import glob, statistics, subprocess, sys, time
rounds, corpus, out, tc, floor, tiff_floor, before = sys.argv[1:8]
rounds = int(rounds)
def thumbrix(binary, size, method, files):
    # An empty folder each run: a stamped output kept from the run before would measure nothing.
    return ["sh", "-c", f'rm -rf "{out}/t" && mkdir "{out}/t" && exec "{binary}" --ini "{out}/empty.ini" '
            f'--out "{out}/t" --keep-aspect --jobs 1 --size {size} --method {method} ' + " ".join(files)]
tasks = {}
for kind in ("jxl", "avif"):
    files = sorted(glob.glob(f"{corpus}/p*.{kind}"))
    tasks[f"{kind} ×10"] = {"thumbrix plain": thumbrix(tc, "640x480", "plain", files), "library (floor)": [floor, kind] + files}
    if before:
        tasks[f"{kind} ×10"]["before, plain"] = thumbrix(before, "640x480", "plain", files)
tasks["start"] = {"thumbrix, tiny JXL": thumbrix(tc, "640x480", "plain", [f"{corpus}/tiny.jxl"]),
                  "library (floor)": [floor, "jxl", f"{corpus}/tiny.jxl"]}
tasks["tiff 640"] = {"thumbrix average": thumbrix(tc, "640x640", "average", [f"{corpus}/strip.tif"]),
                     "thumbrix plain": thumbrix(tc, "640x640", "plain", [f"{corpus}/strip.tif"]),
                     "libtiff (floor)": [tiff_floor, f"{corpus}/strip.tif"]}
if before:
    tasks["tiff 640"]["before, average"] = thumbrix(before, "640x640", "average", [f"{corpus}/strip.tif"])
times = {(t, n): [] for t, c in tasks.items() for n in c}
peaks = {k: 0 for k in times}
for _ in range(rounds):
    for task, commands in tasks.items():
        for name, cmd in commands.items():
            start = time.perf_counter()
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", f"{out}/rss"] + cmd, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            times[(task, name)].append(time.perf_counter() - start)
            peaks[(task, name)] = max(peaks[(task, name)], int(open(f"{out}/rss").read().split()[-1]))
print(f"{'task':9} {'command':20} {'median s':>8} {'peak MiB':>8}  ÷ first of the task")
for task, commands in tasks.items():
    first = times[(task, next(iter(commands)))]
    for name in commands:
        t = times[(task, name)]
        r = [a / b for a, b in zip(t, first)]
        print(f"{task:9} {name:20} {statistics.median(t):8.3f} {peaks[(task, name)] / 1024:8.0f}  "
              f"{statistics.median(r):5.2f} ({min(r):.2f}–{max(r):.2f})")
PY
