#!/usr/bin/env bash
# Installs what is missing, builds Lexido and runs every test:
#   0. the formatting of our C++ files (clang-format);
#   1. the unit tests (GoogleTest, through ctest), in build/, built with
#      warnings as errors;
#   2. the core and command-line tests again under AddressSanitizer and
#      UndefinedBehaviorSanitizer, in build-asan/;
#   3. a short libFuzzer run (clang) of the dictionary reader and writer,
#      in build-fuzz/, seeded from tests/data/ and from dictionaries packed
#      from fuzz/corpus/ by the freshly built lexido-cli; and of the reader of
#      other tools' word lists, seeded from fuzz/corpus-wordlists/;
#   and the Debian package, built from a copy of the tree in a scratch folder
#   and checked with lintian, appstreamcli and desktop-file-validate
#   (scripts/package-check.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

started=$SECONDS
step_started=$SECONDS
current="setup"
timings=()
trap 'echo >&2; echo "TESTS FAILED in: $current (after $((SECONDS - started)) s)" >&2' ERR

section() {
    printf '\n==== %s ====\n\n' "$*"
    current="$*"
    step_started=$SECONDS
}

done_section() {
    timings+=("$1 $((SECONDS - step_started)) s")
}

section "Dependencies"
./scripts/install-deps.sh --tests
done_section "dependencies"

section "Formatting"
./scripts/check-format.sh
done_section "formatting"

section "1/3 Unit tests (build/)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXIDO_WERROR=ON -DLEXIDO_BUILD_BENCH=ON
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2
done_section "unit tests"

section "2/3 Core tests under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLEXIDO_SANITIZE=address,undefined -DLEXIDO_CORE_ONLY=ON -DLEXIDO_WERROR=ON
cmake --build build-asan -j2
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j2
done_section "sanitizer tests"

section "3/3 Fuzzing the dictionary reader and writer and the word-list reader (build-fuzz/)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DLEXIDO_BUILD_FUZZ=ON -DLEXIDO_BUILD_TESTS=OFF
cmake --build build-fuzz -j2 --target unpack_fuzzer roundtrip_fuzzer wordlist_fuzzer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/unpack" "$work/roundtrip" "$work/packed" "$work/wordlists"
cp fuzz/corpus/*.txt "$work/roundtrip/"
for text in fuzz/corpus/*.txt; do
    build/cli/lexido-cli pack "$text" "$work/packed/$(basename "$text" .txt).OVD"
done
# The unpack fuzzer reads a capacity selector before the file: 0x80 gives the
# program's buffer, 0x10 a 16-byte one.
seed=0
while IFS= read -r -d '' dict; do
    seed=$((seed + 1))
    { printf '\x80'; cat "$dict"; } > "$work/unpack/full-$seed"
    { printf '\x10'; cat "$dict"; } > "$work/unpack/small-$seed"
done < <(find "$work/packed" tests/data -type f -print0 2>/dev/null)
# The word-list fuzzer reads the choice of reading options (one of 25) and a
# seed for cutting the bytes into pieces before the file: every list under
# every choice.
for list in fuzz/corpus-wordlists/*; do
    for choice in $(seq 0 24); do
        { printf "\\x$(printf %02x "$choice")\\x00"; cat "$list"; } >"$work/wordlists/$(basename "$list")-$choice"
    done
done
echo "seeds: $(ls "$work/unpack" | wc -l) dictionaries, $(ls "$work/roundtrip" | wc -l) texts," \
    "$(ls "$work/wordlists" | wc -l) word lists"

# A failing input is kept in build-fuzz/ (crash-*, see the log above it).
build-fuzz/fuzz/unpack_fuzzer -runs=2000000 -max_total_time=40 -max_len=8192 \
    -artifact_prefix="$root/build-fuzz/" -print_final_stats=1 "$work/unpack"
build-fuzz/fuzz/roundtrip_fuzzer -runs=500000 -max_total_time=20 -max_len=8192 \
    -artifact_prefix="$root/build-fuzz/" -print_final_stats=1 "$work/roundtrip"
build-fuzz/fuzz/wordlist_fuzzer -max_total_time=30 -max_len=8192 \
    -artifact_prefix="$root/build-fuzz/" -print_final_stats=1 "$work/wordlists"
done_section "fuzzing"

section "Debian package (in a scratch folder)"
./scripts/package-check.sh
done_section "package"

section "Summary"
for timing in "${timings[@]}"; do
    echo "  $timing"
done
echo "ALL TESTS PASSED in $((SECONDS - started)) s (unit tests, sanitizer build, fuzzing, package)"
