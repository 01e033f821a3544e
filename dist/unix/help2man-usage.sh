#!/usr/bin/env bash
# Stands in for the program named in $KUMOROKU_MAN_PROGRAM when help2man runs
# it: --help comes with each usage line and the lines that continue it joined
# into one, which help2man takes whole as the synopsis (a wrapped usage line
# would become an indented paragraph of the description).
set -euo pipefail
if [ "${1:-}" != --help ]; then
    exec "$KUMOROKU_MAN_PROGRAM" "$@"
fi
"$KUMOROKU_MAN_PROGRAM" --help | awk '
    /^Usage: / || /^ +or: / { if (usage != "") print usage; usage = $0; next }
    usage != "" && /^[ \t]+[^ \t]/ { sub(/^[ \t]+/, " "); usage = usage $0; next }
    usage != "" { print usage; usage = "" }
    { print }
    END { if (usage != "") print usage }'
