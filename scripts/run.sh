#!/usr/bin/env bash
# Sets up, builds and starts Thumbrix.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target thumbrix
exec build/src/ui/thumbrix
