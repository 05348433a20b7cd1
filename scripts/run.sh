#!/usr/bin/env bash
# Installs what is missing, builds Lexido (Release, in build/) and starts it
# from build/shell/, the folder that holds the program and a sample dictionary.
# Arguments are passed on (a dictionary name to select at start).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j2
exec build/shell/Lexido "$@"
