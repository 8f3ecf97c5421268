#!/usr/bin/env bash
# The program on a headless Wayland compositor, with no X display to fall back to: it converts
# the files named on its command line and reports the one that is no picture; the report, the
# file picker, the options dialog and its folder picker open and close; and it ends with status
# 0 once its window is closed; the settings are written beside it. Skipped (77) where
# weston is missing or cannot start.
#   run-on-wayland.sh WAYLAND_SESSION
set -uo pipefail
session=$(realpath "$1")
command -v weston >/dev/null || { echo "skipped: weston is missing (scripts/setup.sh installs it)"; exit 77; }
command -v convert >/dev/null || { echo "skipped: ImageMagick's convert is missing (scripts/setup.sh installs it)"; exit 77; }

work=$(mktemp -d)
compositor=
trap '[ -n "$compositor" ] && kill "$compositor" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

# A compositor of our own: its own runtime folder and socket, nothing shared with a desktop
# that may be running.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=thumbrix-test --idle-time=0 --width=1024 --height=768 \
  --shell=desktop-shell.so > "$work/weston.log" 2>&1 &
compositor=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/thumbrix-test" ] && break; kill -0 $compositor 2>/dev/null || break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/thumbrix-test" ] || { echo "skipped: weston did not start:"; tail -5 "$work/weston.log"; exit 77; }

mkdir "$work/app" "$work/pictures"
cp "$session" "$work/app/thumbrix" # its settings file goes beside it
convert -size 96x96 gradient:red-blue "$work/pictures/photo.jpg"
convert -size 96x96 xc:green "BMP3:$work/pictures/plain.bmp"
printf 'not a picture' > "$work/pictures/note.jpg"

# Under the sanitizers no leak check here: the toolkit's Wayland plugin leaves its protocol
# objects to the end of the process, some in modules unloaded by then that the check cannot name;
# every other test checks the program's own code for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# The headless compositor has no seat (no keyboard, no pointer), which no desktop lacks; the
# toolkit's Wayland input method then fails on the first text box that draws its cursor, so the
# compose input method stands in for it.
(cd "$work/app" && exec env -u DISPLAY -u QT_SCALE_FACTOR LANG=C.UTF-8 QT_QPA_PLATFORM=wayland \
  QT_IM_MODULE=compose WAYLAND_DISPLAY=thumbrix-test timeout 90 ./thumbrix "$work/pictures/photo.jpg" "$work/pictures/plain.bmp" "$work/pictures/note.jpg") \
  > "$work/out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/out")"
for name in tx_photo.bmp tx_plain.bmp; do
  file -b "$work/pictures/$name" 2>/dev/null | grep -q "PC bitmap.* 64 x 64 x 24" ||
    fail "$name is not a 64 x 64 BMP: $(file -b "$work/pictures/$name" 2>&1)"
done
grep -q '^Width=64' "$work/app/Thumbrix.ini" 2>/dev/null || fail "no settings beside the program: $(ls "$work/app")"
exit 0
