#!/usr/bin/env bash
# Takes the screenshots in docs/ of the real windows under Xvfb, with a window manager so that
# frames and captions show. SCREENSHOT_DISPLAY names the X display to use (:97 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target thumbrix-showcase >/dev/null
mkdir -p docs
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

convert -size 640x480 plasma:fractal -seed 7 "$work/Beach.jpg"
convert -size 300x300 gradient:orange-purple "$work/写真.jpg"

display=${SCREENSHOT_DISPLAY:-:97}
Xvfb "$display" -screen 0 560x440x24 >/dev/null 2>&1 &
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb
openbox >/dev/null 2>&1 &
sleep 1

shoot() { # name, showcase arguments...
  local name=$1; shift
  build/tests/gui/thumbrix-showcase "$@" > "$work/out" 2>/dev/null &
  local pid=$!
  for _ in $(seq 50); do grep -q ready "$work/out" 2>/dev/null && break; sleep 0.2; done
  sleep 0.5
  import -window root "docs/$name.png"
  kill $pid
}
shoot main-window --drop "$work/写真.jpg" "$work/Beach.jpg"
shoot options-dialog --options
echo "docs/main-window.png docs/options-dialog.png"
