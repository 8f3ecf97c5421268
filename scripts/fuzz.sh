#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer and runs
# each for a bounded time:  bash scripts/fuzz.sh [SECONDS_PER_TARGET] [WORKERS]
# New inputs go to build-fuzz/corpus/; crashes to build-fuzz/findings/, emptied before each run.
# Says how long each target ran; exits 1 when a target found something or stopped early.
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
status=0
for target in IniFuzz ConvertFuzz; do
  seeds=$PWD/fuzz/seeds/ini; [ "$target" = ConvertFuzz ] && seeds=$PWD/fuzz/seeds/picture
  # Findings and logs are this run's only: an old crash must not pass for a new one, nor hide one.
  rm -rf "build-fuzz/findings/$target" "build-fuzz/logs/$target" build-fuzz/fuzz-*.log
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target" "build-fuzz/logs/$target"
  started=$SECONDS
  # libFuzzer writes each worker's log, fuzz-N.log, into the folder it runs in.
  code=0
  (cd build-fuzz && "fuzz/$target" "corpus/$target" "$seeds" -max_total_time="$seconds" -workers="$workers" \
    -jobs="$workers" -print_final_stats=1 -timeout=30 -rss_limit_mb=6000 -malloc_limit_mb=4500 -max_len=65536 \
    -artifact_prefix="findings/$target/" > "$target.log" 2>&1) || code=$?
  ran=$((SECONDS - started))
  runs=$(grep -h -o 'stat::number_of_executed_units: [0-9]*' build-fuzz/fuzz-*.log 2>/dev/null | awk '{s+=$2} END {print s+0}')
  findings=$(find "build-fuzz/findings/$target" -type f | wc -l)
  mv build-fuzz/fuzz-*.log "build-fuzz/logs/$target/" 2>/dev/null || true
  verdict=ok
  if [ "$findings" -gt 0 ]; then
    verdict="FOUND SOMETHING: see build-fuzz/findings/$target/"
  elif [ "$code" -ne 0 ]; then
    verdict="STOPPED with status $code: see build-fuzz/$target.log and build-fuzz/logs/$target/"
  elif [ "$ran" -lt $((seconds * 9 / 10)) ]; then
    verdict="STOPPED EARLY: see build-fuzz/$target.log and build-fuzz/logs/$target/"
  fi
  echo "$target: ran ${ran} s of ${seconds} s, $runs runs, $findings findings: $verdict"
  [ "$verdict" = ok ] || status=1
done
exit $status
