#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/*_fuzz.cpp) with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, and runs
# them side by side, one process per target and at most one per core, each
# for SECONDS (default 60). Each target starts from its corpus under
# fuzz/corpus/NAME/ (kept between runs, not in git), the seed files its
# source names on its "// Seeds:" line, and its dictionary fuzz/NAME.dict.
#
# Stops with exit code 1 at the first crash, hang, leak or sanitizer report,
# printing the report and the path of the input that caused it (under
# fuzz/artifacts/NAME/). Prints each target's executions and speed at the end.
# The paths given to the targets are absolute: a target may change its
# current directory while it reads an input.
#
#   scripts/fuzz.sh [SECONDS]
#   KRO_FUZZ_JOBS=4 scripts/fuzz.sh 600     # at most 4 targets at a time
#   KRO_FUZZ_TARGETS="dom_fuzz" scripts/fuzz.sh 300
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
jobs=${KRO_FUZZ_JOBS:-$(nproc)}
build=$root/build-fuzz
logs=$build/fuzz-logs

cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRO_FUZZ=ON -DKRO_BUILD_TESTS=OFF -DKRO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

targets=${KRO_FUZZ_TARGETS:-$(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')}
rm -rf "$logs"
mkdir -p "$logs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# Starts target $1 in the background; its pid goes to pids, its name to names.
declare -A names=()
start() {
  local name=$1 seeds=$build/fuzz-seeds/$1 globs
  rm -rf "$seeds"
  mkdir -p "$seeds" "fuzz/corpus/$name" "fuzz/artifacts/$name"
  globs=$(sed -n 's|^// Seeds: *||p' "fuzz/$name.cpp" | head -n 1)
  for pattern in $globs; do
    for f in $pattern; do
      [ -f "$f" ] && cp "$f" "$seeds/${f//\//_}"
    done
  done
  "$build/fuzz/$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -dict="$root/fuzz/$name.dict" -artifact_prefix="$root/fuzz/artifacts/$name/" \
    "$root/fuzz/corpus/$name" "$seeds" >"$logs/$name.log" 2>&1 &
  names[$!]=$name
}

# Ends every target still running (only the processes started here).
stop_all() {
  local pid
  for pid in "${!names[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_all INT TERM

failed=""
for name in $targets; do
  while [ "${#names[@]}" -ge "$jobs" ]; do
    set +e; wait -n -p done_pid; rc=$?; set -e
    done_name=${names[$done_pid]}; unset "names[$done_pid]"
    if [ "$rc" -ne 0 ]; then failed=$done_name; break 2; fi
  done
  start "$name"
done
while [ -z "$failed" ] && [ "${#names[@]}" -gt 0 ]; do
  set +e; wait -n -p done_pid; rc=$?; set -e
  done_name=${names[$done_pid]}; unset "names[$done_pid]"
  if [ "$rc" -ne 0 ]; then failed=$done_name; fi
done

if [ -n "$failed" ]; then
  stop_all
  echo "fuzz: $failed failed; its report:" >&2
  grep -v '^#[0-9]\+[[:space:]]\+\(NEW\|REDUCE\|pulse\|RELOAD\)' "$logs/$failed.log" | tail -n 80 >&2
  artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$logs/$failed.log" | tail -n 1)
  echo "fuzz: reproducer: ${artifact:-none written} (run: $build/fuzz/$failed ${artifact:-})" >&2
  exit 1
fi

printf '%-16s %14s %10s %8s\n' target executions exec/s corpus
for name in $targets; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$logs/$name.log")
  corpus=$(ls "fuzz/corpus/$name" | wc -l)
  printf '%-16s %14s %10s %8s\n' "$name" "${runs:-?}" "${speed:-?}" "$corpus"
done
