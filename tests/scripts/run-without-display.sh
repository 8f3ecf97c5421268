#!/usr/bin/env bash
# scripts/run.sh on a machine without a display says so, and how to start under xvfb-run, before
# it installs or builds anything.
#   run-without-display.sh SOURCE_DIR
set -uo pipefail
source=$1
displays=("") # none set
# One set that nothing serves, where run.sh can ask (xdpyinfo, of x11-utils, comes with the set-up).
command -v xdpyinfo >/dev/null && displays+=(":6543")
for display in "${displays[@]}"; do
  err=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" bash "$source/scripts/run.sh" 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 1 ] || { echo "DISPLAY='$display': exit status $status, not 1: $err"; exit 1; }
  grep -q "display" <<<"$err" && grep -q "xvfb-run -a bash scripts/run.sh" <<<"$err" ||
    { echo "DISPLAY='$display': the message does not say what to do: $err"; exit 1; }
  ! grep -q "Installing\|cmake\|Reinstalling" <<<"$err" || { echo "DISPLAY='$display': went on: $err"; exit 1; }
done
