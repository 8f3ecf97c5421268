#!/usr/bin/env bash
# Peak memory and files per second of one batch of very many tiny files:
#   bash bench/million.sh [FOLDERS] [WAY]      FOLDERS of 1,000 files each (default 1000: a million)
# The files are 16 × 16 BMPs, hard links of one file per folder (ext4 allows 65,000 links to a
# file), made once below build-rel/bench-million. WAY:
#   disk       outputs written into a mirrored tree on the same disk, removed afterwards (freeing
#              them takes longer than writing them on a disk mounted with online discard);
#   read-only  every output is refused by a read-only file system (a small tmpfs; needs root), so
#              each file is read, planned, converted and reported, and nothing is left to remove.
# Both run once with -r over the tree and once with --files-from a list of every file; each
# prints the seconds to the first output line, the whole time, files per second and the peak
# resident memory (/usr/bin/time). MILLION_DIR=folder makes the tree there instead.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
folders=${1:-1000}
way=${2:-read-only}
convert_bin=${THUMBRIX_CONVERT:-$PWD/build-rel/src/cli/thumbrix-convert}
[ -x "$convert_bin" ] || bench_build_convert

work=${MILLION_DIR:-$PWD/build-rel/bench-million} # where the tree is made; its length is part of each path
src=$work/src-$folders
if [ ! -f "$src.done" ]; then
  mkdir -p "$work"; rm -rf "$src"
  convert -size 16x16 xc:'#336699' -fill '#cc9933' -draw 'rectangle 4,4 11,11' "BMP3:$work/seed.bmp"
  python3 - "$src" "$folders" "$work/seed.bmp" <<'PY'
import os, shutil, sys
src, folders, seed = sys.argv[1], int(sys.argv[2]), sys.argv[3]
for d in range(folders):
    folder = f"{src}/d{d:04d}"
    os.makedirs(folder)
    first = f"{folder}/f0000.bmp"
    shutil.copy(seed, first)
    for i in range(1, 1000):
        os.link(first, f"{folder}/f{i:04d}.bmp")
PY
  find "$src" -name '*.bmp' | sort > "$src.list"
  touch "$src.done"
fi
jobs=$(nproc)
files=$((folders * 1000))

run() { # NAME ARGS...
  local name=$1; shift
  local out first t0
  if [ "$way" = disk ]; then
    out=$work/out; rm -rf "$out"; mkdir -p "$out"; : > "$work/empty.ini"
    set -- --ini "$work/empty.ini" --out "$out" "$@"
  else
    out=$work/read-only; mkdir -p "$out"; mountpoint -q "$out" || mount -t tmpfs -o ro,size=64k tmpfs "$out"
    printf '[SaveFileSetting]\nSameFolder=1\nFolderName=%s\n' "$out" > "$work/into.ini"
    set -- --ini "$work/into.ini" "$@"
  fi
  first=$work/first; rm -f "$first"
  t0=$(date +%s.%N)
  # The first line that tells of a file: a written one on standard output, a refused one on
  # standard error.
  local timed=(/usr/bin/time --quiet -f "%e %M" -o "$work/time" "$convert_bin" "$@" --size 16x16 --jobs "$jobs")
  if [ "$way" = disk ]; then "${timed[@]}" 2>/dev/null | awk -v f="$first" 'NR == 1 { system("date +%s.%N > " f) }' || true
  else "${timed[@]}" 2>&1 >/dev/null | awk -v f="$first" 'NR == 1 { system("date +%s.%N > " f) }' || true
  fi
  read -r seconds kib < "$work/time"
  local start="-"; [ -f "$first" ] && start=$(awk -v a="$(cat "$first")" -v b="$t0" 'BEGIN { printf "%.2f", a - b }')
  printf '%-12s %-10s %8d files  first output after %6s s  %7.1f s  %6.0f files/s  peak %4d MiB\n' \
    "$name" "$way" "$files" "$start" "$seconds" "$(awk -v f="$files" -v s="$seconds" 'BEGIN { print f / s }')" $((kib / 1024))
  [ "$way" = disk ] && rm -rf "$out"
  return 0
}
run "-r" -r "$src"
run "--files-from" --files-from "$src.list"
# An if: with &&, the disk way would end the script with status 1.
if [ "$way" = read-only ]; then umount "$work/read-only"; fi
