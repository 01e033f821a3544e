#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 from the project's own library
# targets and runs each of them, side by side, for the given time; then prints
# executions, coverage and crashes per target. CI runs it briefly: fuzz/run.sh 20s
#   fuzz/run.sh <minutes>|<seconds>s [target...]
# Each target starts from its committed corpus in fuzz/corpus/<target> and
# grows a working corpus in build-fuzz/work/<target>; inputs that crash, leak,
# hang or run out of memory land in build-fuzz/artifacts/<target>. Copy those
# into fuzz/corpus/<target> so that the replay in the test suite keeps them.
set -euo pipefail
cd "$(dirname "$0")/.."
# Leaks inside system libraries (fontconfig under the Qt targets) are not ours.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}

if [ $# -lt 1 ] || ! [[ $1 =~ ^([0-9]+)(s?)$ ]] || [ "${BASH_REMATCH[1]}" -lt 1 ]; then
    echo "usage: fuzz/run.sh <minutes>|<seconds>s [target...]" >&2
    exit 2
fi
if [ -n "${BASH_REMATCH[2]}" ]; then seconds=${BASH_REMATCH[1]}; else seconds=$((BASH_REMATCH[1] * 60)); fi
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    # Every target: one fuzz/fuzz_<name>.cpp each.
    for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

build="build-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKUMOROKU_FUZZ=ON -DKUMOROKU_GUI=ON -DKUMOROKU_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

pids=()
for target in "${targets[@]}"; do
    work=$build/work/$target
    artifacts=$build/artifacts/$target
    mkdir -p "$work" "$artifacts"
    extra=()
    # Files well past the reader's 64 KiB blocks.
    [ "$target" != fuzz_records ] || extra=(-max_len=300000)
    "$build/bin/$target" "$work" "fuzz/corpus/$target" \
        -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "${extra[@]}" >"$build/$target.log" 2>&1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done

printf '%-14s %12s %8s %8s %8s\n' target executions cov ft crashes
for target in "${targets[@]}"; do
    log=$build/$target.log
    executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)
    ft=$(grep -o 'ft: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)
    crashes=$(find "$build/artifacts/$target" -type f | wc -l)
    printf '%-14s %12s %8s %8s %8s\n' "$target" "${executions:-?}" "${cov:-?}" "${ft:-?}" "$crashes"
done
exit $status
