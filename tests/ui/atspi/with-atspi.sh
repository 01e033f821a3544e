#!/usr/bin/env bash
# Runs a program with a session bus and an accessibility bus of its own, Qt's
# bridge to it switched on; on a display (under-openbox.sh runs this). Exits
# 77 (skipped) when a tool is not installed.
#   with-atspi.sh PROGRAM [ARGUMENTS]
set -u

for tool in dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
        exit 77
    fi
done

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# shellcheck disable=SC2016 # expanded by the inner shell
exec dbus-run-session -- bash -c '
    log=$(mktemp)
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$log" 2>&1 &
    launcher=$!
    "$@"
    status=$?
    kill "$launcher" 2>/dev/null
    wait "$launcher" 2>/dev/null
    [ "$status" -eq 0 ] || cat "$log"
    rm -f "$log"
    exit "$status"
' with-atspi "$@"
