#!/usr/bin/env bash
# The program as a screen reader meets it, through AT-SPI on a session bus of its own under Xvfb,
# in English and in Japanese (screen-reader.py says what is checked). Skipped (77) without Xvfb,
# dbus-run-session, the AT-SPI bus or python3-pyatspi.
#   screen-reader.sh THUMBRIX
set -uo pipefail
here=$(dirname "$(realpath "$0")")
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb dbus-run-session "$launcher"; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is missing (scripts/setup.sh installs it)"; exit 77; }

# A session bus of our own, which the AT-SPI bus registers on; the daemon's note that it may
# not raise its file limit is no failure.
if [ "$1" != --inside ]; then
  exec dbus-run-session -- bash "$0" --inside "$(realpath "$1")" 2> >(grep -v "fd limit" >&2)
fi
thumbrix=$2
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The number is written as the server starts; on a loaded machine a client may still be turned
# away a moment later, so the test waits until one is taken.
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY takes no client"
unset LC_ALL LC_MESSAGES LANGUAGE
"$launcher" --launch-immediately >/dev/null 2>&1 &
pids+=($!)
mkdir "$work/app"
cp "$thumbrix" "$work/app/thumbrix" # its settings file goes beside it
for language in en ja; do
  [ $language = ja ] && locale=ja_JP.UTF-8 || locale=C.UTF-8
  # Once in a while a loaded machine turns the program's first connection away although the
  # server took one a moment before: it is started again then, a few times at most.
  for attempt in 1 2 3; do
    (cd "$work/app" && LANG=$locale exec ./thumbrix) > "$work/out" 2>&1 &
    app=$!
    sleep 1
    kill -0 $app 2>/dev/null || ! grep -q "could not connect to display" "$work/out" || {
      wait $app 2>/dev/null
      echo "$language, attempt $attempt: turned away by $DISPLAY; the server: $(tail -3 "$work/xvfb.log")" >&2
      continue
    }
    break
  done
  /usr/bin/python3 "$here/screen-reader.py" $language || fail "$language: $(cat "$work/out"); the server: $(tail -5 "$work/xvfb.log")"
  kill $app
  wait $app 2>/dev/null
done
exit 0
