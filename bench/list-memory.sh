#!/usr/bin/env bash
# Peak memory of a list of a million paths, by the way their folders are laid out:
#   bash bench/list-memory.sh [COUNT] [CASE...]     COUNT entries each (default 1000000)
# CASE is LAYOUT:LENGTH, each path LENGTH bytes; the default runs every case below. LAYOUT:
#   own       each entry in a folder of its own, under one long folder (…/d0000001/f.jpg)
#   one       1,000 folders of 1,000 entries (…/d0001/f0001.jpg)
#   nothing   each entry in a folder of its own that shares nothing with the others
#   update    as one, with distinct names, run with --update and every output into one folder
# No file exists: each entry is planned, tried and reported as missing, so the list and the
# plan are what is measured, not the pictures. The list comes through a pipe (--files-from -),
# never written out (a million paths of 4,000 bytes are 4 GB). Prints /usr/bin/time's whole
# time and peak resident memory. THUMBRIX_CONVERT=binary times another build.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
count=${1:-1000000}
shift || true
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(own:100 own:1000 own:4000 one:48 one:201 one:4096 nothing:201 update:48 update:201)
convert_bin=${THUMBRIX_CONVERT:-$PWD/build-rel/src/cli/thumbrix-convert}
[ -x "$convert_bin" ] || bench_build_convert

work=${LIST_DIR:-$PWD/build-rel/bench-list}
mkdir -p "$work/out"
: > "$work/beside.ini"
printf '[SaveFileSetting]\nSameFolder=1\nFolderName=%s\n' "$work/out" > "$work/into.ini"

paths() { # LAYOUT LENGTH COUNT: the list on standard output
  python3 - "$@" <<'PY'
import sys
layout, length, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

def folder(size):  # size bytes from / to /, of names of 63 bytes
    body = bytearray(b"x" * (size - 2))
    for k in range(63, size - 3, 64):
        body[k] = ord("/")
    return b"/" + bytes(body) + b"/"

def entry(k):
    if layout == "own":
        return b"%sd%07d/f.jpg" % (top, k)
    if layout == "nothing":
        return b"/%07d%sf.jpg" % (k, top)
    name = b"f%04d%04d.jpg" % (k // 1000, k % 1000) if layout == "update" else b"f%04d.jpg" % (k % 1000)
    return b"%sd%04d/%s" % (top, k // 1000, name)

tail = {"own": 14, "nothing": 13, "one": 15, "update": 19}[layout]
top = folder(length - tail)
assert len(entry(0)) == length, (len(entry(0)), length)
out = sys.stdout.buffer
for start in range(0, count, 10000):
    out.write(b"".join(entry(k) + b"\n" for k in range(start, min(count, start + 10000))))
PY
}

for c in "${cases[@]}"; do
  layout=${c%%:*} length=${c#*:}
  options=(--ini "$work/beside.ini")
  [ "$layout" = update ] && options=(--ini "$work/into.ini" --update)
  paths "$layout" "$length" "$count" |
    /usr/bin/time --quiet -f "%e %M" -o "$work/time" "$convert_bin" "${options[@]}" --files-from - --size 16x16 --jobs 6 2>/dev/null || true
  read -r seconds kib < "$work/time"
  printf '%-8s %5d bytes  %8d entries  %7.1f s  peak %5d MiB\n' "$layout" "$length" "$count" "$seconds" $((kib / 1024))
done
