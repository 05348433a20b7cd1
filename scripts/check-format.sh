#!/usr/bin/env bash
# Checks that every C++ file of ours is formatted as .clang-format says, with
# the clang-format of Debian 12; prints the files that differ and fails.
# Format them with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [[ ${#files[@]} -eq 0 ]]; then
    echo "check-format: no C++ files found" >&2
    exit 1
fi
unformatted=()
for file in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
    fi
done
if [[ ${#unformatted[@]} -gt 0 ]]; then
    echo "check-format: these files differ from clang-format's layout:" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    echo "Run: clang-format -i ${unformatted[*]}" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files formatted as .clang-format says"
