#!/bin/sh
# Runs a command on the current X display (as xvfb-run or xvfb-session.sh
# provide one), with or without a window manager:
#   run-with-wm.sh none|openbox COMMAND [ARGS...]
# It first waits until the display answers. With openbox, the command starts
# once the manager has announced itself on the root window, and the manager
# is stopped after it.
set -u
wm=$1
shift

# Polls a command until it succeeds, for about five seconds at most.
poll() {
    tries=0
    until "$@" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -gt 100 ] && return 1
        sleep 0.05
    done
}

wm_running() {
    kill -0 "$wm_pid" && xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

if ! poll xprop -root; then
    echo "run-with-wm.sh: display $DISPLAY does not answer" >&2
    exit 1
fi

case "$wm" in
none)
    exec "$@"
    ;;
openbox)
    wm_log=$(mktemp)
    attempt=0
    while :; do
        openbox --sm-disable >"$wm_log" 2>&1 &
        wm_pid=$!
        poll wm_running && break
        kill "$wm_pid" 2>/dev/null
        attempt=$((attempt + 1))
        echo "run-with-wm.sh: openbox did not start on $DISPLAY (attempt $attempt):" >&2
        cat "$wm_log" >&2
        if [ "$attempt" -ge 3 ]; then
            rm -f "$wm_log"
            exit 1
        fi
    done
    rm -f "$wm_log"
    "$@"
    status=$?
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
    exit "$status"
    ;;
*)
    echo "usage: run-with-wm.sh none|openbox COMMAND [ARGS...]" >&2
    exit 2
    ;;
esac
