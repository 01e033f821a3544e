#!/usr/bin/env bash
# Installs a build folder into a scratch DESTDIR, or unpacks a Debian package
# made from it, and checks what landed there: the installed kumoroku-search
# searches the installed data, the programs carry no RUNPATH, the desktop
# file and the metainfo pass their validators, the manual pages render
# cleanly and the bash completion completes.
#   scripts/install-check.sh [BUILD_DIR]            (default build)
#   scripts/install-check.sh BUILD_DIR PACKAGE.deb  (the package built from BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
package=${2:-}
stage=$PWD/$build_dir/install-check
[ "${build_dir#/}" != "$build_dir" ] && stage=$build_dir/install-check
rm -rf "$stage"
if [ -n "$package" ]; then
    dpkg-deb -x "$package" "$stage"
else
    DESTDIR=$stage cmake --install "$build_dir" >/dev/null
fi
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build_dir/CMakeCache.txt")
root=$stage$prefix
app_id=$(sed -n 's/^KUMOROKU_APP_ID:.*=//p' "$build_dir/CMakeCache.txt")
[ -n "$app_id" ] || { echo "install check: no KUMOROKU_APP_ID in $build_dir/CMakeCache.txt" >&2; exit 1; }
edition=$(sed -n 's/^KUMOROKU_DATA_EDITION:.*=//p' "$build_dir/CMakeCache.txt")
failed=0
fail() {
    echo "install check: $*" >&2
    failed=1
}

for file in bin/kumoroku bin/kumoroku-search libexec/kumoroku/kumoroku-help \
    share/kumoroku/kumoroku.dat share/kumoroku/kumoroku.hlp \
    share/man/man1/kumoroku.1.gz share/man/man1/kumoroku-search.1.gz \
    share/bash-completion/completions/kumoroku-search \
    share/icons/hicolor/scalable/apps/$app_id.svg \
    share/icons/hicolor/16x16/apps/$app_id.png share/icons/hicolor/256x256/apps/$app_id.png; do
    [ -f "$root/$file" ] || fail "$file was not installed"
done

# The about dialog shows the data file's time as its edition: the recorded
# one, beside the built program and wherever it is installed.
[ -n "$edition" ] || fail "no KUMOROKU_DATA_EDITION in $build_dir/CMakeCache.txt"
edition_time=$(date -d "${edition:-never}" +%s 2>/dev/null) || edition_time=
for data in "$build_dir/bin/kumoroku.dat" "$root/share/kumoroku/kumoroku.dat"; do
    [ "$(stat -c %Y "$data")" = "$edition_time" ] \
        || fail "$data is dated $(date -u -r "$data" +%FT%TZ), not the edition $edition"
done

# The installed program lies away from any data file: it must find the
# installed one through the data folders (a user folder of its own, empty).
mkdir -p "$stage/home"
run_installed() {
    env -u XDG_RUNTIME_DIR HOME="$stage/home" XDG_DATA_HOME="$stage/home/data" \
        XDG_DATA_DIRS="$root/share" TMPDIR="$stage/" "$root/bin/kumoroku-search" "$@"
}
if run_installed --area 03 --format tsv >"$stage/rows" 2>"$stage/status"; then
    [ -s "$stage/rows" ] || fail "the installed kumoroku-search listed no rows for --area 03"
    "$build_dir/bin/kumoroku-search" --area 03 --format tsv >"$stage/build-rows" 2>/dev/null \
        && ! cmp -s "$stage/rows" "$stage/build-rows" \
        && fail "the installed and the built kumoroku-search list different rows"
else
    fail "the installed kumoroku-search failed: $(cat "$stage/status")"
fi
"$root/bin/kumoroku" --version >/dev/null || fail "kumoroku --version failed"

# A RUNPATH would let a copy run from a folder a user can write load the
# libraries planted beside it.
for program in bin/kumoroku bin/kumoroku-search libexec/kumoroku/kumoroku-help; do
    runpath=$(readelf -d "$root/$program" | grep -E '\((RUNPATH|RPATH)\)' || true)
    [ -z "$runpath" ] || fail "$program has a run path: $runpath"
done

# The pages render without warnings, in UTF-8 ("???" is what the C locale
# makes of "…" and Japanese), and their synopsis is the program's whole usage.
one_line() { tr -s ' \t\n' '   ' | sed 's/^ //; s/ $//'; }
for program in kumoroku kumoroku-search; do
    page=$root/share/man/man1/$program.1.gz
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man --nh --nj -l "$page" 2>/dev/null)
    ! grep -q '???' <<<"$text" || fail "$(basename "$page") has '???': $(grep -m 1 '???' <<<"$text")"
    synopsis=$(awk '/^SYNOPSIS/ { on = 1; next } /^[A-Z]/ { on = 0 } on' <<<"$text" | one_line)
    usage=$("$root/bin/$program" --help | awk '/^Usage: / { on = 1 } /^$/ { on = 0 } on' \
        | sed 's/^Usage: //; s/^ *or: //' | one_line)
    [ -n "$usage" ] || fail "$program --help shows no usage"
    [ "$synopsis" = "$usage" ] \
        || fail "$(basename "$page"): the synopsis '$synopsis' is not the usage '$usage'"
done

# What the completion offers for the words typed so far (the last one is the
# word being completed).
complete_words() {
    bash -c 'source "$1"; shift
        COMP_WORDS=(kumoroku-search "$@"); COMP_CWORD=$#; _kumoroku_search
        echo "${COMPREPLY[*]}"' _ "$root/share/bash-completion/completions/kumoroku-search" "$@"
}
while IFS='|' read -r words expected; do
    read -ra typed <<<"$words"
    completion=$(complete_words "${typed[@]}")
    [ "$completion" = "$expected" ] || fail "bash completion of '$words' gave '$completion', not '$expected'"
done <<'EOF'
--plans fixed,me|fixed,metered-fixed fixed,metered
--th|--threads
--sort mon|MonthlyFeeText MonthlyEstimate
--sort ISDN|Isdn1Text Isdn2Text
--sort Url : DE|desc
EOF

desktop=$root/share/applications/$app_id.desktop
output=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
[ -z "$output" ] || fail "desktop-file-validate: $output"
echo "desktop-file-validate $(basename "$desktop"): ${output:-no output}"
appstreamcli validate --no-net "$root/share/metainfo/$app_id.metainfo.xml" \
    || fail "appstreamcli validate failed"
# The metainfo's screenshot is the one this build made, at its size.
version=$("$root/bin/kumoroku-search" --version | cut -d' ' -f2)
shot=$build_dir/dist/screenshots/kumoroku-$version.png
if [ -f "$shot" ]; then
    png_size() { echo $((16#$(od -An -tx1 -j"$1" -N4 "$shot" | tr -d ' \n'))); }
    grep -q "<image type=\"source\" width=\"$(png_size 16)\" height=\"$(png_size 20)\">.*/kumoroku-$version.png</image>" \
        "$root/share/metainfo/$app_id.metainfo.xml" \
        || fail "the metainfo does not name the screenshot $shot at its size"
else
    fail "the build made no screenshot $shot"
fi

[ "$failed" -eq 0 ] && echo "install check: all passed"
exit "$failed"
