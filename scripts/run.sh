#!/usr/bin/env bash
# Installs what building and running need (only what is missing), builds the
# program, lexido-cli and the stand-in host editor (Release, in build-run/,
# no tests) and starts Lexido from build-run/shell/, the folder that holds the
# program and a sample dictionary. Arguments are passed on (a dictionary name
# to select at start).
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
./scripts/install-deps.sh --run
installed=$SECONDS
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXIDO_BUILD_TESTS=OFF
cmake --build build-run -j2
echo "run.sh: packages $((installed - started)) s, build $((SECONDS - installed)) s"
exec build-run/shell/Lexido "$@"
