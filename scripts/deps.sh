#!/usr/bin/env bash
# The one list of Debian packages this project needs, and the step that
# installs the ones that are missing. Safe to run again and again.
set -euo pipefail

PACKAGES=(
    # build
    build-essential cmake ninja-build pkg-config
    # the windows
    qt6-base-dev libgl-dev
    # the X input focus where no window manager sets it
    libxcb1-dev
    # Japanese UI font for the windows and the screenshots, and Qt's own
    # Japanese texts (file dialog, context menus)
    fonts-ipafont-gothic qt6-translations-l10n
    # tests: GoogleTest, a real X server for screenshots, SZDD tools that no one here wrote
    libgtest-dev libgmock-dev xvfb xauth mscompress
    # the command line: terminal cell widths from Unicode's tables
    libutf8proc-dev
    # tests: a JSON parser that reads the json output as any consumer would
    nlohmann-json3-dev
    # tests: the shell scripts' lint
    shellcheck
    # window tests and the display-server benchmark with real frames: a window
    # manager, and xprop to see it ready (Node.js and npm for the benchmark's
    # peers come with the machine); xdotool to type and move the pointer as
    # a user would
    openbox x11-utils xdotool
    # benchmarks: libmspack and the tools a user would script a search with
    libbenchmark-dev libmspack-dev miller gawk time
    # tests: the windows read from the accessibility bus, as a screen reader
    # reads them
    at-spi2-core dbus-daemon python3-pyatspi
    # fuzzing and memory checks
    clang-14 libclang-rt-14-dev valgrind
    # installing: icon export (Qt SVG), manual pages, the desktop's validators,
    # the Debian package (debhelper) and its checks
    qt6-svg-dev help2man desktop-file-utils appstream
    dpkg-dev debhelper fakeroot lintian
    # the package's test on a fresh Debian 12 (scripts/fresh-install-test.sh)
    debootstrap
)

missing=()
for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "error: these Debian packages are missing and neither root nor sudo is available:" >&2
    echo "  ${missing[*]}" >&2
    echo "Install them as root with: apt-get install ${missing[*]}" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
