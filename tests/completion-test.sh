#!/usr/bin/env bash
# Completes command lines of lexido-cli with its bash completion, as bash does
# on Tab, and compares the offers with what each case expects; then checks that
# the completion knows exactly the commands and options that the built tool's
# help names.
#   completion-test.sh COMPLETION_FILE LEXIDO_CLI
set -uo pipefail

completion=$(realpath "$1")
cli=$(realpath "$2")

# shellcheck source=/dev/null
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir folder
touch English.OVD upper.ovd Mixed.Ovd notes.txt old.OVD.txt folder/Inner.OVD

failures=0

# The offers for a command line, sorted, one line: WORDS are the words as bash
# splits them, the last one the word being completed.
offers()
{
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _lexido_cli
    if ((${#COMPREPLY[@]} > 0)); then
        printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' ' -
    else
        echo
    fi
}

sorted()
{
    printf '%s\n' "$@" | LC_ALL=C sort | paste -sd' ' -
}

expect()
{
    local wanted=$1
    shift
    local got
    got=$(offers "$@")
    if [[ $got != "$wanted" ]]; then
        printf 'FAILED: lexido-cli%s\n  expected: %s\n  offered:  %s\n' "$(printf ' [%s]' "${@:2}")" "$wanted" "$got"
        failures=$((failures + 1))
    fi
}

commands="pack unpack list create add delete merge new-words split check import export history restore"
# shellcheck disable=SC2086 # one word per command
all_commands=$(sorted $commands)
# shellcheck disable=SC2086
commands_and_help=$(sorted help $commands)
dictionaries=$(sorted English.OVD Mixed.Ovd folder upper.ovd)
files=$(sorted English.OVD Mixed.Ovd folder notes.txt old.OVD.txt upper.ovd)
formats=$(sorted lines libreoffice hunspell hunspell-personal aspell word firefox vim)
encodings=$(sorted utf-8 cp1252 iso-8859-1 iso-8859-15 koi8-r utf-16le utf-16be)

# Each case: the expected offers (sorted, space-separated; empty for none),
# then the words of the command line, the last one being completed, all
# separated by "|".
cases=(
    # The command, help and the options of the tool itself.
    "$commands_and_help|lexido-cli|"
    "export|lexido-cli|ex"
    "$(sorted -h --help --version)|lexido-cli|-"
    "$all_commands|lexido-cli|help|"
    "new-words|lexido-cli|help|ne"
    "|lexido-cli|help|merge|"
    "|lexido-cli|nosuch|"
    # Dictionaries, .OVD in any case, and folders to look into.
    "$dictionaries|lexido-cli|list|"
    "upper.ovd|lexido-cli|check|u"
    "folder/Inner.OVD|lexido-cli|history|folder/"
    "$dictionaries|lexido-cli|restore|"
    "|lexido-cli|restore|English.OVD|"
    "$dictionaries|lexido-cli|list|--|"
    # Plain files where a text or an output file is expected.
    "$files|lexido-cli|pack|"
    "$dictionaries|lexido-cli|pack|notes.txt|"
    "|lexido-cli|pack|notes.txt|English.OVD|"
    "$files|lexido-cli|split|"
    "$files|lexido-cli|unpack|English.OVD|"
    "notes.txt|lexido-cli|merge|English.OVD|n"
    "$files|lexido-cli|merge|--ignore-proper-nouns|English.OVD|"
    "$files|lexido-cli|export|English.OVD|"
    # Words to add or delete: nothing to offer.
    "|lexido-cli|add|English.OVD|"
    "|lexido-cli|delete|English.OVD|--|-"
    # Options of the command, --help included.
    "$(sorted --force --help --wait)|lexido-cli|add|--"
    "$(sorted --force --help --ignore-proper-nouns --wait)|lexido-cli|merge|English.OVD|notes.txt|--"
    "--words-only|lexido-cli|new-words|--w"
    "--help|lexido-cli|split|-"
    # Values of options, given as the next word or after "=" (which bash
    # makes a word of its own, or not when "=" is taken out of
    # COMP_WORDBREAKS); an option's value is no argument.
    "$formats|lexido-cli|import|English.OVD|notes.txt|--format|"
    "$(sorted hunspell hunspell-personal)|lexido-cli|import|English.OVD|--format|=|h"
    "$formats|lexido-cli|export|English.OVD|--format|="
    "--format=aspell|lexido-cli|export|English.OVD|--format=a"
    "$(sorted iso-8859-1 iso-8859-15)|lexido-cli|export|English.OVD|out.txt|--encoding|iso"
    "$encodings|lexido-cli|import|--encoding|"
    "|lexido-cli|export|English.OVD|--lang|"
    "|lexido-cli|add|English.OVD|--wait|"
    "$dictionaries|lexido-cli|import|--format|lines|"
    "$dictionaries|lexido-cli|import|--format=lines|"
    "$dictionaries|lexido-cli|import|--format|=|lines|"
    "$files|lexido-cli|import|--wait|5|English.OVD|"
)

for case in "${cases[@]}"; do
    # A "|" more, so that an empty last word stays a word.
    IFS='|' read -r -a fields <<<"$case|"
    expect "${fields[@]}"
done

# The commands and each command's options, as the tool's help names them.
help_commands=$("$cli" --help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
if [[ -z $help_commands ]]; then
    echo "FAILED: no command found in '$cli --help'"
    failures=$((failures + 1))
fi
# shellcheck disable=SC2086
expect "$(sorted $help_commands)" "lexido-cli" "help" ""
for command in $help_commands; do
    options=$("$cli" help "$command" | head -n 1 | grep -o -- '--[a-z-]*')
    # shellcheck disable=SC2086
    expect "$(sorted $options --help)" "lexido-cli" "$command" "--"
done

if ((failures > 0)); then
    echo "$failures completion case(s) failed"
    exit 1
fi
echo "every completion case passed"
