# shellcheck shell=bash
# The display mode of bench/run.sh (sourced by it, after the build and the
# data): the real window on a display server of its own, next to the command
# line and the tools a user could filter the UTF-8 copy with instead.
#
# Every size runs in rounds: each round runs every command once, in turn, so
# that the per-round ratios hold while the shared machine's speed drifts. The
# window's time is its own press-to-final-status measurement; the others are
# whole-process wall times with their output discarded.

PEERS="$ROOT/bench/peers"
# The window at ten million records takes minutes a run: it runs this often.
BIG_WINDOW_RUNS="${KUMOROKU_BENCH_BIG_WINDOW_RUNS:-1}"
BIG=10000000

# --- peers: DuckDB and polars from the npm registry, for the bench only ------
echo "== installing the peers into $PEERS/node_modules" >&2
(cd "$PEERS" && npm install --no-audit --no-fund --no-package-lock --loglevel=error >/dev/null)

# --- a display server of our own --------------------------------------------
echo "== starting Xvfb and openbox" >&2
# shellcheck source=scripts/display.sh
source "$ROOT/scripts/display.sh"
cleanup_display() {
    stop_display
    [ "$KEEP" -eq 1 ] || rm -rf "$DATA"
}
trap cleanup_display EXIT
start_display "$DATA" 1600x1200x24 || exit 1

# --- the command line on one thread, once it can run on more ----------------
ONE_THREAD=()
SEARCH_HELP=$("$SEARCH" --help 2>/dev/null || true)
if grep -q -- '--threads' <<<"$SEARCH_HELP"; then
    ONE_THREAD=(--threads 1)
fi

# --- the measured commands ---------------------------------------------------
# Set for the size being measured.
SZDD=""
PLAIN=""
UTF8=""
cmd_search1() { "$SEARCH" --data "$SZDD" --format tsv "${ONE_THREAD[@]}"; }
cmd_search() { "$SEARCH" --data "$SZDD" --format tsv; }
cmd_duckdb() { node "$PEERS/duckdb-filter.mjs" "$UTF8" stateless; }
cmd_polars() { node "$PEERS/polars-filter.mjs" "$UTF8" stateless; }
cmd_iconv() { iconv -f CP932 -t UTF-8 "$PLAIN"; }

# time_once NAME N: one run of NAME at N records; appends its seconds to
# $DATA/t.N.NAME, and for the window its longest gap and peak memory too.
time_once() {
    local name="$1" n="$2" s e out
    if [ "$name" = window ]; then
        out=$(QT_QPA_PLATFORM=xcb /usr/bin/time -o "$DATA/window.time" -v \
            "$WINDOW" "$SZDD" 2>"$DATA/window.err") || {
            cat "$DATA/window.err" >&2
            return 1
        }
        awk -v rss="$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$DATA/window.time")" '
            /^search-ms / { ms = $2 } /^longest-gap-ms / { gap = $2 }
            /^longest-gap-from-ms / { from = $2 } /^rows / { rows = $2 }
            END { printf "%.6f %s %s %s %s\n", ms / 1000, gap, from, rss, rows }' \
            <<<"$out" >>"$DATA/w.$n"
        awk 'END { print $1 }' "$DATA/w.$n" >>"$DATA/t.$n.window"
        printf '%s\n' "$out" >"$DATA/window-last.$n"
        return 0
    fi
    s=$EPOCHREALTIME
    "cmd_$name" >/dev/null 2>&1 || { echo "failed: $name at $n records" >&2; return 1; }
    e=$EPOCHREALTIME
    awk -v s="$s" -v e="$e" 'BEGIN { printf "%.6f\n", e - s }' >>"$DATA/t.$n.$name"
}

# rounds N ROUNDS WARMUP NAME...: WARMUP unrecorded runs of each, then
# ROUNDS rounds of every NAME in turn.
rounds() {
    local n="$1" count="$2" warmup="$3" name i
    shift 3
    for name in "$@"; do
        for ((i = 0; i < warmup; i++)); do
            time_once "$name" "$n"
            rm -f "$DATA/t.$n.$name"
            if [ "$name" = window ]; then rm -f "$DATA/w.$n"; fi
        done
    done
    for ((i = 0; i < count; i++)); do
        for name in "$@"; do time_once "$name" "$n"; done
    done
}

# min_median FILE [COLUMN [FORMAT]]: "min median" of a column.
min_median() {
    [ -s "$1" ] || { echo "- -"; return; }
    awk -v c="${2:-1}" '{ print $c }' "$1" | sort -g |
        awk -v f="${3:-%.3f}" '{ v[NR] = $1 } END { printf f " " f "\n", v[1], v[int((NR + 1) / 2)] }'
}

# paired A B: the median of the per-round ratios of two time files.
paired() {
    if [ ! -s "$1" ] || [ ! -s "$2" ]; then
        echo "-"
        return
    fi
    paste "$1" "$2" | awk '$2 > 0 { print $1 / $2 }' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR) printf "%.2f", v[int((NR + 1) / 2)]; else print "-" }'
}

COMMANDS=(search1)
[ ${#ONE_THREAD[@]} -gt 0 ] && COMMANDS+=(search)
COMMANDS+=(duckdb polars iconv)
for n in "${SIZES[@]}"; do
    SZDD="$DATA/szdd-$n.dat"
    PLAIN="$DATA/plain-$n.dat"
    UTF8="$DATA/utf8-$n.csv"
    echo "== $n records: ${RUNS} rounds of window ${COMMANDS[*]}" >&2
    if [ "$n" -ge "$BIG" ]; then
        # The window alone with the one-thread search as its pair, then the rest.
        rounds "$n" "$BIG_WINDOW_RUNS" 0 window search1
        mv "$DATA/t.$n.search1" "$DATA/t.$n.search1-paired"
        rounds "$n" "$RUNS" 1 "${COMMANDS[@]}"
    else
        rounds "$n" "$RUNS" 1 window "${COMMANDS[@]}"
        cp "$DATA/t.$n.search1" "$DATA/t.$n.search1-paired"
    fi
done

echo "== peak memory, table against tsv" >&2
declare -A PEAK
for n in "${SIZES[@]}"; do
    [ "$n" -ge "$BIG" ] && continue
    PEAK[tsv.$n]=$(peak_kib "$SEARCH" --data "$DATA/szdd-$n.dat" --format tsv "${ONE_THREAD[@]}")
    PEAK[table.$n]=$(peak_kib "$SEARCH" --data "$DATA/szdd-$n.dat" --format table "${ONE_THREAD[@]}")
done

# --- report ------------------------------------------------------------------
echo
echo "Machine: $(nproc) processors, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "Display: Xvfb $DISPLAY 1600x1200x24 with openbox; the window on xcb"
if [ ${#ONE_THREAD[@]} -gt 0 ]; then
    echo "search1: kumoroku-search --threads 1; search: on all cores"
else
    echo "search1: kumoroku-search (no --threads option: it runs on one thread)"
fi
echo
echo "Seconds, min / median of $RUNS rounds (the window at $BIG records: $BIG_WINDOW_RUNS)"
printf '  %-9s %-15s %-15s %-15s %-15s %-15s %-15s\n' records window search1 search duckdb polars iconv
for n in "${SIZES[@]}"; do
    row=()
    for name in window search1 search duckdb polars iconv; do
        read -r lo mid <<<"$(min_median "$DATA/t.$n.$name")"
        row+=("$lo / $mid")
    done
    printf '  %-9s %-15s %-15s %-15s %-15s %-15s %-15s\n' "$n" "${row[@]}"
done
echo
echo "The window: longest time without processing events (ms), min / median, and where"
printf '  %-9s %-17s %-24s %-12s %s\n' records "longest gap" "starts after the press" "peak KiB" rows
for n in "${SIZES[@]}"; do
    read -r glo gmid <<<"$(min_median "$DATA/w.$n" 2 %.1f)"
    read -r _ from <<<"$(min_median "$DATA/w.$n" 3 %.1f)"
    read -r _ rss <<<"$(min_median "$DATA/w.$n" 4 %.0f)"
    rows=$(awk 'END { print $5 }' "$DATA/w.$n")
    printf '  %-9s %-17s %-24s %-12s %s\n' "$n" "$glo / $gmid" "$from ms" "$rss" "$rows"
done
echo
echo "Paired ratios (median of the per-round ratios)"
printf '  %-9s %-18s %-16s %-16s %-16s %-16s\n' records "window/search1" "search/duckdb" \
    "search/polars" "search/iconv" "search1/search"
fast=search
[ ${#ONE_THREAD[@]} -gt 0 ] || fast=search1
for n in "${SIZES[@]}"; do
    printf '  %-9s %-18s %-16s %-16s %-16s %-16s\n' "$n" \
        "$(paired "$DATA/t.$n.window" "$DATA/t.$n.search1-paired")" \
        "$(paired "$DATA/t.$n.$fast" "$DATA/t.$n.duckdb")" \
        "$(paired "$DATA/t.$n.$fast" "$DATA/t.$n.polars")" \
        "$(paired "$DATA/t.$n.$fast" "$DATA/t.$n.iconv")" \
        "$(paired "$DATA/t.$n.search1" "$DATA/t.$n.search")"
done
echo "  wanted: window/search1 <= 1.5 (100000, 1000000); search/duckdb and search/polars < 1"
echo "  and search/iconv <= 1.5 (1000000, $BIG); longest gap <= 100 ms (1000000), <= 250 ms ($BIG)"
echo
echo "kumoroku-search peak memory (KiB)"
for n in "${SIZES[@]}"; do
    [ -n "${PEAK[tsv.$n]:-}" ] || continue
    printf '  %-9s tsv %-10s table %-10s table/tsv %s (want <= 4 at 1000000)\n' "$n" \
        "${PEAK[tsv.$n]}" "${PEAK[table.$n]}" "$(div "${PEAK[table.$n]}" "${PEAK[tsv.$n]}")"
done
if [ "$KEEP" -eq 1 ]; then
    echo
    echo "Data kept in $DATA"
fi
