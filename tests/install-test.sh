#!/usr/bin/env bash
# Installs a build into a fresh folder (its name with a space, as a user's may
# have) and checks what the desktop, man and bash find there: the desktop
# entry and its catalogue metadata pass desktop-file-validate and
# appstreamcli validate, name each other, and the manual pages and the
# completion lie where their tools look.
#   install-test.sh BUILD_FOLDER DESKTOP_ID
set -uo pipefail

build=$1
id=$2
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/My Lexido"
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAILED: cmake --install $build"
    exit 1
fi

desktop="$prefix/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
for file in "$prefix/Lexido" "$prefix/lexido-cli" "$desktop" "$metainfo" \
    "$prefix/share/man/man1/lexido-cli.1" "$prefix/share/man/man1/Lexido.1" \
    "$prefix/share/bash-completion/completions/lexido-cli"; do
    [[ -f $file ]] || fail "${file#"$prefix"/} is not installed"
done

if [[ -f $desktop ]]; then
    if ! report=$(desktop-file-validate "$desktop" 2>&1) || grep -qE '(error|warning):' <<<"$report"; then
        fail "desktop-file-validate: $report"
    fi
    grep -qxF "Exec=\"$prefix/Lexido\"" "$desktop" || fail "the desktop entry does not start the installed Lexido"
    # The toolkit's window class of a program named Lexido.
    grep -qxF "StartupWMClass=Lexido-qt" "$desktop" || fail "the desktop entry's StartupWMClass is not Lexido-qt"
fi
if [[ -f $metainfo ]]; then
    # Exit status 0 for a file without errors or warnings.
    if ! report=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
        fail "appstreamcli validate: $report"
    fi
    grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the metadata does not name the desktop entry $id.desktop"
fi

# man finds the pages by name below the installation's share/man.
for page in lexido-cli Lexido; do
    if ! MANPATH="$prefix/share/man" MANWIDTH=80 man "$page" 2>/dev/null | grep -q "SYNOPSIS"; then
        fail "man $page does not show the installed page with MANPATH=$prefix/share/man"
    fi
done

# bash completes lexido-cli once the installed file is sourced.
if ! bash --norc --noprofile -c 'source "$1" && complete -p lexido-cli' _ \
    "$prefix/share/bash-completion/completions/lexido-cli" >/dev/null 2>&1; then
    fail "sourcing the installed completion does not complete lexido-cli"
fi

report_findings "the installation" "the installation's desktop entry, metadata, manual pages and completion are in place and valid"
