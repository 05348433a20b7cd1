#!/bin/sh
# Runs a command on the current X display (as xvfb-run or xvfb-session.sh
# provide one), with or without a window manager, or in a Wayland session:
#   run-with-wm.sh none|openbox|weston COMMAND [ARGS...]
# It first waits until the display answers. With openbox, the command starts
# once the manager has announced itself on the root window, and the manager
# is stopped after it. With weston, a Wayland compositor runs in a window on
# that display (its X11 back end, which has a seat: input reaches it through
# that display), with Xwayland for X programs; the command runs in that
# session (WAYLAND_DISPLAY, XDG_RUNTIME_DIR, and DISPLAY naming Xwayland),
# and LEXIDO_TEST_SEAT_DISPLAY names the display that feeds the
# compositor's input, where a test's pointer moves as a user's does.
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
weston)
    runtime=$(mktemp -d)
    chmod 700 "$runtime"
    socket=lexido-test
    # Drawn by the processor (pixman): a virtual display has no graphics
    # card, and software OpenGL takes seconds to start.
    XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --use-pixman --width=1024 --height=768 --xwayland \
        --socket="$socket" --idle-time=0 --log="$runtime/weston.log" >/dev/null 2>&1 &
    wm_pid=$!
    xwayland_listening() {
        kill -0 "$wm_pid" && grep -q 'xserver listening on display' "$runtime/weston.log" 2>/dev/null
    }
    tries=0
    until xwayland_listening; do
        tries=$((tries + 1))
        [ "$tries" -gt 400 ] && break
        sleep 0.05
    done
    if ! xwayland_listening; then
        echo "run-with-wm.sh: weston with Xwayland did not start on $DISPLAY:" >&2
        cat "$runtime/weston.log" >&2
        kill "$wm_pid" 2>/dev/null
        wait "$wm_pid" 2>/dev/null
        rm -rf "$runtime"
        exit 1
    fi
    xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$runtime/weston.log" | head -n 1)
    LEXIDO_TEST_SEAT_DISPLAY=$DISPLAY DISPLAY=$xwayland WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$runtime \
        XDG_SESSION_TYPE=wayland "$@"
    status=$?
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
    rm -rf "$runtime"
    exit "$status"
    ;;
*)
    echo "usage: run-with-wm.sh none|openbox|weston COMMAND [ARGS...]" >&2
    exit 2
    ;;
esac
