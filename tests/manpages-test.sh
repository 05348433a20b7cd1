#!/usr/bin/env bash
# Checks the manual pages of a build: each renders through man and groff
# without a warning, and lexido-cli.1 describes exactly the commands that the
# built tool's help lists, each with every option of its usage line, and the
# tool's options and exit statuses.
#   manpages-test.sh MAN1_FOLDER LEXIDO_CLI
set -uo pipefail

folder=$1
cli=$2
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

pages=("$folder"/*.1)
if [[ ! -f ${pages[0]} ]]; then
    fail "no manual page in $folder"
    exit 1
fi
[[ -f $folder/lexido-cli.1 ]] || fail "$folder/lexido-cli.1 is missing"

for page in "${pages[@]}"; do
    if ! warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
        [[ -n $warnings ]]; then
        fail "man -l $page: $warnings"
    fi
    if ! warnings=$(groff -man -ww -z "$page" 2>&1) || [[ -n $warnings ]]; then
        fail "groff $page: $warnings"
    fi
done

# The page's source with "\-" as "-", and the lines of one of its sections
# (.SH NAME) or subsections (.SS NAME), up to the next heading of the same
# level or above.
source_text=$(sed 's/\\-/-/g' "$folder/lexido-cli.1")
section()
{
    awk -v level="$1" -v name="$2" '
        /^\.SH/ || (level == ".SS" && /^\.SS/) { inside = 0 }
        {
            heading = $0
            sub(/^\.S[HS] +/, "", heading)
            gsub(/"/, "", heading)
        }
        index($0, level) == 1 && heading == name { inside = 1; next }
        inside' <<<"$source_text"
}

# Whether TEXT names OPTION as a whole word ("-h" is not "--help").
names_option()
{
    grep -qE -e "(^|[^a-z-])$2([^a-z-]|\$)" <<<"$1"
}

commands=$("$cli" --help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[[ -n $commands ]] || fail "no command found in '$cli --help'"
for command in $commands; do
    text=$(section .SS "$command")
    if [[ -z $text ]]; then
        fail "lexido-cli.1 has no section '.SS $command'"
        continue
    fi
    for option in $("$cli" help "$command" | head -n 1 | grep -o -- '--[a-z-]*'); do
        names_option "$text" "$option" || fail "lexido-cli.1 does not name $option under $command"
    done
done
# A section of a command that the tool no longer has.
for heading in $(section .SH COMMANDS | sed -n 's/^\.SS \([^ ]*\).*/\1/p'); do
    grep -qx -e "$heading" <<<"$commands" || fail "lexido-cli.1 describes '$heading', which '$cli --help' does not list"
done

overview=$("$cli" --help)
options=$(section .SH OPTIONS)
for option in $(sed -n 's/^  \(-.*[^ ]\)  .*/\1/p' <<<"$overview" | tr ',' ' '); do
    names_option "$options" "$option" || fail "lexido-cli.1 does not name the option $option under OPTIONS"
done
statuses=$(section .SH "EXIT STATUS")
for status in $(sed -n 's/^Exit status: //p' <<<"$overview" | grep -o '[0-9]\+' | paste -sd' ' -); do
    grep -qx -e "\.B $status" <<<"$statuses" || fail "lexido-cli.1 does not describe the exit status $status"
done

report_findings "the manual pages" "the manual pages render cleanly and match lexido-cli's help"
