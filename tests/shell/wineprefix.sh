#!/bin/sh
# The Wine prefix of the Help tests under Wine:
#   wineprefix.sh make FOLDER [WINDOWS_HOST]   makes it anew (wineboot -i)
#   wineprefix.sh remove FOLDER                ends its server, removes it
# Without Wine, or without the Windows stand-in to run in it (WINDOWS_HOST
# empty), nothing is made and the tests under Wine skip themselves.
set -u
action=$1
WINEPREFIX=$2
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
# No window of Wine's set-up on any display of the caller.
unset DISPLAY WAYLAND_DISPLAY

case "$action" in
make)
    rm -rf "$WINEPREFIX"
    if [ -z "${3:-}" ] || ! command -v wine >/dev/null 2>&1 || ! command -v wineboot >/dev/null 2>&1; then
        echo "wineprefix.sh: no Wine or no Windows stand-in: no prefix made"
        exit 0
    fi
    started=$(date +%s.%N)
    wineboot -i || exit 1
    # The server ends here, with the processes it started without a display:
    # the tests start theirs on their own displays.
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    echo "wineprefix.sh: prefix made in $(awk "BEGIN { print $(date +%s.%N) - $started }") s: $WINEPREFIX"
    ;;
remove)
    if [ -d "$WINEPREFIX" ] && command -v wineserver >/dev/null 2>&1; then
        wineserver -k 2>/dev/null
        wineserver -w 2>/dev/null
    fi
    rm -rf "$WINEPREFIX"
    ;;
*)
    echo "usage: wineprefix.sh make|remove FOLDER [WINDOWS_HOST]" >&2
    exit 2
    ;;
esac
