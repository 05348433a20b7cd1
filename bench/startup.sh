#!/usr/bin/env bash
# The desktop program's start-up and the editor's finder, against their
# targets: a dictionary of 50,000 lemmata named on the command line loaded and
# shown within 250 ms of start under Xvfb, at most 40 MB of peak memory (an
# empty Qt window for comparison), and a finder keystroke at most 1 ms.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

missing=()
for package in hyperfine xvfb xauth; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXIDO_BUILD_BENCH=ON -DLEXIDO_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target Lexido lexido_benchdata lexido_gui_bench lexido_empty_window

work=$(mktemp -d)
trap 'kill "${xvfb_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
build-bench/bench/lexido_benchdata "$work" --no-big >/dev/null
cp build-bench/shell/Lexido "$work/"
mv "$work/words.OVD" "$work/Words.OVD"
lemmata=$(build-bench/cli/lexido-cli list "$work/Words.OVD" | wc -l)

display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
export DISPLAY=$display

runtime="$work/runtime"
mkdir -m 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
export LEXIDO_QUIT_WHEN_SHOWN=1

hyperfine --warmup 3 --runs 20 --export-json "$work/start.json" \
    "$work/Lexido Words.OVD" "build-bench/bench/lexido_empty_window" >/dev/null
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
peak_lexido=$(peak "$work/Lexido" Words.OVD)
peak_empty=$(peak build-bench/bench/lexido_empty_window)

QT_QPA_PLATFORM=xcb build-bench/bench/lexido_gui_bench --benchmark_format=json >"$work/finder.json" 2>/dev/null

python3 - "$work" "$lemmata" "$peak_lexido" "$peak_empty" <<'PY'
import json, sys
work, lemmata, peak_lexido, peak_empty = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
start = json.load(open(f"{work}/start.json"))["results"]
lexido_ms = start[0]["median"] * 1000
empty_ms = start[1]["median"] * 1000
finder = json.load(open(f"{work}/finder.json"))["benchmarks"]
finder_ms = finder[0]["real_time"] / 1000.0  # microseconds -> ms
painted_ms = finder[1]["real_time"] / 1000.0
rows = [
    (f"Start with {lemmata} lemmata, loaded and shown", f"{lexido_ms:.0f} ms", f"empty window {empty_ms:.0f} ms", "<= 250 ms", lexido_ms <= 250),
    ("Peak memory of that start", f"{peak_lexido/1024:.1f} MB", f"empty window {peak_empty/1024:.1f} MB", "<= 40 MB", peak_lexido / 1024 <= 40),
    ("Finder keystroke incl. selection (xcb)", f"{finder_ms:.3f} ms", "", "<= 1 ms", finder_ms <= 1),
]
info = [("  same, window painted after each keystroke", f"{painted_ms:.3f} ms")]
print(f"{'Measure':44} {'Lexido':>10}  {'Reference':>22}  {'Target':>10}  Result")
for name, value, ref, target, ok in rows:
    print(f"{name:44} {value:>10}  {ref:>22}  {target:>10}  {'PASS' if ok else 'MISS'}")
for name, value in info:
    print(f"{name:44} {value:>10}")
missed = sum(1 for r in rows if not r[4])
print(f"{len(rows)} targets, {missed} missed")
PY
