#!/usr/bin/env bash
# Runs the driver on an accessibility bus of its own (with-atspi.sh) and reads
# its windows from that bus; on a display (under-openbox.sh runs this). Exits
# 77 (skipped) when a tool is not installed.
#   under-atspi.sh DRIVER READER.py
set -u
driver="$1"
reader="$2"

if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "SKIP: python3-pyatspi is not installed (scripts/deps.sh installs it)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2016 # expanded by the inner shell
bash "$(dirname "$0")/with-atspi.sh" bash -c '
    "$1" </dev/null >"$0/driver.log" 2>&1 &
    driver=$!
    for ((i = 0; i < 200; i++)); do
        grep -q ready "$0/driver.log" 2>/dev/null && break
        sleep 0.05
    done
    # The windows register on the bus just after they show.
    sleep 1
    /usr/bin/python3 "$2"
    status=$?
    kill "$driver" 2>/dev/null
    wait "$driver" 2>/dev/null
    [ "$status" -eq 0 ] || cat "$0/driver.log"
    exit "$status"
' "$work" "$driver" "$reader"
