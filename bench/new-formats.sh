#!/usr/bin/env bash
# Times one 12-megapixel JPEG XL, AVIF and DNG, and one SVG icon source, through thumbrix-convert
# (each method) beside vipsthumbnail and GraphicsMagick where they read the file, in alternated
# rounds:
#   bash bench/new-formats.sh [ROUNDS]
# Each round runs every command once, in turn; the table gives each command's median time, its
# peak resident memory, and its ratio to Thumbrix's plain command for the same task in the same
# round (median, lowest and highest). The floor is the library's own decode into memory
# (bench/library_floor: libjxl and libavif with 4 threads, as the readers run them; LibRaw's
# development; librsvg's rendering at the drawing's size).
# The pictures: one photograph of Debian's mate-backgrounds cropped to 4000 × 3000, saved as a
# JPEG XL (cjxl -d 1), an AVIF (avifenc -s 6) and a 16-bit Bayer DNG made from its pixels here;
# an SVG of 600 shapes with gradients on a 512 × 512 view box; once, into
# build-rel/bench-corpus/new-formats.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
rounds=${1:-5}

bench_need mate-backgrounds libvips-tools imagemagick graphicsmagick libjxl-tools libavif-bin time

convert_bin=${THUMBRIX_CONVERT:-$PWD/build-rel/src/cli/thumbrix-convert}
bench_build_convert library_floor
floor_bin=$PWD/build-rel/bench/library_floor

corpus=$PWD/build-rel/bench-corpus/new-formats
if [ ! -f "$corpus/done" ]; then
  mkdir -p "$corpus"
  src=$(find /usr/share/backgrounds/mate/nature -name '*.jpg' | sort | head -3 | tail -1)
  convert "$src" -resize 4000x3000^ -gravity center -extent 4000x3000 "$corpus/photo.png"
  cjxl -d 1 "$corpus/photo.png" "$corpus/photo.jxl" >/dev/null 2>&1
  avifenc -s 6 -j 8 "$corpus/photo.png" "$corpus/photo.avif" >/dev/null
  convert "$corpus/photo.png" -depth 8 "$corpus/photo.ppm"
  python3 - "$corpus" <<'PY'
import struct, sys
corpus = sys.argv[1]
data = open(f"{corpus}/photo.ppm", "rb").read()
# P6 header: magic, width, height, maxval, each followed by one white space.
fields, at = [], 0
while len(fields) < 4:
    while data[at:at+1].isspace(): at += 1
    start = at
    while not data[at:at+1].isspace(): at += 1
    fields.append(data[start:at])
w, h = int(fields[1]), int(fields[2])
pixels = memoryview(data)[at + 1:]
linear = [int(((v / 255) ** 2.2) * 60000) for v in range(256)]
raw = bytearray(w * h * 2)
for y in range(h):
    row = pixels[y * w * 3:(y + 1) * w * 3]
    for x in range(w):
        c = (y % 2) + (x % 2)  # red, green / green, blue
        struct.pack_into("<H", raw, (y * w + x) * 2, linear[row[x * 3 + c]])
entries = []
extra = bytearray()
base = 8
def tag(t, typ, count, value):
    entries.append((t, typ, count, value))
def out_of_line(blob):
    global extra
    off = len(extra)
    extra += blob
    if len(extra) % 2: extra += b"\0"
    return off
matrix = [3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570]
pending = [
    (254, 4, 1, 0), (256, 4, 1, w), (257, 4, 1, h), (258, 3, 1, 16), (259, 3, 1, 1), (262, 3, 1, 32803),
    (271, 2, None, b"Thumbrix\0"), (272, 2, None, b"Bench\0"), (273, 4, 1, "strip"), (274, 3, 1, 1),
    (277, 3, 1, 1), (278, 4, 1, h), (279, 4, 1, len(raw)), (284, 3, 1, 1),
    (33421, 3, 2, (2, 2)), (33422, 1, 4, bytes([0, 1, 1, 2])), (50706, 1, 4, bytes([1, 4, 0, 0])),
    (50708, 2, None, b"Thumbrix Bench\0"),
    (50717, 4, 1, 60000),
    (50721, 10, 9, b"".join(struct.pack("<ii", int(round(m * 10000)), 10000) for m in matrix)),
    (50728, 5, 3, b"".join(struct.pack("<II", 10000, 10000) for _ in range(3))),
    (50778, 3, 1, 21),
]
count = len(pending)
ifd_size = 2 + 12 * count + 4
extra_at = base + ifd_size
strip_at = None
blobs = []
ifd = bytearray(struct.pack("<H", count))
values = bytearray()
for t, typ, n, v in pending:
    if isinstance(v, bytes):
        n = len(v) if n is None or typ in (1, 2) else n
        if len(v) <= 4:
            field = v.ljust(4, b"\0")
        else:
            field = struct.pack("<I", extra_at + len(values))
            values += v
            if len(values) % 2: values += b"\0"
    elif isinstance(v, tuple):
        field = struct.pack("<HH", *v)
    elif v == "strip":
        field = b"STRP"
    else:
        field = struct.pack("<I", v) if typ == 4 else struct.pack("<HH", v, 0)
    ifd += struct.pack("<HHI", t, typ, n) + field
ifd += struct.pack("<I", 0)
strip_at = extra_at + len(values)
ifd = ifd.replace(b"STRP", struct.pack("<I", strip_at))
with open(f"{corpus}/photo.dng", "wb") as f:
    f.write(b"II*\0" + struct.pack("<I", base) + ifd + values + raw)
PY
  rm "$corpus/photo.ppm" "$corpus/photo.png"
  python3 - "$corpus" <<'PY'
import random, sys
random.seed(7)
parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512"><defs>']
for i in range(20):
    parts.append(f'<linearGradient id="g{i}" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#{random.randrange(1 << 24):06x}"/>'
                 f'<stop offset="1" stop-color="#{random.randrange(1 << 24):06x}"/></linearGradient>')
parts.append('</defs>')
for i in range(600):
    x, y, r = random.uniform(0, 512), random.uniform(0, 512), random.uniform(4, 60)
    if i % 2:
        parts.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r:.1f}" fill="url(#g{i % 20})" opacity="0.7"/>')
    else:
        parts.append(f'<path d="M{x:.1f},{y:.1f} q{r:.1f},{-r:.1f} {2*r:.1f},0 t{2*r:.1f},0" stroke="#{random.randrange(1 << 24):06x}" stroke-width="3" fill="none"/>')
parts.append('</svg>')
open(f"{sys.argv[1]}/icon.svg", "w").write("".join(parts))
PY
  touch "$corpus/done"
fi
out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
: > "$out/empty.ini"

python3 - "$rounds" "$corpus" "$out" "$convert_bin" "$floor_bin" <<'PY'
import os, shutil, statistics, subprocess, sys, time
rounds, corpus, out, tc, floor = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
env = dict(os.environ, VIPS_CONCURRENCY="1", OMP_NUM_THREADS="1")
def thumbrix(size, method, f):
    # An empty folder each run: a stamped output kept from the run before would measure nothing.
    return ["sh", "-c", f'rm -rf "{out}/t" && mkdir "{out}/t" && exec "{tc}" --ini "{out}/empty.ini" --out "{out}/t" '
            f'--keep-aspect --jobs 1 --size {size} --method {method} "{f}"']
commands = {}
for name, kind, sizes in (("jxl", "jxl", ("64x64", "640x480")), ("avif", "avif", ("64x64", "640x480")),
                          ("dng", "raw", ("64x64", "640x480")), ("svg", "svg", ("64x64", "256x256"))):
    f = f"{corpus}/{'icon.svg' if name == 'svg' else 'photo.' + name}"
    for size in sizes:
        task = f"{name} {size.split('x')[0]}"
        commands[(task, "thumbrix plain")] = thumbrix(size, "plain", f)
        commands[(task, "thumbrix average")] = thumbrix(size, "average", f)
        commands[(task, f"{kind} library (floor)")] = [floor, kind, f]
        commands[(task, "vipsthumbnail")] = ["vipsthumbnail", "-s", size, "-o", f"{out}/%s.ppm", f]
        commands[(task, "gm convert -thumbnail")] = ["gm", "convert", "-limit", "threads", "1", f,
                                                     "-thumbnail", size, f"{out}/g.bmp"]
# A command that cannot read the file is left out of the table.
for key, cmd in list(commands.items()):
    if subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        del commands[key]
times = {k: [] for k in commands}
peaks = {k: 0 for k in commands}
for _ in range(rounds):
    for key, cmd in commands.items():
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", f"{out}/rss"] + cmd, env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times[key].append(time.perf_counter() - start)
        peaks[key] = max(peaks[key], int(open(f"{out}/rss").read().split()[-1]))
def ratio(t, ref):
    r = [a / b for a, b in zip(t, ref)]
    return f"{statistics.median(r):5.2f} ({min(r):.2f}–{max(r):.2f})"
print(f"{'task':9} {'command':22} {'median s':>8} {'peak MiB':>8}  {'÷ thumbrix plain':18}")
for (task, name), t in times.items():
    print(f"{task:9} {name:22} {statistics.median(t):8.3f} {peaks[(task, name)] / 1024:8.0f}  "
          f"{ratio(t, times[(task, 'thumbrix plain')]):18}")
PY
