#!/usr/bin/env bash
# The desktop program's start-up against a Qt window's, the editor's opening
# and its finder, against their targets: Lexido started with a dictionary of
# 50,000 lemmata on its command line, until it shows it loaded, takes at most
# 1.15 times as long as a Qt window of the same size that shows one line of
# text, and at most 6 MB more peak memory; the editor is shown with its list
# painted within 100 ms of the click on Edit; a finder keystroke takes at most
# 1 ms.
#
# Both programs are timed as whole processes from outside
# (bench/startup_timer.cpp): the clock runs from the start of the process until
# its window titled "Splash" is unmapped, which Lexido does right after loading
# the dictionary named on its command line; the timer then ends the process
# and reads its peak memory. The reference (bench/empty_window.cpp) shows a
# splash window and an empty main window of the same size and hides the splash
# at the same point of its start, so both are timed to the same event.
#
# The window that measures and shows one line of text (--text) is the
# reference of the targets: the first text drawn costs it what it costs Lexido
# (the font configuration, a face loaded), so the difference is Lexido's own.
# The empty window is timed beside them, to tell that cost.
#
# The editor's opening is timed inside a process of its own per run
# (lexido_gui_bench --first-edit): the main window and the editor made as the
# program makes them, the dictionary loaded, then the clock runs from the
# click on Edit until the editor's list has been painted.
#
# The runs alternate between the programs, each run with an
# XDG_RUNTIME_DIR of its own, on one Xvfb server: first without a window
# manager, then under openbox.
#
# Usage: bench/startup.sh [BUILD-FOLDER]
# Without a folder the programs are built in build-bench; a given folder must
# be configured with -DCMAKE_BUILD_TYPE=Release -DLEXIDO_BUILD_BENCH=ON.
# LEXIDO_STARTUP_PROGRAM times another Lexido executable in its place (to
# compare builds); LEXIDO_STARTUP_RUNS sets the timed runs per program and
# window manager (20).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-}
runs=${LEXIDO_STARTUP_RUNS:-20}

missing=()
for package in xvfb xauth openbox x11-utils; do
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
xvfb_pid=
wm_pid=
cleanup() {
    [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
"$build/bench/lexido_benchdata" "$work" --no-big >/dev/null
cp "${LEXIDO_STARTUP_PROGRAM:-$build/shell/Lexido}" "$work/Lexido"
mv "$work/words.OVD" "$work/Words.OVD"
lemmata=$("$build/cli/lexido-cli" list "$work/Words.OVD" | wc -l)

# One server for every run, on a display number of its own.
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.05
done
export DISPLAY=:$(tr -d '\n' <"$work/display")
unset XAUTHORITY WAYLAND_DISPLAY

timer="$build/bench/lexido_startup_timer"
empty="$build/bench/lexido_empty_window"

# One timed start: "<ms> <peak KB>" appended to the file, with a runtime
# folder of its own that goes with the run.
start_once() {
    local out=$1
    shift
    local runtime
    runtime=$(mktemp -d "$work/runtime.XXXXXX")
    chmod 700 "$runtime"
    # A run whose splash the timer did not see go (it may come too late to a
    # window on a very busy machine) is left out and counted.
    XDG_RUNTIME_DIR=$runtime "$timer" "$@" >>"$out" || echo "$*" >>"$work/missed"
    rm -rf "$runtime"
}

# Alternating starts of the programs under one window manager: two
# warm-up rounds, then the timed ones.
measure() {
    local wm=$1
    for _ in 1 2; do
        start_once /dev/null "$work/Lexido" Words.OVD
        start_once /dev/null "$empty"
    done
    for _ in $(seq "$runs"); do
        start_once "$work/lexido-$wm.txt" "$work/Lexido" Words.OVD
        start_once "$work/empty-$wm.txt" "$empty"
        start_once "$work/text-$wm.txt" "$empty" --text
        XDG_RUNTIME_DIR=$(mktemp -d "$work/runtime.XXXXXX") QT_QPA_PLATFORM=xcb "$build/bench/lexido_gui_bench" \
            --first-edit >>"$work/edit-$wm.txt" 2>/dev/null || echo "first edit" >>"$work/missed"
    done
}

measure none

openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
measure openbox
kill "$wm_pid"
wait "$wm_pid" 2>/dev/null || true
wm_pid=

QT_QPA_PLATFORM=xcb "$build/bench/lexido_gui_bench" --benchmark_filter=Finder --benchmark_format=json \
    >"$work/finder.json" 2>/dev/null

python3 - "$work" "$lemmata" <<'PY'
import json, statistics, sys
work, lemmata = sys.argv[1], int(sys.argv[2])

def runs(name):
    rows = [line.split() for line in open(f"{work}/{name}.txt") if line.strip()]
    return [float(r[0]) for r in rows], [int(r[1]) for r in rows], [float(r[2]) for r in rows]

rows, info = [], []
for wm, label in (("none", "no window manager"), ("openbox", "openbox")):
    lexido_times, lexido_peaks, lexido_cpu = runs(f"lexido-{wm}")
    empty_times, empty_peaks, empty_cpu = runs(f"empty-{wm}")
    text_times, text_peaks, _ = runs(f"text-{wm}")
    lexido_ms, empty_ms = statistics.median(lexido_times), statistics.median(empty_times)
    text_ms = statistics.median(text_times)
    lexido_mb = statistics.median(lexido_peaks) / 1024
    empty_mb = statistics.median(empty_peaks) / 1024
    text_mb = statistics.median(text_peaks) / 1024
    ratio = lexido_ms / text_ms
    delta = lexido_mb - text_mb
    rows.append((f"Start, {lemmata} lemmata, {label}", f"{lexido_ms:.0f} ms", f"text window {text_ms:.0f} ms",
                 f"{ratio:.2f}", "<= 1.15", ratio <= 1.15))
    rows.append((f"Peak memory of that start", f"{lexido_mb:.1f} MB", f"text window {text_mb:.1f} MB",
                 f"{delta:+.1f} MB", "<= +6 MB", delta <= 6))
    edit_ms = statistics.median(float(line) for line in open(f"{work}/edit-{wm}.txt") if line.strip())
    rows.append((f"Edit to list painted, {label}", f"{edit_ms:.1f} ms", "", "", "<= 100 ms", edit_ms <= 100))
    info += [
        (f"  {label}: empty window", f"{empty_ms:.0f} ms", f"{empty_mb:.1f} MB"),
        (f"  {label}: Lexido against the empty window", f"{lexido_ms / empty_ms:.2f}",
         f"{lexido_mb - empty_mb:+.1f} MB"),
        (f"  {label}: text window against the empty one", f"{text_ms / empty_ms:.2f}",
         f"{text_mb - empty_mb:+.1f} MB"),
        (f"  {label}: fastest-slowest start", f"{min(lexido_times):.0f}-{max(lexido_times):.0f} ms",
         f"{min(text_times):.0f}-{max(text_times):.0f} ms"),
        (f"  {label}: processor time (median)", f"{statistics.median(lexido_cpu):.0f} ms",
         f"{statistics.median(empty_cpu):.0f} ms"),
    ]

finder = {b["name"]: b["real_time"] / 1000.0 for b in json.load(open(f"{work}/finder.json"))["benchmarks"]}
finder_ms = finder["BM_FinderKeystroke/0/real_time"]  # microseconds -> ms
painted_ms = finder["BM_FinderKeystroke/1/real_time"]
rows.append(("Finder keystroke incl. selection (xcb)", f"{finder_ms:.3f} ms", "", "", "<= 1 ms", finder_ms <= 1))
info.append(("  same, window painted after each keystroke", f"{painted_ms:.3f} ms", ""))

print(f"{'Measure':40} {'Lexido':>10}  {'Reference':>22}  {'Ratio':>8}  {'Target':>9}  Result")
for name, value, ref, ratio, target, ok in rows:
    print(f"{name:40} {value:>10}  {ref:>22}  {ratio:>8}  {target:>9}  {'PASS' if ok else 'MISS'}")
for name, value, ref in info:
    print(f"{name:40} {value:>10}  {ref:>22}")
try:
    lost = sum(1 for line in open(f"{work}/missed") if line.strip())
except FileNotFoundError:
    lost = 0
if lost:
    print(f"{lost} run(s) left out: the timer did not see the splash go")
missed = sum(1 for r in rows if not r[5])
print(f"{len(rows)} targets, {missed} missed (medians of the runs; peak memory as the process's maximum resident size)")
PY
