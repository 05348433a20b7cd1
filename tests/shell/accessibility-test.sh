#!/bin/sh
# What screen readers see of Lexido: runs accessibility_walk.py on the
# current X display (as xvfb-session.sh provides one), in a D-Bus session of
# its own where the accessibility bus is started on demand.
#   accessibility-test.sh LEXIDO SAMPLE_DICTIONARY
# Ends with 77 (skipped) when the accessibility bus (at-spi2-core), its
# Python binding (python3-pyatspi), dbus-run-session or xdotool is missing.
set -u
here=$(dirname "$0")
# The system's Python, which the Debian binding is installed for.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

missing=
[ -x /usr/libexec/at-spi-bus-launcher ] || missing="$missing at-spi2-core"
"$python" -c 'import pyatspi' 2>/dev/null || missing="$missing python3-pyatspi"
command -v dbus-run-session >/dev/null 2>&1 || missing="$missing dbus-run-session"
command -v xdotool >/dev/null 2>&1 || missing="$missing xdotool"
if [ -n "$missing" ]; then
    echo "SKIPPED: the accessibility test needs:$missing"
    exit 77
fi
exec dbus-run-session -- "$python" "$here/accessibility_walk.py" "$@"
