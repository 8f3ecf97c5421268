#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer and runs
# each for a bounded time:  bash scripts/fuzz.sh [SECONDS_PER_TARGET] [WORKERS]
# New inputs go to build-fuzz/corpus/; crashes to build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
workers=${2:-4}
bash scripts/setup.sh
command -v clang++ >/dev/null || { sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo); "${sudo_cmd[@]}" apt-get install -y -qq clang libclang-rt-dev; }
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTHUMBRIX_SANITIZE=ON -DTHUMBRIX_FUZZ=ON -DTHUMBRIX_BUILD_TESTS=OFF -DTHUMBRIX_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target IniFuzz ConvertFuzz
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 QT_QPA_PLATFORM=offscreen
for target in IniFuzz ConvertFuzz; do
  seeds=$PWD/fuzz/seeds/ini; [ "$target" = ConvertFuzz ] && seeds=$PWD/fuzz/seeds/picture
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target" "build-fuzz/logs/$target"
  # libFuzzer writes each worker's log, fuzz-N.log, into the folder it runs in.
  (cd build-fuzz && "fuzz/$target" "corpus/$target" "$seeds" -max_total_time="$seconds" -workers="$workers" \
    -jobs="$workers" -print_final_stats=1 -timeout=30 -rss_limit_mb=6000 -malloc_limit_mb=4500 -max_len=65536 \
    -artifact_prefix="findings/$target/" > "$target.log" 2>&1 || true)
  echo "$target: $(grep -h -o 'stat::number_of_executed_units: [0-9]*' build-fuzz/fuzz-*.log 2>/dev/null | awk '{s+=$2} END {print s+0}') runs, $(ls "build-fuzz/findings/$target" | wc -l) findings"
  mv build-fuzz/fuzz-*.log "build-fuzz/logs/$target/" 2>/dev/null || true
done
