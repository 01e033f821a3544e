#!/usr/bin/env bash
# The command line on all cores next to DuckDB, polars and iconv, without the
# window: rounds of every command in turn over data files that bench/run.sh
# --keep (or kumoroku-datagen and iconv by hand) made.
#
#   bash bench/cli-peers.sh SEARCH DATA ROUNDS N...
#     SEARCH  the kumoroku-search to time (a Release build)
#     DATA    a folder with szdd-N.dat, plain-N.dat and utf8-N.csv
#     N...    the record counts to time
# KUMOROKU_BENCH_BEFORE=OTHER-SEARCH times a second build as "before" in
# the same rounds (the one the change started from).
# The peers list the rows the search lists on the generated data: their
# "stateless" filter, every rule but the repeated-provider one, which drops
# nothing there and which they can only state as a window over the file's
# order (KUMOROKU_BENCH_PEER_MODE=default: DuckDB then takes a minute and
# 18 GB at 10,000,000 records); =plain keeps only the header and
# access-point rules (the peers' filter before they listed the same rows). KUMOROKU_BENCH_PLAIN_PEERS=1
# also times both peers in the plain mode, as duckdb-plain and polars-plain.
# Prints min / median seconds of each command and the medians of the
# per-round ratios; output is discarded, the first run of each is not counted.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PEERS="$ROOT/bench/peers"
SEARCH="$1"
DATA="$2"
ROUNDS="$3"
shift 3
(cd "$PEERS" && npm install --no-audit --no-fund --no-package-lock --loglevel=error >/dev/null)
OUT="$(mktemp -d "${TMPDIR:-/tmp}/kumoroku-cli-peers.XXXXXX")"
trap 'rm -rf "$OUT"' EXIT
# The working copy of a one-thread run would go here; all cores make none.
export TMPDIR="$OUT/"

cmd_search() { "$SEARCH" --data "$DATA/szdd-$1.dat" --format tsv; }
MODE="${KUMOROKU_BENCH_PEER_MODE:-stateless}"
cmd_duckdb() { node "$PEERS/duckdb-filter.mjs" "$DATA/utf8-$1.csv" "$MODE"; }
cmd_polars() { node "$PEERS/polars-filter.mjs" "$DATA/utf8-$1.csv" "$MODE"; }
cmd_duckdb-plain() { node "$PEERS/duckdb-filter.mjs" "$DATA/utf8-$1.csv" plain; }
cmd_polars-plain() { node "$PEERS/polars-filter.mjs" "$DATA/utf8-$1.csv" plain; }
cmd_iconv() { iconv -f CP932 -t UTF-8 "$DATA/plain-$1.dat"; }
cmd_before() { "$KUMOROKU_BENCH_BEFORE" --data "$DATA/szdd-$1.dat" --format tsv; }
NAMES=(search duckdb polars iconv)
[ -n "${KUMOROKU_BENCH_BEFORE:-}" ] && NAMES+=(before)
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
    printf '\n'
done
