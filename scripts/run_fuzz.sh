#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang (libFuzzer, AddressSanitizer, UBSan) and runs each on
# a copy of its seeds for QUINDLE_FUZZ_SECONDS seconds (default 60), several targets at a time. A crash,
# leak, timeout (10 s for one input) or use of more than 2 GiB fails the run; the target's report and the
# input that caused it (base64, and where it was saved) are printed. Without clang++ nothing is run.
#
#   QUINDLE_FUZZ_SECONDS  seconds per target (default 60)
#   QUINDLE_FUZZ_JOBS     targets run at once (default: the cores, at most one per 2.5 GiB of free memory)
#   QUINDLE_FUZZ_TARGETS  names to run (default: every tests/fuzz/<Name>Fuzz.cpp)
#   QUINDLE_FUZZ_CXX      the clang++ to use (default: clang++ on the path)
set -euo pipefail
cd "$(dirname "$0")/.."

cxx="${QUINDLE_FUZZ_CXX:-$(command -v clang++ || true)}"
if [ -z "$cxx" ]; then
    echo "run_fuzz: clang++ not found; the fuzz targets are not built"
    exit 0
fi
seconds="${QUINDLE_FUZZ_SECONDS:-60}"
build=build/fuzz
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
    -DQUINDLE_FUZZ=ON
cmake --build "$build" -j"$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)"

names=()
if [ -n "${QUINDLE_FUZZ_TARGETS:-}" ]; then
    read -r -a names <<<"$QUINDLE_FUZZ_TARGETS"
else
    for source in tests/fuzz/*Fuzz.cpp; do
        name=$(basename "$source" .cpp)
        names+=("${name%Fuzz}")
    done
fi

jobs="${QUINDLE_FUZZ_JOBS:-}"
if [ -z "$jobs" ]; then
    free_mb=$(awk '/MemAvailable/ { print int($2 / 1024) }' /proc/meminfo)
    jobs=$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)
    by_memory=$((free_mb / 2560))
    [ "$by_memory" -lt "$jobs" ] && jobs=$by_memory
    [ "$jobs" -lt 1 ] && jobs=1
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
runs="$build/runs"
rm -rf "$runs"

# One target: a fresh corpus folder (libFuzzer adds what it finds to the first folder, so the seeds in
# the repository stay as they are), its dictionary when there is one, its status in a file.
run_target() {
    local name=$1 work="$runs/$1"
    mkdir -p "$work/corpus" "$work/artifacts"
    local args=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1
                -artifact_prefix="$work/artifacts/")
    [ -f "tests/fuzz/$name.dict" ] && args+=(-dict="tests/fuzz/$name.dict")
    local status=0
    "$build/tests/fuzz/${name}Fuzz" "${args[@]}" "$work/corpus" "tests/fuzz/seeds/$name" >"$work/log" 2>&1 ||
        status=$?
    echo "$status" >"$work/status"
}

echo "run_fuzz: ${#names[@]} targets, ${seconds} s each, $jobs at a time"
running=0
for name in "${names[@]}"; do
    if [ ! -x "$build/tests/fuzz/${name}Fuzz" ] || [ ! -d "tests/fuzz/seeds/$name" ]; then
        echo "run_fuzz: $name has no target binary or no seeds folder"
        exit 1
    fi
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    run_target "$name" &
    running=$((running + 1))
done
wait

failed=0
for name in "${names[@]}"; do
    work="$runs/$name"
    status=$(cat "$work/status" 2>/dev/null || echo 1)
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -1)
    if [ "$status" -eq 0 ]; then
        echo "run_fuzz: $name passed: ${executions:-?} executions (${rate:-?} per second)"
        continue
    fi
    failed=1
    echo "run_fuzz: $name FAILED (exit status $status) after ${executions:-?} executions; its report:"
    tail -n 80 "$work/log"
    for artifact in "$work/artifacts"/*; do
        [ -f "$artifact" ] || continue
        echo "run_fuzz: reproducer $artifact ($(wc -c <"$artifact") bytes), base64:"
        base64 "$artifact"
        echo "run_fuzz: replay with: $build/tests/fuzz/${name}Fuzz $artifact"
    done
done
exit "$failed"
