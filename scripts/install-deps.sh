#!/usr/bin/env bash
# Installs the Debian packages needed to build and test Lexido, only those
# that are missing; with --tests also those only the tests need. Runs apt-get
# through sudo when not root.
set -euo pipefail

packages=(
    cmake
    ninja-build
    g++
    clang
    clang-format
    libclang-rt-14-dev
    libicu-dev
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    zlib1g-dev
    qt6-base-dev
    pkg-config
    libx11-dev
    libxtst-dev
    xvfb
    xauth
    openbox
    x11-utils
    xdg-utils
    # The windows' font (FreeSans): the closest in widths to the one the
    # layout was drawn for.
    fonts-freefont-ttf
    # Spelling tools whose word lists the import and export tests read and
    # write for real.
    aspell
    aspell-en
    hunspell
)

# For the tests: Wine and the cross compiler (installed with --tests, as
# scripts/test.sh asks). The Windows build of the stand-in host editor
# (MinGW-w64, 64-bit) and the Help tests that start it through Wine (under
# Xvfb and openbox, above). Not needed to build or run Lexido. The real
# 32-bit editor would also need wine32 from the i386 architecture (see the
# README); the tests do without it.
test_packages=(
    wine
    wine64
    g++-mingw-w64-x86-64-posix
)
if [[ "${1:-}" == "--tests" ]]; then
    packages+=("${test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    if [[ "$status" != "install ok installed" ]]; then
        missing+=("$package")
    fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
    echo "install-deps: all ${#packages[@]} packages are installed"
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "install-deps: not root and sudo is not available; install as root: ${missing[*]}" >&2
        exit 1
    fi
    sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
