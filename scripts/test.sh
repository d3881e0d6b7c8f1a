#!/usr/bin/env bash
# Installs what is needed, builds (the benchmarks are compiled, not run), and
# runs all tests: once in the normal build and once with AddressSanitizer and
# UndefinedBehaviorSanitizer; then runs every fuzz target for 30 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# A locale with a decimal comma for the test of numbers read in the user's
# locale; without it that test reports itself skipped.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null ||
    echo "note: localedef could not make de_DE.UTF-8; the decimal-comma test will be skipped"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRO_BUILD_BENCH=ON
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKRO_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600

bash scripts/fuzz.sh 30
