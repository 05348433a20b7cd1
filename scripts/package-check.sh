#!/usr/bin/env bash
# Builds the Debian package from a copy of the source tree in a scratch
# folder (dpkg-buildpackage writes beside the tree it builds, so the checkout
# itself stays as it is) and checks it:
#   - lintian finds no error (its warnings are printed);
#   - unpacked into a scratch root (dpkg -x), the tree passes
#     appstreamcli validate-tree and desktop-file-validate;
#   - bin/ holds lexido and lexido-cli, and no Orvel32.exe lies in a folder
#     of programs; lexido-cli links the shared ICU;
#   - started under Xvfb, lexido's windows carry the desktop entry's
#     StartupWMClass as their window class, and an icon.
#   package-check.sh [KEEP_FOLDER]   the .deb is copied there when given
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
keep=${1:-}
source tests/checks.sh

work=$(mktemp -d)
xvfb=
cleanup() {
    if [[ -n $xvfb ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The tree as it is, build folders and git's own files left out: the tracked
# and the new files of a git checkout, else everything but build*/.
mkdir -p "$work/src"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
        tar --null -T - -cf - | tar -xf - -C "$work/src"
else
    tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$work/src"
fi

started=$SECONDS
if ! (cd "$work/src" && dpkg-buildpackage -b -us -uc) >"$work/build.log" 2>&1; then
    tail -n 25 "$work/build.log"
    echo "FAILED: dpkg-buildpackage -b -us -uc (log above)"
    exit 1
fi
echo "package built in $((SECONDS - started)) s"
debs=("$work"/lexido_*.deb)
deb=${debs[0]}
[[ -f $deb ]] || { echo "FAILED: no lexido_*.deb was built"; exit 1; }
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"
[[ -z $keep ]] || cp "$deb" "$keep/"

# lintian: errors fail the check, warnings are shown.
echo "lintian:"
if ! lintian --fail-on error --allow-root "$deb" >"$work/lintian.log" 2>&1; then
    fail "lintian reports errors"
fi
sed 's/^/  /' "$work/lintian.log"
grep -q '^E: ' "$work/lintian.log" && fail "lintian reports errors"

tree="$work/root"
dpkg -x "$deb" "$tree"
echo "package contents:"
(cd "$tree" && find . -type f -o -type l | sort | sed 's/^\./  /')

for program in usr/bin/lexido usr/bin/lexido-cli; do
    [[ -x $tree/$program ]] || fail "$program is not in the package"
done
unexpected=$(find "$tree"/usr/bin -mindepth 1 ! -name lexido ! -name lexido-cli -printf '%f\n')
[[ -z $unexpected ]] || fail "usr/bin holds more than the programs: $unexpected"
for folder in bin sbin usr/bin usr/sbin usr/games usr/local/bin usr/local/sbin; do
    if [[ -d $tree/$folder ]] && find "$tree/$folder" -iname 'orvel32*' | grep -q .; then
        fail "the stand-in host editor lands on the PATH in $folder"
    fi
done
[[ -f $tree/usr/share/lexido/Sample.OVD ]] || fail "usr/share/lexido/Sample.OVD is not in the package"
for size in 16 24 32 48 64 128 256; do
    [[ -f $tree/usr/share/icons/hicolor/${size}x$size/apps/lexido.project.Lexido.png ]] ||
        fail "no ${size}x$size icon in the hicolor theme"
done
[[ -f $tree/usr/share/icons/hicolor/scalable/apps/lexido.project.Lexido.svg ]] || fail "no scalable icon"
for page in lexido.1.gz lexido-cli.1.gz; do
    [[ -f $tree/usr/share/man/man1/$page ]] || fail "no manual page $page"
done
[[ -f $tree/usr/share/bash-completion/completions/lexido-cli ]] || fail "no bash completion of lexido-cli"
[[ -f $tree/usr/share/doc/lexido/copyright ]] || fail "no copyright file"
if ! readelf -d "$tree/usr/bin/lexido-cli" | grep -q 'NEEDED.*libicuuc\.so'; then
    fail "lexido-cli does not link the shared ICU"
fi

desktop="$tree/usr/share/applications/lexido.project.Lexido.desktop"
if [[ -f $desktop ]]; then
    if ! report=$(desktop-file-validate "$desktop" 2>&1) || [[ -n $report ]]; then
        fail "desktop-file-validate: $report"
    fi
    grep -qx 'Exec=lexido' "$desktop" || fail "the desktop entry does not start lexido by name"
    grep -qx 'Icon=lexido.project.Lexido' "$desktop" || fail "the desktop entry does not take the theme's icon"
else
    fail "no desktop entry in usr/share/applications"
fi
# Exit status 0 without errors or warnings (infos and pedantic notes pass).
if ! report=$(appstreamcli validate-tree --no-net "$tree" 2>&1); then
    fail "appstreamcli validate-tree: $report"
fi

# The window class the toolkit gives the windows is the desktop entry's
# StartupWMClass, and the windows have an icon. The program runs from the
# scratch root in a fresh Xvfb, with a home and runtime folder of its own.
if [[ -f $desktop ]] && command -v Xvfb >/dev/null && command -v xprop >/dev/null; then
    wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
    mkdir -p "$work/home" "$work/runtime"
    chmod 700 "$work/runtime"
    number=$(($(od -An -N2 -tu2 /dev/urandom) % 20000 + 1000))
    Xvfb ":$number" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
    export DISPLAY=":$number"
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config" \
        XDG_DATA_HOME="$work/home/.local/share" QT_QPA_PLATFORM=xcb \
        "$tree/usr/bin/lexido" >"$work/lexido.log" 2>&1 &
    program=$!
    window=
    for _ in $(seq 100); do
        # The first mapped window of the program's class.
        window=$(xwininfo -root -tree 2>/dev/null | awk -v class="\"$wm_class\")" \
            '$0 ~ class && $0 !~ /has no name/ {print $1; exit}')
        [[ -n $window ]] && xprop -id "$window" WM_CLASS 2>/dev/null | grep -q . && break
        window=
        sleep 0.1
    done
    if [[ -z $window ]]; then
        fail "no window of class \"$wm_class\" (StartupWMClass) appeared: $(xwininfo -root -tree | grep -c '"') windows"
    else
        echo "window $window: $(xprop -id "$window" WM_CLASS)"
        xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (16 x 16)' || fail "the window has no icon"
    fi
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
else
    echo "no Xvfb or xprop: the window class is not checked"
fi

report_findings "the package" "the package builds, lintian finds no error, and its tree validates"
