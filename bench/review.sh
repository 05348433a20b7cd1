#!/usr/bin/env bash
# The review of new words against `lexido-cli new-words` on the same
# dictionary and the same 20 MB text, both as whole processes: the window
# program (bench/review_timer.cpp) starts, loads the dictionary, reads the
# text and paints the dialog's list of candidates, then ends; the command
# prints the same candidates. Target: the list shows within 2 times the
# command's time.
#
#   bench/review.sh [BUILD-FOLDER]
#
# Two cases, both on the real-text corpus of bench/corpus.sh (20 MB of
# UTF-8): into an empty dictionary, and into the generated 50,000-lemma
# dictionary with every second of its new words ignored (so that both programs
# read and apply a large ignored file). The dialog draws offscreen
# (QT_QPA_PLATFORM), so no X server is needed. Without a folder the programs
# are built in build-bench; a given folder must be configured with
# -DCMAKE_BUILD_TYPE=Release -DLEXIDO_BUILD_BENCH=ON. LEXIDO_REVIEW_RUNS sets
# hyperfine's runs (10).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export PYTHONPATH="$ROOT/bench${PYTHONPATH:+:$PYTHONPATH}"
build=${1:-$ROOT/build-bench}
runs=${LEXIDO_REVIEW_RUNS:-10}

missing=()
for pkg in hyperfine python3 locales; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

if [[ -z ${1:-} ]]; then
    cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXIDO_BUILD_BENCH=ON \
        -DLEXIDO_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target lexido-cli lexido_benchdata lexido_review_timer

CLI=$build/cli/lexido-cli
TIMER=$build/bench/lexido_review_timer

WORK=$(mktemp -d "${TMPDIR:-/tmp}/lexido-review.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# Both programs in one locale (the collation of the lists), the dialog
# offscreen.
{ export LC_ALL=en_US.UTF-8; } 2>/dev/null || { export LC_ALL=C.UTF-8; } 2>/dev/null
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

echo "== data in $WORK" >&2
bash "$ROOT/bench/corpus.sh" "$WORK/real" >&2
TEXT=$WORK/real/real-20m.txt
mkdir "$WORK/empty" "$WORK/full"
"$CLI" create "$WORK/empty/Empty.OVD" >/dev/null
"$build/bench/lexido_benchdata" "$WORK/generated" --no-big >/dev/null
mv "$WORK/generated/words.OVD" "$WORK/full/Words.OVD"
# The ignored words: Windows-1252, one a line (CR LF), beside the dictionary.
mkdir -p "$WORK/full/.lexido/Words.OVD"
"$CLI" new-words "$WORK/full/Words.OVD" "$TEXT" --words-only | awk 'NR % 2 == 0 { printf "%s\r\n", $0 }' |
    iconv -f UTF-8 -t CP1252 >"$WORK/full/.lexido/Words.OVD/ignored"

q() { printf '%q' "$1"; }

# NAME DICT: checks that the review lists every word new-words finds (the
# ignored ones among them), then times the two side by side; new-words reads
# the ignored file as the review does.
measure() {
    local name=$1 dict=$2
    local cli_words timer_rows
    cli_words=$("$CLI" new-words "$dict" "$TEXT" --show-ignored | wc -l)
    timer_rows=$("$TIMER" "$dict" "$TEXT")
    if [[ $cli_words != "$timer_rows" ]]; then
        echo "$name: new-words gives $cli_words words, the review $timer_rows" >&2
        exit 1
    fi
    echo "$cli_words" >"$WORK/$name.words"
    hyperfine -N --style basic --warmup 1 --runs "$runs" --export-json "$WORK/$name.json" \
        -n "new-words" "$(q "$CLI") new-words $(q "$dict") $(q "$TEXT")" \
        -n "review" "$(q "$TIMER") $(q "$dict") $(q "$TEXT")"
}

measure empty "$WORK/empty/Empty.OVD"
measure full "$WORK/full/Words.OVD"

python3 - "$WORK" <<'EOF'
import json
import sys

from table import print_table

work = sys.argv[1]
rows = []
for name, label in (("empty", "20 MB into an empty dictionary"),
                    ("full", "20 MB into 50,000 lemmata, half ignored")):
    results = {r["command"]: r for r in json.load(open(f"{work}/{name}.json"))["results"]}
    words = int(open(f"{work}/{name}.words").read())
    ours, theirs = results["review"]["median"], results["new-words"]["median"]
    ratio = ours / theirs
    cpu = (results["review"]["user"] + results["review"]["system"]) / \
        (results["new-words"]["user"] + results["new-words"]["system"])
    rows.append((f"Review list shown, {label} ({words} words)", f"{ours * 1e3:.0f} ms",
                 f"new-words {theirs * 1e3:.0f} ms", f"{ratio:.2f}", f"{cpu:.2f}", "<= 2.00",
                 "PASS" if ratio <= 2 else "MISS"))
print_table(("Measure", "Lexido", "Reference", "Ratio", "CPU ratio", "Target", "Result"), rows,
            "Review of new words against lexido-cli new-words: whole processes, hyperfine medians")
EOF
