#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build-fuzz/ and runs each one,
# all three at once, for the given number of seconds (60 by default), starting from the seeds
# beside them. Fails on any crash, time-out (10 s for one input) or excess memory (2 GB).
#   tests/fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
seconds=${1:-60}
if ! command -v clang++ >/dev/null; then
  echo "Fuzz targets skipped: clang++ is not installed."
  exit 0
fi
build="$root/build-fuzz"
echo "Building the fuzz targets with clang in $build/..."
CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
echo "Fuzzing fuzz_csv, fuzz_xlsx and fuzz_json side by side for $seconds s..."

# What a run finds goes into build-fuzz/, never into the seed folders.
declare -A pids max_len=([csv]=4096 [json]=4096 [xlsx]=16384)
for target in csv xlsx json; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/findings"
  ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$target]}" \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target-" "$corpus" "$root/tests/fuzz/${target}_seeds" \
    >"$build/$target.log" 2>&1 &
  pids[$target]=$!
done
status=0
for target in csv xlsx json; do
  if wait "${pids[$target]}"; then
    echo "fuzz_$target: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$build/$target.log" || echo 'done')"
  else
    echo "fuzz_$target FAILED (log: $build/$target.log):" >&2
    tail -40 "$build/$target.log" >&2
    status=1
  fi
done
exit "$status"
