# shellcheck shell=bash
# Sourced: a virtual X server of its own under the openbox window manager, so
# that windows get real frames.
#   start_display WORKDIR GEOMETRY [none]
#                                    sets and exports DISPLAY; returns 1, with
#                                    the server's log on stderr, if it fails;
#                                    with "none", no window manager
#   stop_display                     ends what start_display started
#   need_tools TOOL...               exits 77 (a skipped test) unless each
#                                    tool is installed
# Needs Xvfb and openbox (scripts/deps.sh installs them).

DISPLAY_PIDS=()

need_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
            exit 77
        fi
    done
}

start_display() {
    local work="$1" geometry="$2" manager="${3:-openbox}" i
    # -displayfd: the server picks a free display and writes its number.
    Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$work/display-number" 2>"$work/xvfb.log" &
    DISPLAY_PIDS+=($!)
    for ((i = 0; i < 200; i++)); do
        [ -s "$work/display-number" ] && break
        sleep 0.05
    done
    if [ ! -s "$work/display-number" ]; then
        echo "Xvfb did not start" >&2
        cat "$work/xvfb.log" >&2
        return 1
    fi
    DISPLAY=":$(head -n 1 "$work/display-number")"
    export DISPLAY

    [ "$manager" = none ] && return 0
    # Ready once it has claimed the root window; without xprop, a second.
    # Under load openbox at times fails to open a display that has just come
    # up, and exits: it is started again.
    local manager_pid="" starts=0
    for ((i = 0; i < 400; i++)); do
        if [ -z "$manager_pid" ] || ! kill -0 "$manager_pid" 2>/dev/null; then
            [ "$starts" -ge 5 ] && break
            openbox --sm-disable >>"$work/openbox.log" 2>&1 &
            manager_pid=$!
            DISPLAY_PIDS+=("$manager_pid")
            starts=$((starts + 1))
        fi
        if command -v xprop >/dev/null 2>&1; then
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        elif [ "$i" -ge 20 ]; then
            return 0
        fi
        sleep 0.05
    done
    echo "openbox did not start" >&2
    cat "$work/openbox.log" >&2
}

stop_display() {
    local pid
    for pid in "${DISPLAY_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${DISPLAY_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    DISPLAY_PIDS=()
}
