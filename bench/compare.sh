#!/usr/bin/env bash
# Measures Lexido against the usual tools on the same generated data, in one
# run, and prints the times, the ratios and the targets they are held to.
#
#   bench/compare.sh
#
# Steps: build Release in build-bench/ (Ninja) with the benchmarks; make sure
# hyperfine and the en_US.UTF-8 locale are there (apt-get, through sudo when
# not root); generate the data into a temporary folder; run lexido_bench and
# the command-line comparisons (list, merge, import and export of a word list,
# split, the import of 10 million lines); print the table. Takes a few minutes
# on two cores.
# LEXIDO_BENCH_BUILD_DIR chooses another build folder.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The tables' printer, bench/table.py, for the scripts' Python steps.
export PYTHONPATH="$ROOT/bench${PYTHONPATH:+:$PYTHONPATH}"
BUILD=${LEXIDO_BENCH_BUILD_DIR:-$ROOT/build-bench}
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
    SUDO=(sudo)
fi

say() { printf '\n== %s\n' "$*" >&2; }

# ---- tools and the locale ----

missing=()
for pkg in cmake ninja-build g++ libicu-dev libbenchmark-dev zlib1g-dev hyperfine python3 locales time; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    say "installing ${missing[*]}"
    "${SUDO[@]}" apt-get update -qq
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

if ! locale -a 2>/dev/null | grep -qix 'en_US\.utf-\?8'; then
    say "generating the en_US.UTF-8 locale"
    if [ -f /etc/locale.gen ] && grep -q '^# *en_US\.UTF-8 UTF-8' /etc/locale.gen; then
        "${SUDO[@]}" sed -i 's/^# *\(en_US\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    elif ! { [ -f /etc/locale.gen ] && grep -q '^en_US\.UTF-8 UTF-8' /etc/locale.gen; }; then
        echo 'en_US.UTF-8 UTF-8' | "${SUDO[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${SUDO[@]}" locale-gen
fi

# ---- build ----

say "building Release in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXIDO_BUILD_BENCH=ON \
    -DLEXIDO_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target lexido_bench lexido_benchdata lexido-cli

BENCH=$BUILD/bench/lexido_bench
BENCHDATA=$BUILD/bench/lexido_benchdata
CLI=$BUILD/cli/lexido-cli

# ---- data ----

WORK=$(mktemp -d "${TMPDIR:-/tmp}/lexido-compare.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
DATA=$WORK/data
say "generating the data in $DATA"
"$BENCHDATA" "$DATA"

# Every command runs in one locale: the collation of the dictionaries, and the
# one the reference sort uses. (A shell started before the locale was made
# warns that it cannot switch itself; the commands it starts can.)
{ export LC_ALL=en_US.UTF-8; } 2>/dev/null

# hyperfine -N splits commands like a shell: quote the paths.
q() { printf '%q' "$1"; }

# ---- in-process figures ----

say "lexido_bench (medians of 3 repetitions)"
"$BENCH" --benchmark_format=json --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.3 >"$WORK/bench.json"

# ---- load against sort ----

say "load of the 480 KB list against sort"
hyperfine -N --style basic --warmup 3 --runs 30 --export-json "$WORK/sort.json" \
    -n "sort" "sort $(q "$DATA/words-shuffled.txt")" \
    -n "lexido-cli list" "$(q "$CLI") list $(q "$DATA/words-shuffled.OVD")"

# ---- merge against tr | tr | sort -u ----

say "merge of the 20 MB text"
cat >"$WORK/tr-sort.sh" <<'EOF'
tr -cs 'A-Za-z\300-\377'"'" '\n' < "$1" | tr A-Z a-z | LC_ALL=C sort -u > /dev/null
EOF
# One run first, to show its outcome (and to stop here if it fails).
cp "$DATA/words.OVD" "$WORK/merge.OVD"
"$CLI" merge "$WORK/merge.OVD" "$DATA/text-20m.txt" >&2
hyperfine -N --style basic --warmup 1 --runs 5 --export-json "$WORK/merge.json" \
    --prepare "cp $(q "$DATA/words.OVD") $(q "$WORK/merge.OVD")" \
    -n "lexido-cli merge" "$(q "$CLI") merge $(q "$WORK/merge.OVD") $(q "$DATA/text-20m.txt")" \
    -n "tr | tr | sort -u" "bash $(q "$WORK/tr-sort.sh") $(q "$DATA/text-20m.txt")"

# ---- import and export of a word list against sort -u ----

say "import and export of the 50,000-word list"
# The generated list as users' word lists come: UTF-8, one word a line (LF),
# shuffled, so that the import has to sort it.
WL=$WORK/wordlist
mkdir "$WL" "$WL/import"
iconv -f CP1252 -t UTF-8 "$DATA/words-shuffled.txt" | tr -d '\r' >"$WL/list.txt"
# Each import starts from a new empty dictionary, without the kept versions of
# the runs before it.
cat >"$WORK/fresh.sh" <<'EOF'
rm -rf "$1/.lexido" "$1/words.OVD" && "$2" create "$1/words.OVD"
EOF
# One run first, to show its outcome; its dictionary is the one exported.
bash "$WORK/fresh.sh" "$WL/import" "$CLI"
"$CLI" import "$WL/import/words.OVD" "$WL/list.txt" >&2
cp "$WL/import/words.OVD" "$WL/words.OVD"
"$CLI" export "$WL/words.OVD" "$WL/export.txt" --format lines >&2
hyperfine -N --style basic --warmup 3 --runs 30 --export-json "$WORK/wordlist.json" \
    --prepare "bash $(q "$WORK/fresh.sh") $(q "$WL/import") $(q "$CLI")" \
    --prepare "rm -f $(q "$WL/export.txt")" \
    --prepare "rm -f $(q "$WL/sorted.txt")" \
    -n "lexido-cli import" "$(q "$CLI") import $(q "$WL/import/words.OVD") $(q "$WL/list.txt")" \
    -n "lexido-cli export" "$(q "$CLI") export $(q "$WL/words.OVD") $(q "$WL/export.txt") --format lines" \
    -n "sort -u" "sort -u $(q "$WL/list.txt") -o $(q "$WL/sorted.txt")"

# ---- split against GNU split ----

say "split of the 200 MB text"
mkdir "$WORK/split-lexido" "$WORK/split-gnu"
BIG=$WORK/split-lexido/text-200m.txt
mv "$DATA/text-200m.txt" "$BIG"
cat >"$WORK/clean.sh" <<'EOF'
find "$1" -mindepth 1 ! -name text-200m.txt -delete
EOF
hyperfine -N --style basic --warmup 1 --runs 3 --export-json "$WORK/split.json" \
    --prepare "bash $(q "$WORK/clean.sh") $(q "$WORK/split-lexido")" \
    --prepare "bash $(q "$WORK/clean.sh") $(q "$WORK/split-gnu")" \
    -n "lexido-cli split" "$(q "$CLI") split $(q "$BIG")" \
    -n "split -C 65536" "split -C 65536 $(q "$BIG") $(q "$WORK/split-gnu/x")"

# ==== begin: whole processes at start-up (unpack, list, --help) ====
# lexido-cli as short runs meet it, beside the tools one would use instead,
# in one hyperfine run: unpack of the 50,000-lemma dictionary against gzip -dc
# of the same text (compressed beforehand); list of that dictionary (saved by
# us, so in order) against the locale's sort of the same words in the same
# order; list of a dictionary packed from the shuffled words against sort of
# those; --help against /bin/true. Prints its own rows with the in-process
# unpack throughput.
say "process start: unpack, list and --help"
START=$WORK/start
mkdir "$START"
gzip -c "$DATA/words-sorted.txt" >"$START/words.txt.gz"
iconv -f CP1252 -t UTF-8 "$DATA/words-sorted.txt" | tr -d '\r' >"$START/words-sorted.txt"
iconv -f CP1252 -t UTF-8 "$DATA/words-shuffled.txt" | tr -d '\r' >"$START/words-shuffled.txt"
"$CLI" pack "$DATA/words-shuffled.txt" "$START/shuffled.OVD" >&2
# The outputs must be the same words as sort's input before they are timed.
"$CLI" list "$DATA/words.OVD" | cmp -s - "$START/words-sorted.txt" || {
    echo "lexido-cli list does not give the sorted words" >&2
    exit 1
}
hyperfine -N --style basic --warmup 5 --runs 50 --export-json "$WORK/start.json" \
    -n "unpack" "$(q "$CLI") unpack $(q "$DATA/words.OVD")" \
    -n "gzip -dc" "gzip -dc $(q "$START/words.txt.gz")" \
    -n "list sorted" "$(q "$CLI") list $(q "$DATA/words.OVD")" \
    -n "sort sorted" "sort $(q "$START/words-sorted.txt")" \
    -n "list shuffled" "$(q "$CLI") list $(q "$START/shuffled.OVD")" \
    -n "sort shuffled" "sort $(q "$START/words-shuffled.txt")" \
    -n "help" "$(q "$CLI") --help" \
    -n "/bin/true" "/bin/true"
python3 - "$WORK" "$(stat -c %s "$DATA/words.OVD")" <<'EOF_START'
import json
import sys

from table import print_table

work, dict_size = sys.argv[1], int(sys.argv[2])
results = json.load(open(f"{work}/start.json"))["results"]
run = {r["command"]: r["median"] for r in results}
# Processor time (user + system, means) beside the wall clock: on a busy
# machine the wall clock of a short run is mostly waiting for a processor.
cpu = {r["command"]: r["user"] + r["system"] for r in results}
# The unpack benchmark's median: bytes per second of wall-clock time, and of
# the processor time it got (the two differ on a busy machine).
unpack_bps = unpack_cpu_bps = None
for b in json.load(open(f"{work}/bench.json"))["benchmarks"]:
    if b.get("run_name", b["name"]).removesuffix("/real_time") == "BM_Unpack" and \
            b.get("aggregate_name", "median") == "median":
        unpack_bps = b["bytes_per_second"]
        unpack_cpu_bps = unpack_bps * b["real_time"] / b["cpu_time"]

def ms(s):
    return f"{s * 1e3:.2f} ms"

rows = []
for name, ours, ref, limit, label in (
        (f"unpack {dict_size / 1e3:.0f} KB dict vs gzip -dc", "unpack", "gzip -dc", 0.6, "<= 0.60"),
        ("list (in order) vs sort", "list sorted", "sort sorted", 0.25, "<= 0.25"),
        ("list (other order) vs sort", "list shuffled", "sort shuffled", 0.5, "<= 0.50"),
        ("--help vs /bin/true", "help", "/bin/true", 1.25, "<= 1.25 (close)")):
    ratio = run[ours] / run[ref]
    rows.append((name, ms(run[ours]), f"{ref} {ms(run[ref])}", f"{ratio:.2f}", f"{cpu[ours] / cpu[ref]:.2f}", label,
                 "PASS" if ratio <= limit else "MISS"))
if unpack_bps:
    rows.append(("unpack in-process, reused buffer", f"{unpack_bps / 1e9:.2f} GB/s",
                 f"({unpack_cpu_bps / 1e9:.2f} GB/s of CPU time)", "", "", ">= 1 GB/s",
                 "PASS" if unpack_bps >= 1e9 else "MISS"))
print_table(("Process start (hyperfine medians)", "Lexido", "Reference", "Ratio", "CPU ratio", "Target", "Result"),
            rows)
EOF_START
# ==== end: whole processes at start-up ====

# ==== BEGIN real-text merge (whole processes on text that Debian packages ship) ====
# The corpus (bench/corpus.sh): 20 MB of vim's documentation and Italian
# fortunes in UTF-8, the same ten times over (200 MB), and the 20 MB in
# Windows-1252. Every merge starts from an empty dictionary and does all that
# a merge does (folder lock, fsync, hash check, kept version). The C pipeline
# runs wholly in the C locale, its sort too (the faster reference); the UTF-8
# one in en_US.UTF-8. /usr/bin/time (Debian package time) gives peak memory.
say "merge of real text"
if [ ! -x /usr/bin/time ]; then
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >&2
fi
REAL=$WORK/real
bash "$ROOT/bench/corpus.sh" "$REAL" "$CLI" >&2
cat >"$WORK/real-empty.sh" <<'EOS'
rm -rf "$1" && mkdir -p "$1" && "$2" create "$1/words.OVD" >/dev/null
EOS
cat >"$WORK/real-c.sh" <<'EOS'
LC_ALL=C tr -cs A-Za-z '\n' <"$1" | LC_ALL=C tr A-Z a-z | LC_ALL=C sort -u >/dev/null
EOS
cat >"$WORK/real-utf8.sh" <<'EOS'
LC_ALL=en_US.UTF-8 grep -aoP "[\p{L}']+" "$1" | LC_ALL=en_US.UTF-8 sed 's/.*/\L&/' | LC_ALL=en_US.UTF-8 sort -u >/dev/null
EOS
RDICT=$WORK/real-dict
real_merge() { # NAME JSON TEXT REFERENCE-SCRIPT
    hyperfine -N --style basic --warmup 1 --runs "$5" --export-json "$WORK/$2" \
        --prepare "bash $(q "$WORK/real-empty.sh") $(q "$RDICT") $(q "$CLI")" \
        -n "lexido-cli merge" "$(q "$CLI") merge $(q "$RDICT/words.OVD") $(q "$3")" \
        -n "$1" "bash $(q "$WORK/$4") $(q "$3")"
}
real_merge "C pipeline" real-c.json "$REAL/real-20m.txt" real-c.sh 10
real_merge "UTF-8 pipeline" real-utf8.json "$REAL/real-20m.txt" real-utf8.sh 3
real_merge "C pipeline" real-cp1252.json "$REAL/real-20m-cp1252.txt" real-c.sh 10
# Peak memory (kB) and time of one merge of each size.
for size in 20m 200m; do
    bash "$WORK/real-empty.sh" "$RDICT" "$CLI"
    /usr/bin/time -f "%M %e" -o "$WORK/real-peak-$size.txt" "$CLI" merge "$RDICT/words.OVD" "$REAL/real-$size.txt" >/dev/null
done
python3 - "$WORK" "$REAL" <<'EOS'
import json
import os
import sys

from table import print_table

work, real = sys.argv[1], sys.argv[2]

def hyper(file):
    return {r["command"]: r["median"] for r in json.load(open(f"{work}/{file}"))["results"]}

rows = []
def row(measure, ours, reference, ratio, target, ok):
    rows.append((measure, ours, reference, ratio, target, "PASS" if ok else "MISS"))

def t(s):
    return f"{s * 1e3:.0f} ms" if s < 1 else f"{s:.2f} s"

for file, ref, label, target in (("real-c.json", "C pipeline", "UTF-8 20 MB vs C tr|tr|sort -u", 0.4),
                                 ("real-utf8.json", "UTF-8 pipeline", "UTF-8 20 MB vs grep -P|sed|sort -u", 0.12),
                                 ("real-cp1252.json", "C pipeline", "Windows-1252 20 MB vs C tr|tr|sort -u", 0.3)):
    run = hyper(file)
    ours, theirs = run["lexido-cli merge"], run[ref]
    row(f"Merge {label}", t(ours), t(theirs), f"{ours / theirs:.3f}", f"<= {target}", ours / theirs <= target)
peaks = {}
for size in ("20m", "200m"):
    kb, seconds = open(f"{work}/real-peak-{size}.txt").read().split()[-2:]
    peaks[size] = (int(kb) / 1024, float(seconds))
    row(f"Merge {size.upper()}B peak memory", f"{peaks[size][0]:.1f} MB", "", "", "<= 40 MB", peaks[size][0] <= 40)
growth = peaks["200m"][1] / peaks["20m"][1]
row("Merge 200MB time / 20MB time", f"{growth:.1f}", "", "", "<= 12 (linear)", growth <= 12)

size = os.path.getsize(f"{real}/real-20m.txt")
print_table(("Measure", "Lexido", "Reference", "Ratio", "Target", "Result"), rows,
            f"Real-text merge: whole processes, medians of hyperfine; corpus {size / 1e6:.1f} MB (see above)")
EOS
rm -rf "$REAL" "$RDICT"
# ==== END real-text merge ====

# ==== BEGIN import of 10 million lines ====
# Two lists of 10,000,000 short lines (UTF-8, LF): every line different
# ("w0000000", "w0000001"...), and 1000 words of the generated list drawn at
# random again and again. Each is imported into a new dictionary holding one
# lemma. The distinct lines cannot fit a dictionary: the import reads the
# whole file once to learn its encoding, then stops at the entry that no
# longer fits and exits with 1 (hyperfine -i takes that). The repeated words
# are read whole and add their 1000 lemmata. The reference is sort -u of the
# same file, its output thrown away; /usr/bin/time gives each import's peak
# memory, which must stay small whatever the file's size.
say "import of 10 million lines"
TEN=$WORK/ten-million
mkdir -p "$TEN/dict"
seq -w 0 9999999 | sed 's/^/w/' >"$TEN/distinct.txt"
# (awk reads to the end: head would leave the commands before it a broken pipe.)
iconv -f CP1252 -t UTF-8 "$DATA/words-shuffled.txt" | tr -d '\r' | awk 'NR <= 1000' >"$TEN/vocabulary.txt"
awk 'BEGIN { srand(1) } { word[n++] = $0 } END { for (i = 0; i < 10000000; i++) print word[int(rand() * n)] }' \
    "$TEN/vocabulary.txt" >"$TEN/repeated.txt"
cat >"$WORK/ten-fresh.sh" <<'EOS'
rm -rf "$1" && mkdir -p "$1" && "$2" create "$1/words.OVD" >/dev/null && "$2" add "$1/words.OVD" Lexido >/dev/null
EOS
# One run of each first, to show its outcome and its peak memory (kB).
for list in distinct repeated; do
    bash "$WORK/ten-fresh.sh" "$TEN/dict" "$CLI"
    status=0
    /usr/bin/time -f "%M" -o "$TEN/peak-$list.txt" "$CLI" import "$TEN/dict/words.OVD" "$TEN/$list.txt" \
        >"$TEN/out-$list.txt" 2>&1 || status=$?
    cat "$TEN/out-$list.txt" >&2
    echo "$status" >"$TEN/status-$list.txt"
done
if ! grep -q 'needs more than 499999 characters (stopped at line' "$TEN/out-distinct.txt" ||
    [ "$(cat "$TEN/status-distinct.txt")" != 1 ]; then
    echo "the import of the distinct lines was not refused as too long" >&2
    exit 1
fi
if [ "$(cat "$TEN/status-repeated.txt")" != 0 ]; then
    echo "the import of the repeated words failed" >&2
    exit 1
fi
hyperfine -N -i --style basic --warmup 1 --runs 3 --export-json "$WORK/ten.json" \
    --prepare "bash $(q "$WORK/ten-fresh.sh") $(q "$TEN/dict") $(q "$CLI")" \
    --prepare "true" \
    --prepare "bash $(q "$WORK/ten-fresh.sh") $(q "$TEN/dict") $(q "$CLI")" \
    --prepare "true" \
    -n "import distinct" "$(q "$CLI") import $(q "$TEN/dict/words.OVD") $(q "$TEN/distinct.txt")" \
    -n "sort -u distinct" "sort -u $(q "$TEN/distinct.txt")" \
    -n "import repeated" "$(q "$CLI") import $(q "$TEN/dict/words.OVD") $(q "$TEN/repeated.txt")" \
    -n "sort -u repeated" "sort -u $(q "$TEN/repeated.txt")"
python3 - "$WORK" "$TEN" <<'EOS'
import json
import os
import re
import sys

from table import print_table

work, ten = sys.argv[1], sys.argv[2]
run = {r["command"]: r["median"] for r in json.load(open(f"{work}/ten.json"))["results"]}

def t(s):
    return f"{s * 1e3:.0f} ms" if s < 1 else f"{s:.2f} s"

rows = []
for name, label in (("distinct", "10M distinct lines"), ("repeated", "10M lines of 1000 words")):
    ours, theirs = run[f"import {name}"], run[f"sort -u {name}"]
    peak = int(open(f"{ten}/peak-{name}.txt").read().split()[-1]) / 1024
    outcome = open(f"{ten}/out-{name}.txt").read()
    stopped = re.search(r"stopped at line (\d+)", outcome)
    imported = re.search(r"Imported (\d+) lemmata", outcome)
    what = f"refused at line {stopped.group(1)}" if stopped else f"{imported.group(1)} added" if imported else "?"
    size = os.path.getsize(f"{ten}/{name}.txt") / 1e6
    rows.append((f"Import {label} ({size:.0f} MB, {what})", t(ours), f"sort -u {t(theirs)}", f"{ours / theirs:.3f}",
                 f"{peak:.1f} MB", "peak < 64 MB", "PASS" if peak < 64 else "MISS"))
print_table(("Measure", "Lexido", "Reference", "Ratio", "Peak memory", "Target", "Result"), rows,
            "Import of 10 million lines into a one-lemma dictionary: hyperfine medians, peak memory of one run")
EOS
rm -rf "$TEN"
# ==== END import of 10 million lines ====

# ---- the table ----

python3 - "$WORK" "$(stat -c %s "$BIG")" <<'EOF'
import json
import sys

from table import print_table

work, big_size = sys.argv[1], int(sys.argv[2])
UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

bench = {}
for b in json.load(open(f"{work}/bench.json"))["benchmarks"]:
    if b.get("aggregate_name", "median") != "median":
        continue
    name = b.get("run_name", b["name"]).removesuffix("/real_time")
    bench[name] = {"seconds": b["real_time"] * UNIT[b["time_unit"]], "bps": b.get("bytes_per_second"),
                   "ips": b.get("items_per_second")}

def hyper(file):
    return {r["command"]: r["median"] for r in json.load(open(f"{work}/{file}"))["results"]}

sort_run, merge_run, split_run = hyper("sort.json"), hyper("merge.json"), hyper("split.json")
wordlist_run = hyper("wordlist.json")

def t(seconds):
    return f"{seconds * 1e3:.2f} ms" if seconds < 1 else f"{seconds:.2f} s"

def mbps(bps):
    return f"{bps / 1e6:.0f} MB/s"

rows = []
def row(measure, ours, reference, ratio, target, ok):
    rows.append((measure, ours, reference, ratio, target, "" if ok is None else ("PASS" if ok else "MISS")))

sort_s = sort_run["sort"]
for order in ("shuffled", "sorted"):
    s = bench[f"BM_Load/{order}"]["seconds"]
    if order == "shuffled":
        row("Load 480 KB list, shuffled (in-process)", t(s), f"sort {t(sort_s)}", f"{s / sort_s:.3f}",
            "<= 0.25 x sort", s / sort_s <= 0.25)
    else:
        row("Load 480 KB list, sorted (in-process)", t(s), f"sort {t(sort_s)}", f"{s / sort_s:.3f}",
            "<= 5 ms", s <= 5e-3)
for order in ("shuffled_fresh", "sorted_fresh"):
    s = bench[f"BM_Load/{order}"]["seconds"]
    row(f"  same, new list each time ({order.split('_')[0]})", t(s), f"sort {t(sort_s)}", f"{s / sort_s:.3f}",
        "", None)
cli_list = sort_run["lexido-cli list"]
row("  lexido-cli list of the shuffled dict", t(cli_list), f"sort {t(sort_s)}", f"{cli_list / sort_s:.3f}", "", None)

unpack = bench["BM_Unpack"]["bps"]
inflate = max(bench["BM_ZlibUncompress"]["bps"], bench["BM_ZlibInflateReused"]["bps"])
row("Unpack vs zlib inflate (throughput)", mbps(unpack), mbps(inflate), f"x{unpack / inflate:.2f}", ">= x2",
    unpack / inflate >= 2)
pack = bench["BM_Pack"]["bps"]
deflate = max(bench["BM_ZlibCompress2Level1"]["bps"], bench["BM_ZlibDeflateLevel1Reused"]["bps"])
row("Pack vs zlib level-1 deflate (throughput)", mbps(pack), mbps(deflate), f"x{pack / deflate:.2f}", ">= x3",
    pack / deflate >= 3)

merge_s = bench["BM_MergeWords20MB"]["seconds"]
row("Merge 20 MB into 50K list (in-process)", t(merge_s), "", "", "<= 0.5 s", merge_s <= 0.5)
cli_merge, pipeline = merge_run["lexido-cli merge"], merge_run["tr | tr | sort -u"]
row("Merge 20 MB: lexido-cli vs tr|tr|sort -u", t(cli_merge), t(pipeline), f"x{pipeline / cli_merge:.2f} faster",
    ">= x1.7 faster", pipeline / cli_merge >= 1.7)

sort_unique = wordlist_run["sort -u"]
for command, measure in (("import", "Import 50K words"), ("export", "Export 50K lines")):
    s = wordlist_run[f"lexido-cli {command}"]
    row(f"{measure}: lexido-cli vs sort -u", t(s), t(sort_unique), f"{s / sort_unique:.2f}", "<= 1.00",
        s <= sort_unique)

cli_split, gnu_split = split_run["lexido-cli split"], split_run["split -C 65536"]
row(f"Split {big_size / 1e6:.0f} MB: lexido-cli vs split -C 65536", t(cli_split), t(gnu_split),
    f"{cli_split / gnu_split:.2f}", "<= 0.50", cli_split <= 0.5 * gnu_split)

row("Split 20 MB (in-process)", t(bench["BM_Split20MB"]["seconds"]), "", "", "", None)
row("ExtractWord walk over 20 MB", mbps(bench["BM_ExtractWordWalk20MB"]["bps"]), "", "", "", None)
row("Finder search on 50K list", f"{1e6 / bench['BM_FinderSearch']['ips']:.2f} us/query", "", "", "", None)
row("Add + remove on 50K list", f"{1e6 / bench['BM_AddRemove']['ips']:.2f} us/pair", "", "", "", None)

print_table(("Measure", "Lexido", "Reference", "Ratio", "Target", "Result"), rows,
            "Medians; in-process figures from lexido_bench, processes timed by hyperfine.")
misses = sum(1 for r in rows if r[5] == "MISS")
print(f"{sum(1 for r in rows if r[5])} targets, {misses} missed")
EOF
