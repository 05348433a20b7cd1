#!/bin/sh
# Runs a command in a fresh Xvfb session of its own, with or without a window
# manager (see run-with-wm.sh):
#   xvfb-session.sh none|openbox|weston COMMAND [ARGS...]
# Each session takes a display number at random from a wide range, so that
# sessions starting at the same moment, or right after one another, neither
# share a display nor reach a server that is still shutting down on a
# number just given up (which xvfb-run -a can do). The server is gone when
# this script ends.
set -u
here=$(dirname "$0")
work=$(mktemp -d)
server=

stop() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$work"
}
trap 'stop; exit 1' INT TERM HUP

# Starts Xvfb on a random display; succeeds once it accepts connections.
start_server() {
    number=$(( $(od -An -N2 -tu2 /dev/urandom) % 20000 + 1000 ))
    : >"$work/ready"
    Xvfb ":$number" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/ready" 2>"$work/log" &
    server=$!
    tries=0
    until [ -s "$work/ready" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ] || ! kill -0 "$server" 2>/dev/null; then
            kill "$server" 2>/dev/null
            wait "$server" 2>/dev/null
            server=
            return 1
        fi
        sleep 0.05
    done
}

attempt=0
until start_server; do
    attempt=$((attempt + 1))
    if [ "$attempt" -ge 5 ]; then
        echo "xvfb-session.sh: Xvfb did not start:" >&2
        cat "$work/log" >&2
        stop
        exit 1
    fi
done

DISPLAY=:$number
export DISPLAY
unset XAUTHORITY WAYLAND_DISPLAY
"$here/run-with-wm.sh" "$@"
status=$?
stop
exit "$status"
