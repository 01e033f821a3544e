#!/usr/bin/env bash
# The package's test on a fresh Debian 12: a minimal system made with
# debootstrap (kept as a tarball for the next run), the package installed
# there as a newcomer would install it, the command line and the window run
# by a new user, the data file's date checked against the recorded edition,
# and the package purged without leaving a file. Needs root and the Debian
# mirror; not part of CI.
#   scripts/fresh-install-test.sh PACKAGE.deb [WORK_DIR]   (default build-chroot)
# Leaves the window's screenshots (main.png, about.png) in WORK_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

package=$(realpath "$1")
work=$(realpath -m "${2:-build-chroot}")
root=$work/root
edition=$(head -n 1 resources/kumoroku.dat.date)
mirror=http://deb.debian.org/debian
mkdir -p "$work"

if [ ! -f "$work/bookworm-minbase.tar" ]; then
    umount "$root/proc" 2>/dev/null || true
    grep -q " $root/" /proc/mounts && { echo "fresh install test: something is mounted under $root" >&2; exit 1; }
    rm -rf --one-file-system "$root"
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log"
    tar -C "$root" -cf "$work/bookworm-minbase.tar" .
fi
# Only /proc is mounted inside (the system's /dev stays out: debootstrap made
# the few device files needed), and the old tree is removed only with
# nothing mounted in it, never across into another file system.
umount "$root/proc" 2>/dev/null || true
if grep -q " $root/" /proc/mounts; then
    echo "fresh install test: something is still mounted under $root" >&2
    exit 1
fi
rm -rf --one-file-system "$root"
mkdir -p "$root"
tar -C "$root" -xf "$work/bookworm-minbase.tar"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$package" "$root/tmp/"
mount -t proc proc "$root/proc"
trap 'umount "$root/proc" 2>/dev/null || true' EXIT
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
as_user() { chroot "$root" su - newcomer -c "$1"; }

failed=0
fail() {
    echo "fresh install test: $*" >&2
    failed=1
}

in_root apt-get update -qq
start=$(date +%s)
in_root apt-get install -y -qq "/tmp/$(basename "$package")" >"$work/install.log" 2>&1 \
    || { tail -n 20 "$work/install.log" >&2; exit 1; }
echo "installed in $(($(date +%s) - start)) s, with: $(grep -c '^Setting up' "$work/install.log") packages set up"
in_root dpkg -L kumoroku | sort >"$work/files"

[ "$(in_root stat -c %Y /usr/share/kumoroku/kumoroku.dat)" = "$(date -d "$edition" +%s)" ] \
    || fail "the installed data file is not dated $edition"
in_root useradd --create-home newcomer

rows=$(as_user 'kumoroku-search --area 03 --format tsv 2>/tmp/status | wc -l; cat /tmp/status')
echo "kumoroku-search --area 03: $rows" | tr '\n' ' '
echo
[ "$(head -n 1 <<<"$rows")" -gt 0 ] || fail "kumoroku-search listed no rows"

# The window on a virtual X server of its own, its frame buffer kept as a
# file to photograph it; the about dialog opened from the keyboard.
in_root apt-get install -y -qq --no-install-recommends xvfb xauth xdotool >/dev/null 2>&1
# shellcheck disable=SC2016 # expanded by the new user's shell
as_user 'mkdir -p /tmp/fb
    Xvfb :7 -screen 0 800x600x24 -fbdir /tmp/fb -nolisten tcp >/dev/null 2>&1 & xvfb=$!
    sleep 2; export DISPLAY=:7
    kumoroku >/tmp/window.log 2>&1 & window_pid=$!
    window=$(xdotool search --sync --classname kumoroku | head -n 1)
    xdotool windowfocus --sync "$window"; sleep 1; cp /tmp/fb/Xvfb_screen0 /tmp/main.xwd
    xdotool key alt+h; sleep 0.5; xdotool key a; sleep 1; cp /tmp/fb/Xvfb_screen0 /tmp/about.xwd
    xdotool key Return; sleep 0.5; xdotool key alt+f; sleep 0.5; xdotool key x; sleep 1
    kill "$window_pid" 2>/dev/null && echo "the window was still open" >>/tmp/window.log
    kill "$xvfb"; wait'
# The frame buffer (XWD, 32 bits a pixel) to PNG, with Python's standard
# library alone.
xwd_to_png() {
    python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
size, order, bpp, stride, width, height, colours = h[0], h[7], h[11], h[12], h[4], h[5], h[19]
assert bpp == 32, "expected 32 bits a pixel"
pixels = data[size + 12 * colours:]
rows = bytearray()
for y in range(height):
    line = pixels[y * stride:y * stride + 4 * width]
    rows.append(0)
    for x in range(0, 4 * width, 4):
        b, g, r = (line[x], line[x + 1], line[x + 2]) if order == 0 else (line[x + 3], line[x + 2], line[x + 1])
        rows += bytes((r, g, b))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY
}
for shot in main about; do
    xwd_to_png "$root/tmp/$shot.xwd" "$work/$shot.png" || fail "no $shot screenshot"
done
echo "window log: $(cat "$root/tmp/window.log")"
echo "in the new user's home: $(cd "$root/home/newcomer" && find . -mindepth 1 | sort | tr '\n' ' ')"

in_root apt-get purge -y -qq kumoroku >"$work/purge.log" 2>&1 || fail "purge failed"
left=()
while read -r path; do
    [ -e "$root$path" ] && [ ! -d "$root$path" ] && left+=("$path")
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left after purge: ${left[*]}"
for folder in /usr/share/kumoroku /usr/libexec/kumoroku /usr/share/doc/kumoroku; do
    [ ! -e "$root$folder" ] || fail "$folder is left after purge"
done
in_root dpkg -s kumoroku >/dev/null 2>&1 && fail "dpkg still knows kumoroku after purge"
[ "$failed" -eq 0 ] && echo "fresh install test: all passed ($(wc -l <"$work/files") paths installed and purged)"
exit "$failed"
