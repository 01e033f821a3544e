#!/usr/bin/env bash
# The filters and the sh -c scripts are single-quoted on purpose.
# shellcheck disable=SC2016
# Builds the benchmarks in Release, generates data files into a temporary
# folder (removed afterwards, never committed), runs every measurement once
# and prints a table with the ratios against the yardsticks.
#
#   bash bench/run.sh [--display] [--quick] [--runs N] [--keep]
#     --display the window on a display server (its own Xvfb and openbox, xcb)
#               against the command line, DuckDB, polars and iconv, at 100,000,
#               1,000,000 and 10,000,000 records; nothing else runs
#     --quick   skip the largest files
#     --runs N  runs of each whole-process timing, the median is shown (default 5)
#     --keep    keep the data folder and print its path
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KUMOROKU_BENCH_BUILD:-$ROOT/build-bench}"
RUNS=5
SIZES=(1750 100000 1000000)
KEEP=0
DISPLAY_MODE=0
QUICK=0
while [ $# -gt 0 ]; do
    case "$1" in
    --display) DISPLAY_MODE=1 ;;
    --quick) QUICK=1 ;;
    --runs) RUNS="$2"; shift ;;
    --keep) KEEP=1 ;;
    *) echo "usage: bash bench/run.sh [--display] [--quick] [--runs N] [--keep]" >&2; exit 2 ;;
    esac
    shift
done
if [ "$DISPLAY_MODE" -eq 1 ]; then
    SIZES=(100000 1000000 10000000)
    TOOLS=(iconv /usr/bin/time Xvfb openbox node npm)
else
    TOOLS=(msexpand mlr gawk iconv /usr/bin/time)
fi
[ "$QUICK" -eq 1 ] && unset 'SIZES[-1]'

for tool in "${TOOLS[@]}"; do
    command -v "$tool" >/dev/null || {
        echo "missing $tool: run scripts/deps.sh (Node.js and npm come with the machine)" >&2
        exit 1
    }
done

# --- build -------------------------------------------------------------------
echo "== building (Release) in $BUILD" >&2
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKUMOROKU_BENCH=ON \
    -DKUMOROKU_GUI=ON -DKUMOROKU_TESTS=OFF >/dev/null
# The build machine is shared: a few jobs, not one per processor.
JOBS="${KUMOROKU_BENCH_JOBS:-4}"
cmake --build "$BUILD" -j "$JOBS" --target kumoroku-search kumoroku_bench kumoroku-datagen >/dev/null
# The window's driver is optional here: its figures are left out when it does not build.
WINDOW="$BUILD/bin/kumoroku_window_bench"
cmake --build "$BUILD" -j "$JOBS" --target kumoroku_window_bench >/dev/null 2>&1 || WINDOW=""
ADDRESS="$BUILD/bin/kumoroku_address_bench"
cmake --build "$BUILD" -j "$JOBS" --target kumoroku_address_bench >/dev/null 2>&1 || ADDRESS=""

SEARCH="$BUILD/bin/kumoroku-search"
GEN="$BUILD/bin/kumoroku-datagen"

DATA="$(mktemp -d "${TMPDIR:-/tmp}/kumoroku-bench.XXXXXX")"
if [ "$KEEP" -eq 0 ]; then
    trap 'rm -rf "$DATA"' EXIT
fi
# The programs make their working copy here, away from any other run.
unset XDG_RUNTIME_DIR
export TMPDIR="$DATA/tmp/"
mkdir -p "$TMPDIR"

# --- data --------------------------------------------------------------------
echo "== generating data in $DATA" >&2
for n in "${SIZES[@]}"; do
    "$GEN" --records "$n" --plain --out "$DATA/plain-$n.dat"
    "$GEN" --records "$n" --out "$DATA/szdd-$n.dat"
    iconv -f CP932 -t UTF-8 "$DATA/plain-$n.dat" >"$DATA/utf8-$n.csv"
done
# Only the header record: the window's idle footprint with a search done.
head -n 1 "$DATA/plain-${SIZES[0]}.dat" >"$DATA/header-only.dat"

# --- helpers -----------------------------------------------------------------
# median_seconds CMD...: median wall time of RUNS runs after one warm-up,
# standard output and error discarded.
median_seconds() {
    local times=() i start end
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
    for ((i = 0; i < RUNS; i++)); do
        start=$EPOCHREALTIME
        "$@" >/dev/null 2>&1
        end=$EPOCHREALTIME
        times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# paired_ratio A... -- B...: A and B run in turn, RUNS times after one
# warm-up each; prints the median of the per-pair time ratios A/B. Pairing
# keeps a ratio meaningful while the shared machine's speed drifts.
paired_ratio() {
    local a=() b=() side=a arg i s m e ratios=()
    for arg in "$@"; do
        if [ "$side" = a ] && [ "$arg" = "--" ]; then side=b; continue; fi
        if [ "$side" = a ]; then a+=("$arg"); else b+=("$arg"); fi
    done
    "${a[@]}" >/dev/null 2>&1
    "${b[@]}" >/dev/null 2>&1
    for ((i = 0; i < RUNS; i++)); do
        s=$EPOCHREALTIME
        "${a[@]}" >/dev/null 2>&1
        m=$EPOCHREALTIME
        "${b[@]}" >/dev/null 2>&1
        e=$EPOCHREALTIME
        ratios+=("$(awk -v s="$s" -v m="$m" -v e="$e" 'BEGIN { printf "%.4f", (m - s) / (e - m) }')")
    done
    printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }'
}

# peak_kib CMD...: the peak resident memory of one run, from /usr/bin/time -v.
peak_kib() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}

div() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "n/a"; else printf "%.2f", a / b }'; }
per_second() { awk -v n="$1" -v t="$2" 'BEGIN { printf "%.0f", n / t }'; }
mb_per_second() { awk -v n="$1" -v t="$2" 'BEGIN { printf "%.1f", n / t / 1e6 }'; }

# The narrow search, and the same filter written for Miller and awk on the
# UTF-8 copy: area code 03, fixed-rate plans only, at most 2000 yen a month.
NARROW=(--area 03 --plans fixed --max-monthly 2000)
MLR_DEFAULT='$1 != "名前" && $18 =~ "_"'
MLR_NARROW='$1 != "名前" && $18 =~ "03_" && ($4 == 1 || $19 != 0) && ($6 == 0 || $5 / $6 <= 2000)'
AWK_DEFAULT='$1 != "名前" && index($18, "_")'
AWK_NARROW='$1 != "名前" && index($18, "03_") && ($4 == 1 || $19 != 0) && ($6 == 0 || $5 / $6 <= 2000)'

mlr_filter() { mlr --icsv --otsv --implicit-csv-header --headerless-csv-output --allow-ragged-csv-input filter "$1" "$2"; }
awk_filter() { LC_ALL=C gawk -F, -v OFS='\t' "$1 { \$1 = \$1; print }" "$2"; }
export -f mlr_filter awk_filter

if [ "$DISPLAY_MODE" -eq 1 ]; then
    [ -n "$WINDOW" ] || { echo "the window's bench driver did not build" >&2; exit 1; }
    # shellcheck source=bench/display.sh
    source "$ROOT/bench/display.sh"
    exit 0
fi

# --- in-process benchmarks (Google Benchmark) --------------------------------
echo "== in-process benchmarks" >&2
KUMOROKU_BENCH_DATA="$DATA" "$BUILD/bin/kumoroku_bench" --benchmark_format=csv \
    --benchmark_min_time=0.5 >"$DATA/bench.csv" 2>"$DATA/bench.err" || {
    cat "$DATA/bench.err" >&2
    exit 1
}
if [ -n "$ADDRESS" ]; then
    # The address check's lines join the same CSV, without its header.
    "$ADDRESS" --benchmark_format=csv --benchmark_min_time=0.5 2>"$DATA/address.err" \
        | tail -n +2 >>"$DATA/bench.csv" || {
        cat "$DATA/address.err" >&2
        exit 1
    }
fi
# bench_value NAME COLUMN: a column of the CSV (bytes_per_second, items_per_second, real_time).
bench_value() {
    awk -F, -v name="\"$1\"" -v column="$2" '
        NR == 1 { for (i = 1; i <= NF; i++) index_of[$i] = i; next }
        $1 == name { print $(index_of[column]) }' "$DATA/bench.csv"
}

# --- whole-process timings ---------------------------------------------------
echo "== whole-process timings, median of $RUNS runs" >&2
declare -A T
for n in "${SIZES[@]}"; do
    plain="$DATA/plain-$n.dat"
    szdd="$DATA/szdd-$n.dat"
    utf8="$DATA/utf8-$n.csv"
    # msexpand makes one system call per byte (about 1 MB/s here): a
    # million records would take minutes a run, and its rate does not change.
    if [ "$n" -le 100000 ]; then
        T[msexpand.$n]=$(median_seconds sh -c 'msexpand <"$1" >"$2"' _ "$szdd" "$DATA/msexpand.out")
    else
        T[msexpand.$n]=""
    fi
    T[search.$n]=$(median_seconds "$SEARCH" --data "$szdd" --format tsv)
    T[narrow.$n]=$(median_seconds "$SEARCH" --data "$szdd" --format tsv "${NARROW[@]}")
    T[searchplain.$n]=$(median_seconds "$SEARCH" --data "$plain" --format tsv)
    T[iconv.$n]=$(median_seconds iconv -f CP932 -t UTF-8 "$plain")
    T[caticonv.$n]=$(median_seconds sh -c 'cat "$1" | iconv -f CP932 -t UTF-8' _ "$plain")
    T[mlr.$n]=$(median_seconds bash -c 'mlr_filter "$1" "$2"' _ "$MLR_DEFAULT" "$utf8")
    T[mlrnarrow.$n]=$(median_seconds bash -c 'mlr_filter "$1" "$2"' _ "$MLR_NARROW" "$utf8")
    T[awk.$n]=$(median_seconds bash -c 'awk_filter "$1" "$2"' _ "$AWK_DEFAULT" "$utf8")
    T[awknarrow.$n]=$(median_seconds bash -c 'awk_filter "$1" "$2"' _ "$AWK_NARROW" "$utf8")
done

# --- the window --------------------------------------------------------------
# kumoroku_window_bench presses the search button of the real main window on
# the offscreen platform and prints search-ms (pressed -> list shown) and
# longest-gap-ms (the longest stretch in which no event was processed).
declare -A W
window_run() { QT_QPA_PLATFORM=offscreen "$WINDOW" "$1" 2>/dev/null; }
if [ -n "$WINDOW" ]; then
    for n in 1750 100000; do
        results=""
        for ((i = 0; i <= RUNS; i++)); do
            # The first run warms the caches and is not counted.
            out=$(window_run "$DATA/szdd-$n.dat")
            [ "$i" -eq 0 ] && continue
            results+="$(awk '/^search-ms / { ms = $2 } /^longest-gap-ms / { gap = $2 } END { print ms, gap }' <<<"$out")"$'\n'
        done
        W[ms.$n]=$(printf '%s' "$results" | sort -g | awk '{ v[NR] = $1; g[NR] = $2 } END { print v[int((NR + 1) / 2)] }')
        W[gap.$n]=$(printf '%s' "$results" | sort -g -k2 | awk '{ g[NR] = $2 } END { print g[int((NR + 1) / 2)] }')
        W[rows.$n]=$(window_run "$DATA/szdd-$n.dat" | awk '/^rows / { print $2 }')
    done
    # Window search time against the command-line search of the same file,
    # in turn, pair by pair.
    pair_ratios=()
    for ((i = 0; i < RUNS; i++)); do
        ms=$(window_run "$DATA/szdd-100000.dat" | awk '/^search-ms / { print $2 }')
        s=$EPOCHREALTIME
        "$SEARCH" --data "$DATA/szdd-100000.dat" --format tsv >/dev/null 2>&1
        e=$EPOCHREALTIME
        pair_ratios+=("$(awk -v ms="$ms" -v s="$s" -v e="$e" 'BEGIN { printf "%.4f", ms / 1000 / (e - s) }')")
    done
    W[ratio]=$(printf '%s\n' "${pair_ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }')
    W[peak.idle]=$(QT_QPA_PLATFORM=offscreen peak_kib "$WINDOW" "$DATA/header-only.dat")
    W[peak.100000]=$(QT_QPA_PLATFORM=offscreen peak_kib "$WINDOW" "$DATA/szdd-100000.dat")
else
    echo "(the window's bench driver did not build: its rows are left out)" >&2
fi
CLI_PEAK=$(peak_kib "$SEARCH" --data "$DATA/szdd-100000.dat" --format tsv)
CLI_PEAK_TABLE=$(peak_kib "$SEARCH" --data "$DATA/szdd-100000.dat" --format table)
# The listed texts as the list holds them (UTF-16), without separators.
TEXT_BYTES=$("$SEARCH" --data "$DATA/szdd-100000.dat" --format tsv 2>/dev/null \
    | tr -d '\t\n' | iconv -f UTF-8 -t UTF-16LE | wc -c)

# --- report ------------------------------------------------------------------
LAST="${SIZES[-1]}"
echo
echo "Machine: $(nproc) processors, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo
echo "SZDD expansion (MB/s of output)"
printf '  %-9s %12s %12s %12s %12s %10s %10s\n' records ours "in memory" libmspack msexpand ours/mspack ours/msexp
for n in "${SIZES[@]}"; do
    size=$(stat -c %s "$DATA/plain-$n.dat")
    ours=$(awk -v b="$(bench_value "expand/ours/$n" bytes_per_second)" 'BEGIN { printf "%.1f", b / 1e6 }')
    memory=$(awk -v b="$(bench_value "expand/memory/$n" bytes_per_second)" 'BEGIN { printf "%.1f", b / 1e6 }')
    mspack=$(awk -v b="$(bench_value "expand/libmspack/$n" bytes_per_second)" 'BEGIN { printf "%.1f", b / 1e6 }')
    msexp="not run"
    [ -n "${T[msexpand.$n]}" ] && msexp=$(mb_per_second "$size" "${T[msexpand.$n]}")
    printf '  %-9s %12s %12s %12s %12s %10s %10s\n' "$n" "$ours" "$memory" "$mspack" "$msexp" \
        "$(div "$ours" "$mspack")" "$(div "$ours" "$msexp")"
done
echo
# rates_against STAGE COLUMN OURS YARDSTICK: per size, the rate of
# STAGE/ours/N and STAGE/<yardstick>/N in millions a second, and their ratio.
rates_against() {
    local n ours other
    for n in "${SIZES[@]}"; do
        ours=$(awk -v b="$(bench_value "$1/ours/$n" "$2")" 'BEGIN { printf "%.1f", b / 1e6 }')
        other=$(awk -v b="$(bench_value "$1/$4/$n" "$2")" 'BEGIN { printf "%.1f", b / 1e6 }')
        printf '  %-9s %s %8s   %s %8s   ratio %s\n' "$n" "$3" "$ours" "$5" "$other" "$(div "$ours" "$other")"
    done
}
echo "Code page 932 decoding in memory (MB/s of input)"
rates_against decode bytes_per_second ours iconv "iconv(3)"
echo
echo "Terminal cell widths of the decoded file (million characters/s)"
rates_against width items_per_second utf8proc wcwidth "wcwidth(3)"
if [ -n "$ADDRESS" ]; then
    echo
    echo "Status bar's address check, one host (ns)"
    for host in ascii japanese latin-cyrillic; do
        ours=$(awk -v t="$(bench_value "host/ours/$host" real_time)" 'BEGIN { printf "%.0f", t }')
        icu=$(awk -v t="$(bench_value "host/icu/$host" real_time)" 'BEGIN { printf "%.0f", t }')
        printf '  %-15s ours %6s   ICU spoof checker %6s   ratio %s\n' "$host" "$ours" "$icu" "$(div "$icu" "$ours")"
    done
fi
echo
echo "Whole search, whole process (records/s; seconds in brackets)"
printf '  %-9s %-22s %-22s %-22s %-22s\n' records "kumoroku-search" "narrow" "iconv alone" "cat | iconv"
for n in "${SIZES[@]}"; do
    printf '  %-9s %-22s %-22s %-22s %-22s\n' "$n" \
        "$(per_second "$n" "${T[search.$n]}") (${T[search.$n]})" \
        "$(per_second "$n" "${T[narrow.$n]}") (${T[narrow.$n]})" \
        "$(per_second "$n" "${T[iconv.$n]}") (${T[iconv.$n]})" \
        "$(per_second "$n" "${T[caticonv.$n]}") (${T[caticonv.$n]})"
done
printf '  %-9s %-22s %-22s %-22s %-22s\n' records "mlr filter" "mlr narrow" "awk filter" "awk narrow"
for n in "${SIZES[@]}"; do
    printf '  %-9s %-22s %-22s %-22s %-22s\n' "$n" \
        "$(per_second "$n" "${T[mlr.$n]}") (${T[mlr.$n]})" \
        "$(per_second "$n" "${T[mlrnarrow.$n]}") (${T[mlrnarrow.$n]})" \
        "$(per_second "$n" "${T[awk.$n]}") (${T[awk.$n]})" \
        "$(per_second "$n" "${T[awknarrow.$n]}") (${T[awknarrow.$n]})"
done
echo "  in-process search (records/s):"
for n in "${SIZES[@]}"; do
    printf '  %-9s default %12.0f   narrow %12.0f\n' "$n" \
        "$(bench_value "search/default/$n" items_per_second)" "$(bench_value "search/narrow/$n" items_per_second)"
done
echo
echo "Targets ($LAST records, SZDD)"
ours=$(bench_value "expand/ours/$LAST" bytes_per_second)
mspack=$(bench_value "expand/libmspack/$LAST" bytes_per_second)
printf '  %-58s %8s  (want >= 5)\n' "expansion: ours / libmspack throughput" "$(div "$ours" "$mspack")"
printf '  %-58s %8s  (want >= 3)\n' "search speed / Miller filter on the UTF-8 copy (paired)" \
    "$(paired_ratio bash -c 'mlr_filter "$1" "$2"' _ "$MLR_DEFAULT" "$DATA/utf8-$LAST.csv" \
        -- "$SEARCH" --data "$DATA/szdd-$LAST.dat" --format tsv)"
printf '  %-58s %8s  (want <= 3)\n' "search time / iconv decoding the plain file (paired)" \
    "$(paired_ratio "$SEARCH" --data "$DATA/szdd-$LAST.dat" --format tsv \
        -- iconv -f CP932 -t UTF-8 "$DATA/plain-$LAST.dat")"
printf '  %-58s %8s  (from the medians)\n' "search speed / Miller filter" \
    "$(div "${T[mlr.$LAST]}" "${T[search.$LAST]}")"
printf '  %-58s %8s  (from the medians)\n' "search time / iconv" \
    "$(div "${T[search.$LAST]}" "${T[iconv.$LAST]}")"
printf '  %-58s %8s\n' "narrow search speed / Miller narrow filter" \
    "$(div "${T[mlrnarrow.$LAST]}" "${T[narrow.$LAST]}")"
printf '  %-58s %8s\n' "search speed / awk filter" "$(div "${T[awk.$LAST]}" "${T[search.$LAST]}")"
echo
echo "The window (offscreen), 100000 records"
if [ -n "${W[ms.100000]:-}" ]; then
    cli_ms=$(awk -v t="${T[search.100000]}" 'BEGIN { printf "%.1f", t * 1000 }')
    printf '  press search -> list shown: 1750 records %s ms, 100000 records %s ms (%s rows)\n' \
        "${W[ms.1750]}" "${W[ms.100000]}" "${W[rows.100000]}"
    printf '  longest time without processing events: %s ms (1750), %s ms (100000)\n' \
        "${W[gap.1750]}" "${W[gap.100000]}"
    printf '  %-58s %8s  (want <= 2)\n' "window search / kumoroku-search, paired" "${W[ratio]}"
    printf '  %-58s %8s\n' "window search / kumoroku-search, medians ($cli_ms ms)" \
        "$(div "${W[ms.100000]}" "$cli_ms")"
    bound=$(awk -v t="$TEXT_BYTES" -v i="${W[peak.idle]}" 'BEGIN { printf "%.0f", 3 * t / 1024 + i }')
    printf '  peak memory: idle %s KiB, 100000 records %s KiB, bound 3 x %s KiB texts + idle = %s KiB\n' \
        "${W[peak.idle]}" "${W[peak.100000]}" "$((TEXT_BYTES / 1024))" "$bound"
else
    echo "  (not measured: the window's bench driver did not build)"
fi
printf '  kumoroku-search peak memory: %s KiB (tsv), %s KiB (table); listed texts %s KiB as UTF-16\n' \
    "$CLI_PEAK" "$CLI_PEAK_TABLE" "$((TEXT_BYTES / 1024))"
if [ "$KEEP" -eq 1 ]; then
    echo
    echo "Data kept in $DATA"
fi
