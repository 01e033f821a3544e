#!/usr/bin/env bash
# Runs the driver on its own virtual X server under openbox, with its own
# session bus and accessibility bus, and reads its windows from that bus.
# Exits 77 (skipped) when a tool is not installed.
#   under-atspi.sh DRIVER READER.py
set -u
driver="$1"
reader="$2"

for tool in Xvfb openbox dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
        exit 77
    fi
done
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "SKIP: python3-pyatspi is not installed (scripts/deps.sh installs it)"
    exit 77
fi

# shellcheck source=scripts/display.sh
source "$(dirname "$0")/../../../scripts/display.sh"

work=$(mktemp -d)
cleanup() {
    stop_display
    rm -rf "$work"
}
trap cleanup EXIT

if ! start_display "$work" 1280x1024x24 2>&1; then
    echo "SKIP: Xvfb did not start"
    exit 77
fi

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
# shellcheck disable=SC2016 # expanded by the inner shell
dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$0/at-spi.log" 2>&1 &
    launcher=$!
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
    kill "$driver" "$launcher" 2>/dev/null
    wait "$driver" "$launcher" 2>/dev/null
    [ "$status" -eq 0 ] || cat "$0/driver.log"
    exit "$status"
' "$work" "$driver" "$reader"
