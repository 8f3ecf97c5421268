#!/usr/bin/env bash
# Takes the screenshots in docs/ of the real windows: under Xvfb, with a window manager so that
# frames and captions show, each window cut out with its frame and a small margin, at scale 1
# and 2; and on a headless Wayland compositor (weston) at scale 1 and 2, the window with the
# frame the toolkit draws there, cut out of the compositor's background. The main window shows
# a photograph from Debian's mate-backgrounds, and once more an icon made from a transparent
# drawing; the report and the options dialog are taken under a Japanese locale.
# SCREENSHOT_DISPLAY names the X display to use (:97 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
dpkg-query -W -f='${Status}' mate-backgrounds 2>/dev/null | grep -q "ok installed" \
  || { "${sudo_cmd[@]}" apt-get update -qq; DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends mate-backgrounds; }
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target thumbrix-showcase >/dev/null
mkdir -p docs
work=$(mktemp -d)
pictures=/tmp/thumbrix-screenshots/写真 # a folder name that reads well in the report
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work" /tmp/thumbrix-screenshots' EXIT
mkdir -p "$pictures"
cp /usr/share/backgrounds/mate/nature/Garden.jpg "$pictures/Garden.jpg"
printf 'not a picture' > "$pictures/メモ.jpg"
head -c 4000 /usr/share/backgrounds/mate/nature/Dune.jpg > "$pictures/Dune.jpg"
# A badge on a transparent ground, with a soft shadow: the icon's margin and the shadow show
# over the view's checkerboard.
cat > "$pictures/badge.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <radialGradient id="g" cx="40%" cy="35%" r="70%">
      <stop offset="0" stop-color="#ffd45a"/><stop offset="1" stop-color="#e0572a"/>
    </radialGradient>
  </defs>
  <circle cx="128" cy="134" r="112" fill="#000" fill-opacity="0.25"/>
  <circle cx="128" cy="124" r="108" fill="url(#g)"/>
  <path d="M128 52 L149 104 L205 108 L162 143 L176 198 L128 168 L80 198 L94 143 L51 108 L107 104 Z"
        fill="#fff" fill-opacity="0.9"/>
</svg>
SVG
# The showcase reads Thumbrix.ini from the temporary folder and writes its outputs there.
mkdir "$work/icon"
printf '[SaveFileSetting]\nFormat=ico\nIconSizes=16,32,48\n[SupplementSetting]\nCommit=1\nRate=40\n' > "$work/icon/Thumbrix.ini"

display=${SCREENSHOT_DISPLAY:-:97}
Xvfb "$display" -screen 0 2048x1536x24 >/dev/null 2>&1 &
sleep 1
unset LC_ALL LC_MESSAGES LANGUAGE
export DISPLAY=$display QT_QPA_PLATFORM=xcb LANG=C.UTF-8
openbox >/dev/null 2>&1 &
sleep 1

# The windows named $1 with their frames (openbox says how wide they are) and a margin of 8
# pixels around them all.
cut() { # window name, output
  local id left right top bottom x y w h x0=100000 y0=100000 x1=0 y1=0
  for id in $(xwininfo -root -tree | awk -v name="\"$1\":" '$2 == name {print $1}'); do
    read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    [ -n "$left" ] || continue # not a top-level window of its own
    read -r x y w h < <(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
      /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
    x0=$((x - left < x0 ? x - left : x0)); y0=$((y - top < y0 ? y - top : y0))
    x1=$((x + w + right > x1 ? x + w + right : x1)); y1=$((y + h + bottom > y1 ? y + h + bottom : y1))
  done
  import -window root -crop "$((x1 - x0 + 16))x$((y1 - y0 + 16))+$((x0 - 8))+$((y0 - 8))" +repage "$2"
}

shoot() { # window name, output, showcase arguments...
  local name=$1 out=$2; shift 2
  build/tests/gui/thumbrix-showcase "$@" > "$work/out" 2>/dev/null &
  local pid=$!
  for _ in $(seq 50); do grep -q ready "$work/out" 2>/dev/null && break; sleep 0.2; done
  sleep 0.8
  cut "$name" "docs/$out.png"
  kill $pid
  wait $pid 2>/dev/null || true
}
shoot Thumbrix main-window --drop "$pictures/Garden.jpg"
TMPDIR=$work/icon shoot Thumbrix main-window-icon --size 128x128 --drop "$pictures/badge.svg"
LANG=ja_JP.UTF-8 shoot Thumbrix report-ja --drop "$pictures/Garden.jpg" "$pictures/メモ.jpg" "$pictures/Dune.jpg"
LANG=ja_JP.UTF-8 shoot Options options-dialog --options
QT_SCALE_FACTOR=2 shoot Thumbrix main-window-2x --drop "$pictures/Garden.jpg"

# On Wayland a program cannot place its windows, nor learn where they are: one window at a time,
# on a plain background that is cut away. The headless output's scale is the screen's.
background=5a7fa8
printf '[core]\nidle-time=0\n[shell]\nbackground-color=0xff%s\npanel-position=none\nlocking=false\nanimation=none\nstartup-animation=none\n' \
  "$background" > "$work/weston.ini"
shoot_wayland() { # scale, output, showcase arguments...
  local scale=$1 out=$2; shift 2
  local runtime="$work/runtime-$out"
  mkdir -m 700 "$runtime"
  XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --use-pixman --debug --socket=shots \
    --config="$work/weston.ini" --width=$((1024 * scale)) --height=$((768 * scale)) --scale="$scale" >/dev/null 2>&1 &
  local compositor=$!
  for _ in $(seq 50); do [ -S "$runtime/shots" ] && break; sleep 0.1; done
  # The compositor has no seat; the toolkit's Wayland input method needs one (see tests/scripts).
  XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=shots QT_QPA_PLATFORM=wayland QT_IM_MODULE=compose \
    build/tests/gui/thumbrix-showcase "$@" > "$work/out" 2>/dev/null &
  local pid=$!
  for _ in $(seq 50); do grep -q ready "$work/out" 2>/dev/null && break; sleep 0.2; done
  sleep 0.8
  (cd "$runtime" && XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=shots weston-screenshooter)
  convert "$runtime"/wayland-screenshot-*.png -trim +repage -bordercolor "#$background" -border $((8 * scale)) "docs/$out.png"
  kill $pid $compositor
  wait $pid $compositor 2>/dev/null || true
}
shoot_wayland 1 main-window-wayland --drop "$pictures/Garden.jpg"
shoot_wayland 2 main-window-wayland-2x --drop "$pictures/Garden.jpg"
echo "docs/main-window.png docs/main-window-icon.png docs/report-ja.png docs/options-dialog.png docs/main-window-2x.png"
echo "docs/main-window-wayland.png docs/main-window-wayland-2x.png"
