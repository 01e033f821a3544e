#!/usr/bin/env bash
# Two or more builds of the search over one data file, one run of each in
# turn, round after round, so that the host's drift falls on all of them
# alike; prints the median and quartiles of each one's wall time. Used for
# the before/after tables in README.md, small files included, where the
# start and the end of a process are most of it.
#
#   bash bench/interleaved.sh ROUNDS DATA SEARCH... [-- ARGS...]
#     ROUNDS  runs of each build
#     DATA    a plain or packed data file
#     SEARCH  kumoroku-search builds to compare
#     ARGS    passed to every run (default: --format tsv), e.g. --threads 1
set -euo pipefail

[ $# -ge 3 ] || {
    echo "usage: bash bench/interleaved.sh ROUNDS DATA SEARCH... [-- ARGS...]" >&2
    exit 2
}
ROUNDS="$1"
DATA="$2"
shift 2
searches=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    searches+=("$1")
    shift
done
[ $# -eq 0 ] || shift
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--format tsv)
# A working copy of a one-thread run goes to a folder of its own.
TMPDIR="$(mktemp -d "${TMPDIR:-/tmp}/kumoroku-interleaved.XXXXXX")"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

# Every build's first run reads the file from the page cache too.
cat "$DATA" >/dev/null

for ((round = 0; round < ROUNDS; round++)); do
    for i in "${!searches[@]}"; do
        start=$EPOCHREALTIME
        "${searches[$i]}" --data "$DATA" "${args[@]}" >/dev/null 2>&1
        end=$EPOCHREALTIME
        echo "$i $start $end"
    done
done | awk -v names="${searches[*]}" '
    { i = $1; n[i]++; t[i, n[i]] = ($3 - $2) * 1000 }
    END {
        split(names, name, " ")
        for (i = 0; i in n; i++) {
            m = n[i]
            for (k = 1; k <= m; k++) v[k] = t[i, k]
            asort(v)
            printf "%-40s median %9.2f ms  quartiles %9.2f %9.2f  (%d runs)\n",
                name[i + 1], v[int((m + 1) / 2)], v[int(m / 4) + 1], v[int((3 * m + 3) / 4)], m
            delete v
        }
    }'
