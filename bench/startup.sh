#!/usr/bin/env bash
# The desktop program's start-up and the editor's finder, against their
# targets: a dictionary of 50,000 lemmata named on the command line loaded
# within 250 ms of start under Xvfb, at most 40 MB of peak memory (an empty Qt
# window started the same way for comparison), and a finder keystroke at most
# 1 ms.
#
# The released program is timed from outside (bench/startup_timer.cpp): the
# clock runs from the start of the process until its window titled "Splash" is
# unmapped, which Lexido does right after loading the dictionary named on its
# command line; the timer then ends the process and reads its peak memory. The
# reference shows a splash window and an empty main window and hides the splash
# at the same point of its start, so both are timed to the same event.
#
# Usage: bench/startup.sh [BUILD-FOLDER]
# Without a folder the programs are built in build-bench; a given folder must
# be configured with -DCMAKE_BUILD_TYPE=Release -DLEXIDO_BUILD_BENCH=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-}

missing=()
for package in xvfb xauth; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

if [[ -z $build ]]; then
    build=build-bench
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXIDO_BUILD_BENCH=ON -DLEXIDO_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target Lexido lexido-cli lexido_benchdata lexido_gui_bench lexido_empty_window \
    lexido_startup_timer

work=$(mktemp -d)
trap 'kill "${xvfb_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
"$build/bench/lexido_benchdata" "$work" --no-big >/dev/null
cp "$build/shell/Lexido" "$work/"
mv "$work/words.OVD" "$work/Words.OVD"
lemmata=$("$build/cli/lexido-cli" list "$work/Words.OVD" | wc -l)

# No window manager: the timer watches the root window's own children.
display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
export DISPLAY=$display

runtime="$work/runtime"
mkdir -m 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime

timer="$build/bench/lexido_startup_timer"
# Three warm-up starts, then 20 timed ones; one "<ms> <peak KB>" line each.
measure() {
    local out=$1
    shift
    for _ in 1 2 3; do "$timer" "$@" >/dev/null; done
    for _ in $(seq 20); do "$timer" "$@" >>"$out"; done
}
measure "$work/lexido.txt" "$work/Lexido" Words.OVD
measure "$work/empty.txt" "$build/bench/lexido_empty_window"

QT_QPA_PLATFORM=xcb "$build/bench/lexido_gui_bench" --benchmark_format=json >"$work/finder.json" 2>/dev/null

python3 - "$work" "$lemmata" <<'PY'
import json, statistics, sys
work, lemmata = sys.argv[1], int(sys.argv[2])
def runs(name):
    rows = [line.split() for line in open(f"{work}/{name}.txt") if line.strip()]
    return [float(r[0]) for r in rows], [int(r[1]) for r in rows]
lexido_times, lexido_peaks = runs("lexido")
empty_times, empty_peaks = runs("empty")
lexido_ms, empty_ms = statistics.median(lexido_times), statistics.median(empty_times)
peak_lexido, peak_empty = max(lexido_peaks), max(empty_peaks)
finder = json.load(open(f"{work}/finder.json"))["benchmarks"]
finder_ms = finder[0]["real_time"] / 1000.0  # microseconds -> ms
painted_ms = finder[1]["real_time"] / 1000.0
rows = [
    (f"Start with {lemmata} lemmata, to the splash hidden", f"{lexido_ms:.0f} ms", f"empty window {empty_ms:.0f} ms", "<= 250 ms", lexido_ms <= 250),
    ("Peak memory of that start", f"{peak_lexido/1024:.1f} MB", f"empty window {peak_empty/1024:.1f} MB", "<= 40 MB", peak_lexido / 1024 <= 40),
    ("Finder keystroke incl. selection (xcb)", f"{finder_ms:.3f} ms", "", "<= 1 ms", finder_ms <= 1),
]
info = [
    ("  same, window painted after each keystroke", f"{painted_ms:.3f} ms"),
    ("  start, fastest and slowest of the runs", f"{min(lexido_times):.0f}-{max(lexido_times):.0f} ms"),
]
print(f"{'Measure':48} {'Lexido':>10}  {'Reference':>22}  {'Target':>10}  Result")
for name, value, ref, target, ok in rows:
    print(f"{name:48} {value:>10}  {ref:>22}  {target:>10}  {'PASS' if ok else 'MISS'}")
for name, value in info:
    print(f"{name:48} {value:>10}")
missed = sum(1 for r in rows if not r[4])
print(f"{len(rows)} targets, {missed} missed")
PY
