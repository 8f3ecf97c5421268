#!/usr/bin/env bash
# Sets up, builds and starts Thumbrix.
set -euo pipefail
cd "$(dirname "$0")/.."

# Without a display Qt aborts with a hint at reinstalling, which misleads: say what is missing,
# before anything is installed or built.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if [ -z "${DISPLAY:-}" ]; then
    missing="no display was found (neither DISPLAY nor WAYLAND_DISPLAY is set)"
  elif command -v xdpyinfo >/dev/null && ! xdpyinfo >/dev/null 2>&1; then
    missing="the display $DISPLAY cannot be reached"
  fi
  if [ -n "${missing:-}" ]; then
    cat >&2 <<MESSAGE
run.sh: $missing.
Thumbrix is a desktop program and needs one. On a machine without a desktop, start it on a
virtual display (xvfb-run comes with the set-up: bash scripts/setup.sh):
    xvfb-run -a bash scripts/run.sh
MESSAGE
    exit 1
  fi
fi

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target thumbrix
exec build/src/ui/thumbrix
