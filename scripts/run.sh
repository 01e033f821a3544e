#!/usr/bin/env bash
# Builds the program and starts it on its shipped data.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKUMOROKU_TESTS=OFF
cmake --build build -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: run it under a virtual X server with: xvfb-run -a $PWD/build/bin/kumoroku" >&2
    exit 1
fi
exec build/bin/kumoroku "$@"
