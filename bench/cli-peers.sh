#!/usr/bin/env bash
# The command line on all cores next to DuckDB, polars and iconv, without the
# window: rounds of every command in turn over data files that bench/run.sh
# --keep (or kumoroku-datagen and iconv by hand) made.
#
#   bash bench/cli-peers.sh SEARCH DATA ROUNDS N...
#     SEARCH  the kumoroku-search to time (a Release build)
#     DATA    a folder for szdd-N.dat, plain-N.dat and utf8-N.csv; what is
#             missing is made there as bench/run.sh makes it (by the
#             kumoroku-datagen beside SEARCH, and iconv)
#     N...    the record counts to time
# KUMOROKU_BENCH_BEFORE=OTHER-SEARCH times a second build as "before" in
# the same rounds (the one the change started from).
# KUMOROKU_BENCH_INPUT=plain has the search read plain-N.dat, the copy the
# peers read too (their UTF-8 copy aside); the default is the SZDD file.
# KUMOROKU_BENCH_PACKED=1 with it also times the search over the SZDD file,
# as "packed" (and "before-packed" for the build before).
# KUMOROKU_BENCH_THREADS=N runs the search (and before) with --threads N
# instead of one thread for each processor. KUMOROKU_BENCH_SCALING=1 also
# times "search1", the same search with --threads 1 (the working copy, as
# the window searches), and "stream1", the streaming engine with one worker
# (KUMOROKU_BENCH_STREAM=1 in its environment; a build without it runs the
# working copy there too), and prints the speed-up over each.
# KUMOROKU_BENCH_LOAD=K keeps K processors busy with a background load
# (K shell loops that this script starts, and stops by their own PIDs).
# The peers list the rows the search lists on the generated data: their
# "stateless" filter, every rule but the repeated-provider one, which drops
# nothing there and which they can only state as a window over the file's
# order (KUMOROKU_BENCH_PEER_MODE=default: DuckDB then takes a minute and
# 18 GB at 10,000,000 records); =plain keeps only the header and
# access-point rules (the peers' filter before they listed the same rows). KUMOROKU_BENCH_PLAIN_PEERS=1
# also times both peers in the plain mode, as duckdb-plain and polars-plain.
# Prints min / median seconds of each command, the medians of the
# per-round ratios and the load average before and after each size; output
# is discarded, the first run of each is not counted.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PEERS="$ROOT/bench/peers"
SEARCH="$1"
DATA="$2"
ROUNDS="$3"
shift 3
GEN="$(dirname "$SEARCH")/kumoroku-datagen"
mkdir -p "$DATA"
for n in "$@"; do
    [ -f "$DATA/plain-$n.dat" ] || "$GEN" --records "$n" --plain --out "$DATA/plain-$n.dat"
    [ -f "$DATA/szdd-$n.dat" ] || "$GEN" --records "$n" --out "$DATA/szdd-$n.dat"
    [ -f "$DATA/utf8-$n.csv" ] || iconv -f CP932 -t UTF-8 "$DATA/plain-$n.dat" >"$DATA/utf8-$n.csv"
done
(cd "$PEERS" && npm install --no-audit --no-fund --no-package-lock --loglevel=error >/dev/null)
OUT="$(mktemp -d "${TMPDIR:-/tmp}/kumoroku-cli-peers.XXXXXX")"
LOAD_PIDS=()
stop_load() {
    for pid in "${LOAD_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${LOAD_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    LOAD_PIDS=()
}
trap 'stop_load; rm -rf "$OUT"' EXIT
for ((i = 0; i < ${KUMOROKU_BENCH_LOAD:-0}; i++)); do
    bash -c 'while :; do :; done' &
    LOAD_PIDS+=($!)
done
# The working copy of a one-thread run would go here; all cores make none.
export TMPDIR="$OUT/"

INPUT="${KUMOROKU_BENCH_INPUT:-szdd}"
THREADS=()
[ -n "${KUMOROKU_BENCH_THREADS:-}" ] && THREADS=(--threads "$KUMOROKU_BENCH_THREADS")
cmd_search() { "$SEARCH" --data "$DATA/$INPUT-$1.dat" --format tsv "${THREADS[@]}"; }
cmd_packed() { "$SEARCH" --data "$DATA/szdd-$1.dat" --format tsv "${THREADS[@]}"; }
cmd_search1() { "$SEARCH" --data "$DATA/$INPUT-$1.dat" --format tsv --threads 1; }
cmd_stream1() {
    KUMOROKU_BENCH_STREAM=1 "$SEARCH" --data "$DATA/$INPUT-$1.dat" --format tsv --threads 1
}
MODE="${KUMOROKU_BENCH_PEER_MODE:-stateless}"
cmd_duckdb() { node "$PEERS/duckdb-filter.mjs" "$DATA/utf8-$1.csv" "$MODE"; }
cmd_polars() { node "$PEERS/polars-filter.mjs" "$DATA/utf8-$1.csv" "$MODE"; }
cmd_duckdb-plain() { node "$PEERS/duckdb-filter.mjs" "$DATA/utf8-$1.csv" plain; }
cmd_polars-plain() { node "$PEERS/polars-filter.mjs" "$DATA/utf8-$1.csv" plain; }
cmd_iconv() { iconv -f CP932 -t UTF-8 "$DATA/plain-$1.dat"; }
cmd_before() { "$KUMOROKU_BENCH_BEFORE" --data "$DATA/$INPUT-$1.dat" --format tsv "${THREADS[@]}"; }
cmd_before-packed() { "$KUMOROKU_BENCH_BEFORE" --data "$DATA/szdd-$1.dat" --format tsv "${THREADS[@]}"; }
NAMES=(search duckdb polars iconv)
[ -n "${KUMOROKU_BENCH_BEFORE:-}" ] && NAMES+=(before)
if [ "${KUMOROKU_BENCH_PACKED:-0}" = 1 ] && [ "$INPUT" != szdd ]; then
    NAMES+=(packed)
    [ -n "${KUMOROKU_BENCH_BEFORE:-}" ] && NAMES+=(before-packed)
fi
[ "${KUMOROKU_BENCH_SCALING:-0}" = 1 ] && NAMES+=(search1 stream1)
[ "${KUMOROKU_BENCH_PLAIN_PEERS:-0}" = 1 ] && NAMES+=(duckdb-plain polars-plain)

time_once() {
    local s e
    s=$EPOCHREALTIME
    "cmd_$1" "$2" >/dev/null 2>&1 || { echo "failed: $1 at $2 records" >&2; exit 1; }
    e=$EPOCHREALTIME
    awk -v s="$s" -v e="$e" 'BEGIN { printf "%.6f\n", e - s }'
}
min_median() {
    sort -g "$1" | awk '{ v[NR] = $1 } END { printf "%.3f / %.3f", v[1], v[int((NR + 1) / 2)] }'
}
paired() {
    paste "$1" "$2" | awk '{ print $1 / $2 }' | sort -g |
        awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }'
}

for n in "$@"; do
    load_before="$(cut -d ' ' -f 1-3 /proc/loadavg)"
    for name in "${NAMES[@]}"; do time_once "$name" "$n" >/dev/null; done
    for ((i = 0; i < ROUNDS; i++)); do
        for name in "${NAMES[@]}"; do time_once "$name" "$n" >>"$OUT/t.$n.$name"; done
    done
    printf '%s records, %s rounds:' "$n" "$ROUNDS"
    for name in "${NAMES[@]}"; do printf '  %s %s' "$name" "$(min_median "$OUT/t.$n.$name")"; done
    printf '\n '
    for name in "${NAMES[@]:1}"; do
        printf ' search/%s %s' "$name" "$(paired "$OUT/t.$n.search" "$OUT/t.$n.$name")"
    done
    if [ -f "$OUT/t.$n.packed" ]; then
        for name in duckdb polars before-packed; do
            [ -f "$OUT/t.$n.$name" ] &&
                printf ' packed/%s %s' "$name" "$(paired "$OUT/t.$n.packed" "$OUT/t.$n.$name")"
        done
    fi
    for name in search1 stream1; do
        [ -f "$OUT/t.$n.$name" ] &&
            printf ' %s/search %s' "$name" "$(paired "$OUT/t.$n.$name" "$OUT/t.$n.search")"
    done
    printf '\n  input %s, threads %s, background load %s, load average %s before, %s after\n' \
        "$INPUT" "${KUMOROKU_BENCH_THREADS:-all}" "${KUMOROKU_BENCH_LOAD:-0}" "$load_before" \
        "$(cut -d ' ' -f 1-3 /proc/loadavg)"
done
