#!/usr/bin/env bash
# Runs a test program on its own virtual X server under the openbox window
# manager, so that windows get real frames. Exits 77 (skipped) when Xvfb or
# openbox is not installed.
set -u

for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
        exit 77
    fi
done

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

QT_QPA_PLATFORM=xcb "$@"
