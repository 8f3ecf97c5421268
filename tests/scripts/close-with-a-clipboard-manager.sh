#!/usr/bin/env bash
# The window closed by its close box while the program holds text the user copied from the
# report, under Xvfb with a window manager and a clipboard manager: with a manager that never
# answers, the process still ends at once (the toolkit by itself waits five seconds for it);
# with one that answers, the copied text reaches it and can still be pasted once the program
# has gone. Skipped (77) without Xvfb or openbox.
#   close-with-a-clipboard-manager.sh THUMBRIX DESKTOP_PARTS
set -uo pipefail
thumbrix=$(realpath "$1")
parts=$(realpath "$2")
for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
# Waits up to 20 s for a command to succeed.
until_true() { for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done; return 1; }
# The same, up to 90 s: the program's start (its fonts, the first window) is what a loaded
# machine slows most, and it is not what is measured.
until_started() { for _ in $(seq 900); do "$@" && return 0; sleep 0.1; done; return 1; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
until_true test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb
unset LC_ALL LC_MESSAGES LANGUAGE
export LANG=C.UTF-8
openbox >/dev/null 2>&1 &
pids+=($!)
mkdir "$work/app"
cp "$thumbrix" "$work/app/thumbrix" # its settings file goes beside it
printf 'not a picture' > "$work/not-a-picture.jpg"

shown() { [ "$("$parts" windows Thumbrix)" = "$1" ]; }
copied() { "$parts" keys ctrl+a ctrl+c; "$parts" paste | grep -q "not-a-picture.jpg: "; }

for manager in silent keeps; do
  rm -f "$work/kept"
  "$parts" manager $manager "$work/kept" > "$work/manager" &
  pids+=($!)
  until_true grep -q ready "$work/manager" || fail "$manager manager: did not start"
  (cd "$work/app" && exec ./thumbrix "$work/not-a-picture.jpg") > "$work/out" 2>&1 &
  app=$!
  pids+=($app)
  until_started shown 2 || fail "$manager manager: the report did not show ($("$parts" windows Thumbrix) windows): $(cat "$work/out")"
  until_true copied || fail "$manager manager: the report's text was not copied"
  "$parts" keys Escape
  until_true shown 1 || fail "$manager manager: the report did not close"
  # The clock starts when the window has gone. A close box pressed in the moment the report
  # still blocks the window does nothing, so it is pressed again until the window goes.
  closed() {
    "$parts" close Thumbrix >/dev/null
    for _ in $(seq 20); do shown 0 && return 0; sleep 0.01; done
    return 1
  }
  until_true closed || fail "$manager manager: the window did not close"
  start=$(date +%s%N)
  for _ in $(seq 1000); do kill -0 $app 2>/dev/null || break; sleep 0.01; done
  lived=$((($(date +%s%N) - start) / 1000000))
  kill -0 $app 2>/dev/null && fail "$manager manager: still running 10 s after its window went"
  # Seconds, against well under one: a loaded machine adds to the second, never makes five.
  [ "$lived" -lt 2000 ] || fail "$manager manager: the process lived $lived ms after its window: $(cat "$work/out")"
  if [ $manager = keeps ]; then
    grep -q "not-a-picture.jpg: " "$work/kept" 2>/dev/null || fail "the copied text did not reach the manager"
    until_true test -n "$("$parts" paste)" || fail "nothing can be pasted after the program has gone"
    "$parts" paste | grep -q "not-a-picture.jpg: " || fail "what is pasted is not what was copied: $("$parts" paste)"
  fi
  kill "${pids[-2]}"
  wait "${pids[-2]}" 2>/dev/null
done
exit 0
