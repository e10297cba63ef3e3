#!/usr/bin/env bash
# Builds the library, its tools, tests and benchmarks, runs the whole test suite, then builds again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the suite once more. Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)
# The tests run in parallel; libtesseract runs one OpenMP thread in each of them instead of a team per core.
export OMP_THREAD_LIMIT=1
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

cmake -S . -B build/release "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build/sanitize "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DQUINDLE_SANITIZE=ON \
    -DQUINDLE_BUILD_BENCH=OFF
cmake --build build/sanitize -j"$jobs"
ctest --test-dir build/sanitize --output-on-failure -j"$jobs"
