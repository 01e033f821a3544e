#!/usr/bin/env bash
# How far the search is from the floor: bytes a second of the plain data
# file through cat from the page cache, our code page 932 decoder alone
# (in memory), iconv, the search on one thread and the search on all cores,
# each as a rate of wall time and of CPU time (user + system: the rate of
# one busy core).
#
#   bash bench/limit.sh BUILD DATA ROUNDS N...
#     BUILD   a Release build with -DKUMOROKU_BENCH=ON (kumoroku-search,
#             kumoroku_bench, kumoroku-datagen in BUILD/bin)
#     DATA    a folder for plain-N.dat and szdd-N.dat; what is missing is
#             made there by kumoroku-datagen, as bench/run.sh makes it
#     N...    the record counts, e.g. 1000000 10000000
# Every round runs each command once in turn (after one warm-up each, which
# also brings the file into the page cache); medians of the rounds are
# printed with the load average before and after. The decoder runs in
# kumoroku_bench, whose per-byte rate does not depend on the file's size: it
# is measured on the largest file up to 1,000,000 records.
set -euo pipefail

[ $# -ge 4 ] || { echo "usage: bash bench/limit.sh BUILD DATA ROUNDS N..." >&2; exit 2; }
BUILD="$1"
DATA="$2"
ROUNDS="$3"
shift 3
SEARCH="$BUILD/bin/kumoroku-search"
for tool in "$SEARCH" "$BUILD/bin/kumoroku_bench" "$BUILD/bin/kumoroku-datagen" iconv; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
mkdir -p "$DATA"
for n in "$@"; do
    [ -f "$DATA/plain-$n.dat" ] || "$BUILD/bin/kumoroku-datagen" --records "$n" --plain --out "$DATA/plain-$n.dat"
    [ -f "$DATA/szdd-$n.dat" ] || "$BUILD/bin/kumoroku-datagen" --records "$n" --out "$DATA/szdd-$n.dat"
done
OUT="$(mktemp -d "${TMPDIR:-/tmp}/kumoroku-limit.XXXXXX")"
trap 'rm -rf "$OUT"' EXIT
# The one-thread search makes its working copy here.
export TMPDIR="$OUT/"

NAMES=(cat iconv search1 search)

# time_once NAME FILE: "wall cpu" seconds of one run, output discarded; the
# CPU time is the child's user and system time as the shell counts it (to
# the millisecond, where /usr/bin/time gives hundredths).
time_once() {
    local cmd s e
    case "$1" in
    cat) cmd=(cat "$2") ;;
    iconv) cmd=(iconv -f CP932 -t UTF-8 "$2") ;;
    search1) cmd=("$SEARCH" --data "$2" --format tsv --threads 1) ;;
    search) cmd=("$SEARCH" --data "$2" --format tsv) ;;
    esac
    s=$EPOCHREALTIME
    bash -c '"$@" >/dev/null 2>"$0" || exit 1; times' "$OUT/err" "${cmd[@]}" >"$OUT/times" \
        || { echo "failed: $1 on $2" >&2; cat "$OUT/err" >&2; exit 1; }
    e=$EPOCHREALTIME
    # The second line of times: the children's user and system time, as 0m1.234s.
    awk -v s="$s" -v e="$e" 'NR == 2 {
        cpu = 0
        for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); cpu += p[1] * 60 + p[2] }
        printf "%.3f %.3f\n", e - s, cpu }' "$OUT/times"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
mbps() { awk -v b="$1" -v t="$2" 'BEGIN { if (t + 0 == 0) print "n/a"; else printf "%.0f", b / t / 1e6 }'; }

echo "Machine: $(nproc) processors, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "MB/s of the plain file (code page 932 in); per CPU second is the rate of one busy core"

# The decoder alone, in memory, on the largest file it is registered for.
decode_n=""
for n in 1750 100000 1000000; do
    [ -f "$DATA/plain-$n.dat" ] && [ -f "$DATA/szdd-$n.dat" ] && decode_n=$n
done
if [ -n "$decode_n" ]; then
    before=$(load)
    KUMOROKU_BENCH_DATA="$DATA" "$BUILD/bin/kumoroku_bench" \
        --benchmark_filter="^decode/(ours|iconv)/$decode_n\$" --benchmark_repetitions="$ROUNDS" \
        --benchmark_min_time=0.3 --benchmark_report_aggregates_only=true --benchmark_format=csv \
        >"$OUT/decode.csv" 2>/dev/null
    rate() {
        # One repetition gives no median line, only the run's own.
        awk -F, -v name="\"decode/$1/$decode_n\"" '
            NR == 1 { for (i = 1; i <= NF; i++) at[$i] = i; next }
            $1 == name || $1 == substr(name, 1, length(name) - 1) "_median\"" {
                rate = $(at["bytes_per_second"]) }
            END { printf "%.0f", rate / 1e6 }' "$OUT/decode.csv"
    }
    printf '\nin memory, %s records, medians of %s (load %s, then %s)\n' "$decode_n" "$ROUNDS" "$before" "$(load)"
    printf '  %-32s %8s MB/s per CPU second\n' "our decoder (to UTF-16)" "$(rate ours)"
    printf '  %-32s %8s MB/s per CPU second\n' "iconv(3) (to UTF-16)" "$(rate iconv)"
fi

for n in "$@"; do
    file="$DATA/plain-$n.dat"
    size=$(stat -L -c %s "$file")
    for name in "${NAMES[@]}"; do time_once "$name" "$file" >/dev/null; done
    before=$(load)
    for ((i = 0; i < ROUNDS; i++)); do
        for name in "${NAMES[@]}"; do time_once "$name" "$file" >>"$OUT/t.$n.$name"; done
    done
    printf '\n%s records (%s bytes), medians of %s rounds (load %s, then %s)\n' \
        "$n" "$size" "$ROUNDS" "$before" "$(load)"
    printf '  %-10s %10s %10s %12s %14s\n' command wall-s cpu-s "MB/s wall" "MB/s per CPU s"
    for name in "${NAMES[@]}"; do
        wall=$(cut -d' ' -f1 "$OUT/t.$n.$name" | median)
        cpu=$(cut -d' ' -f2 "$OUT/t.$n.$name" | median)
        printf '  %-10s %10s %10s %12s %14s\n' "$name" "$wall" "$cpu" "$(mbps "$size" "$wall")" "$(mbps "$size" "$cpu")"
    done
done
