#!/bin/sh
# Runs a command on the current X display (as xvfb-run provides one), with or
# without a window manager:
#   run-with-wm.sh none|openbox COMMAND [ARGS...]
# With openbox, the command starts once the manager has announced itself on
# the root window, and the manager is stopped after it.
set -u
wm=$1
shift
case "$wm" in
none)
    exec "$@"
    ;;
openbox)
    openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
    tries=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ] || ! kill -0 "$wm_pid" 2>/dev/null; then
            echo "run-with-wm.sh: openbox did not start" >&2
            kill "$wm_pid" 2>/dev/null
            exit 1
        fi
        sleep 0.05
    done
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
