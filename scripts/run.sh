#!/usr/bin/env bash
# Installs what is missing, builds Lexido (Release, in build/) and starts it.
# Until the windows exist, "it" is the command-line tool's help.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j2
exec build/cli/lexido-cli --help
