#!/usr/bin/env bash
# Runs a test program on its own virtual X server under the openbox window
# manager, so that windows get real frames. Exits 77 (skipped) when Xvfb or
# openbox is not installed.
#   under-openbox.sh [--no-wm] [--screen WxHxD] PROGRAM [ARGUMENTS]
# --no-wm: the same server without any window manager; --screen: its size
# (1280x1024x24 unless given).
set -u

manager=openbox
geometry=1280x1024x24
while [ $# -gt 0 ]; do
    case "$1" in
    --no-wm) manager=none ;;
    --screen)
        geometry="$2"
        shift
        ;;
    *) break ;;
    esac
    shift
done

# shellcheck source=scripts/display.sh
source "$(dirname "$0")/../../../scripts/display.sh"
need_tools Xvfb openbox

work=$(mktemp -d)
cleanup() {
    stop_display
    rm -rf "$work"
}
trap cleanup EXIT

if ! start_display "$work" "$geometry" "$manager" 2>&1; then
    echo "SKIP: Xvfb did not start"
    exit 77
fi

KUMOROKU_TEST_WM="$manager" QT_QPA_PLATFORM=xcb "$@"
