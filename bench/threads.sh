#!/usr/bin/env bash
# The search at several thread counts in turn, with what the host took: on a
# shared machine the wall time at many threads depends on how many
# processors its host gives, which /proc/stat counts as stolen time.
#
#   bash bench/threads.sh SEARCH DATA ROUNDS N...
#     SEARCH  the kumoroku-search to time (a Release build)
#     DATA    a plain or packed data file
#     N...    the thread counts, e.g. 1 4 8 15
# Prints, for every run, its wall time, the CPU time of the process (user +
# system) and the share of the machine's time stolen while it ran; the
# output is discarded, and the working copy of a one-thread run goes to a
# temporary folder of its own.
set -euo pipefail

[ $# -ge 4 ] || { echo "usage: bash bench/threads.sh SEARCH DATA ROUNDS N..." >&2; exit 2; }
SEARCH="$1"
DATA="$2"
ROUNDS="$3"
shift 3
TMPDIR="$(mktemp -d "${TMPDIR:-/tmp}/kumoroku-threads.XXXXXX")"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

# All jiffies, and the stolen ones, of the whole machine.
jiffies() { awk '/^cpu / { print $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9, $9 }' /proc/stat; }

# The file from the page cache, as every run after the first reads it: a
# first run that reads it from the disk took 7.6 s on one thread at 10M
# records against 6.6 s.
cat "$DATA" >/dev/null

for ((round = 0; round < ROUNDS; round++)); do
    for threads in "$@"; do
        read -r all0 stolen0 < <(jiffies)
        start=$EPOCHREALTIME
        /usr/bin/time -f "%U %S" -o "$TMPDIR/time" \
            "$SEARCH" --data "$DATA" --format tsv --threads "$threads" >/dev/null 2>&1
        end=$EPOCHREALTIME
        read -r all1 stolen1 < <(jiffies)
        read -r user system <"$TMPDIR/time"
        awk -v t="$threads" -v s="$start" -v e="$end" -v u="$user" -v k="$system" \
            -v all=$((all1 - all0)) -v stolen=$((stolen1 - stolen0)) \
            'BEGIN { printf "threads %3d  wall %7.3f s  cpu %7.2f s  stolen %3.0f %%\n",
                t, e - s, u + k, (all > 0 ? 100 * stolen / all : 0) }'
    done
done
