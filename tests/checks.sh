# The findings of a checking script, sourced by it: fail counts and prints
# one, report_findings ends the script with status 1 and their count, or with
# its success line.
failures=0

fail()
{
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# report_findings WHAT SUCCESS_LINE
report_findings()
{
    if ((failures > 0)); then
        echo "$failures problem(s) in $1"
        exit 1
    fi
    echo "$2"
}
