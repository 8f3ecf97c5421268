#!/usr/bin/env bash
# Sets up, builds and runs every test headless: once as released, once more with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUMBRIX_SANITIZE=ON -DTHUMBRIX_BUILD_BENCH=OFF
# The leak check's tracking of dynamic TLS (GCC 12's sanitizers on Debian 12's glibc) misreads
# the blocks of dlopen'ed plugins, such as Qt's JPEG reader, and crashes at exit for some heap
# layouts; the check runs without that tracking.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
