#!/usr/bin/env bash
# The window program, stopped by a signal in the middle of a search on a large
# data file, deletes its working copy and exits: SIGTERM while the data file is
# still being expanded, SIGHUP and SIGINT while the copy is read.
#   signal-during-search.sh KUMOROKU DATAGEN
# Runs on its own virtual X server under openbox; exits 77 (skipped) when Xvfb,
# openbox or xdotool is not installed.
set -u

# shellcheck source=scripts/display.sh
source "$(dirname "$0")/../../scripts/display.sh"
need_tools Xvfb openbox xdotool

work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    stop_display
    rm -rf "$work"
}
trap cleanup EXIT

if ! start_display "$work" 1280x1024x24 2>&1; then
    echo "SKIP: Xvfb did not start"
    exit 77
fi

# The program finds its data file beside itself, and writes its copy to
# the runtime folder.
mkdir -p "$work/program" "$work/runtime"
chmod 700 "$work/runtime"
cp "$1" "$work/program/kumoroku"
"$2" --records 600000 --out "$work/program/kumoroku.dat" || exit 1
copy="$work/runtime/kensaku.tmp"

size_of() { stat -c %s "$1" 2>/dev/null || echo -1; }

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run SIGNAL MOMENT: MOMENT is "expanding" (as soon as the copy appears) or
# "reading" (once it has stopped growing).
run() {
    local signal="$1" moment="$2" window i status last size
    # With job control, so that a background job's SIGINT is not ignored.
    set -m
    XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb "$work/program/kumoroku" \
        >"$work/program.log" 2>&1 &
    pid=$!
    set +m
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    if [ -z "$window" ]; then
        fail "$signal: the window did not show"
        cat "$work/program.log"
        return
    fi
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    # Enter in the first field starts the search.
    xdotool key --clearmodifiers Return
    for ((i = 0; i < 400; i++)); do
        [ -e "$copy" ] && break
        sleep 0.05
    done
    if [ ! -e "$copy" ]; then
        fail "$signal: the search made no working copy"
        return
    fi
    if [ "$moment" = reading ]; then
        last=-2
        for ((i = 0; i < 400; i++)); do
            size=$(size_of "$copy")
            [ "$size" = "$last" ] && break
            last=$size
            sleep 0.1
        done
    fi
    if [ ! -e "$copy" ]; then
        fail "$signal: the search ended before the signal could be sent (make the data larger)"
        return
    fi
    kill -s "$signal" "$pid"
    for ((i = 0; i < 400; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "$signal while $moment: the program did not exit"
        kill -KILL "$pid"
    fi
    wait "$pid"
    status=$?
    pid=
    [ "$status" -eq 0 ] || fail "$signal while $moment: exit status $status"
    if [ -e "$copy" ]; then
        fail "$signal while $moment: the working copy was left ($(size_of "$copy") bytes)"
        rm -f "$copy"
    fi
}

run TERM expanding
run HUP reading
run INT reading

[ "$failures" -eq 0 ] || exit 1
echo "PASS"
