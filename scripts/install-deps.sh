#!/usr/bin/env bash
# Installs the Debian packages that Lexido needs, only those that are
# missing. Runs apt-get through sudo when not root.
#
#   install-deps.sh [--tests]  what building, running and testing need
#   install-deps.sh --run      only what building and running the program need
set -euo pipefail

# Building and running Lexido, lexido-cli and the stand-in host editor.
run_packages=(
    cmake
    ninja-build
    g++
    pkg-config
    libicu-dev
    qt6-base-dev
    # Qt's keyboard support, which its CMake package looks for.
    libxkbcommon-dev
    libx11-dev
    libxtst-dev
    xdg-utils
    # The windows' font (FreeSans): the closest in widths to the one the
    # layout was drawn for.
    fonts-freefont-ttf
)

# The tests, the sanitizer and fuzzing builds, the benchmarks and the
# formatting check.
test_packages=(
    clang
    clang-format
    libclang-rt-14-dev
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    zlib1g-dev
    xvfb
    xauth
    openbox
    weston
    xwayland
    qt6-wayland
    x11-utils
    # What screen readers see: the accessibility bus, its Python binding,
    # and the keys and clicks that open each window.
    at-spi2-core
    python3-pyatspi
    xdotool
    # Spelling tools whose word lists the import and export tests read and
    # write for real.
    aspell
    aspell-en
    aspell-de
    aspell-fr
    aspell-it
    hunspell
    hunspell-en-us
    hunspell-fr
    vim
    # The checks of the manual pages (man, groff) and of the desktop entry
    # and its catalogue metadata.
    man-db
    groff-base
    desktop-file-utils
    appstream
    # The Windows build of the stand-in host editor (MinGW-w64, 64-bit) and
    # the Help tests that start it through Wine. The real 32-bit editor would
    # also need wine32 from the i386 architecture (see the README); the tests
    # do without it.
    wine
    wine64
    g++-mingw-w64-x86-64-posix
    # The Debian package's build and its checks (scripts/package-check.sh).
    debhelper
    dpkg-dev
    fakeroot
    lintian
)

case "${1:-}" in
--run) packages=("${run_packages[@]}") ;;
"" | --tests) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: $0 [--run | --tests]" >&2
    exit 2
    ;;
esac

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
# Another package manager at work holds the lock for a while: wait for it
# rather than fail.
apt=(apt-get -o DPkg::Lock::Timeout=600)
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" update
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y "${missing[@]}"
