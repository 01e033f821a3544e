#!/usr/bin/env bash
# Builds the Debian packages twice from the same commit, one after the other,
# in two different folders, time zones, locales and umasks, and fails unless
# the two builds' .deb files are byte for byte the same.
#   scripts/reproducible-check.sh    ->  build-reproducible/{first,second}
set -euo pipefail
cd "$(dirname "$0")/.."

top=$PWD/build-reproducible
rm -rf "$top"
mkdir -p "$top"
# The second build's folder is deeper and named differently, so a build path
# that reached a file would show.
first=$top/first
second=$top/second/built/elsewhere

(umask 022 && TZ=UTC LC_ALL=C.UTF-8 bash scripts/package.sh "$first") >"$top/first.log" 2>&1 \
    || { tail -n 40 "$top/first.log" >&2; exit 1; }
(umask 002 && TZ=Asia/Tokyo LC_ALL=C bash scripts/package.sh "$second") >"$top/second.log" 2>&1 \
    || { tail -n 40 "$top/second.log" >&2; exit 1; }

failed=0
for deb in "$first"/*.deb; do
    name=$(basename "$deb")
    if cmp -s "$deb" "$second/$name"; then
        echo "same: $(sha256sum "$deb" | cut -d' ' -f1)  $name"
    else
        echo "DIFFERENT: $name" >&2
        sha256sum "$deb" "$second/$name" >&2
        failed=1
    fi
done
exit "$failed"
