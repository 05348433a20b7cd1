#!/usr/bin/env bash
# Builds the real-text corpus of the merge benchmarks from text that Debian
# packages ship, installing them first (apt-get, through sudo when not root):
#
#   bench/corpus.sh OUT_DIR [LEXIDO_CLI]
#
# The text is the program documentation of vim-runtime (UTF-8) followed by the
# Italian fortunes of fortunes-it, repeated and cut at a line break to
# 20,000,000 bytes. It writes into OUT_DIR:
#   real-20m.txt          that text (UTF-8)
#   real-200m.txt         the same ten times over: its merge result is the same
#   real-20m-cp1252.txt   the 20 MB text in Windows-1252 (iconv, with what
#                         Windows-1252 lacks transliterated)
# and prints the sizes, the packages and their versions. Given LEXIDO_CLI, it
# merges each 20 MB text into an empty dictionary and prints the lemma count,
# and fails when a merge is refused: a refused merge measures nothing.
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 OUT_DIR [LEXIDO_CLI]" >&2
    exit 2
fi
OUT=$1
CLI=${2:-}
SIZE=20000000
PACKAGES=(vim-runtime fortunes-it)

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
    SUDO=(sudo)
fi

missing=()
for pkg in "${PACKAGES[@]}" python3; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "corpus: installing ${missing[*]}" >&2
    "${SUDO[@]}" apt-get update -qq
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
fi

# The packages' text files, in a fixed order: vim's help files, then every
# Italian fortune file (not the .dat indexes nor the links).
files() {
    dpkg-query -L vim-runtime | grep -E '/doc/[^/]+\.txt$' | LC_ALL=C sort
    dpkg-query -L fortunes-it | grep -E '/fortunes/it/[^/]+$' | grep -v '\.dat$' | LC_ALL=C sort
}

mkdir -p "$OUT"
base=$OUT/base.txt
: >"$base"
while IFS= read -r f; do
    if [ -f "$f" ] && [ ! -L "$f" ]; then
        cat "$f" >>"$base"
    fi
done < <(files)

# Repeated up to SIZE bytes, cut after the last whole line.
python3 - "$base" "$OUT/real-20m.txt" "$SIZE" <<'EOF'
import sys
base, out, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(base, "rb").read()
if not data.endswith(b"\n"):
    data += b"\n"
text = (data * (size // len(data) + 1))[:size]
text = text[: text.rindex(b"\n") + 1]
open(out, "wb").write(text)
EOF
rm -f "$base"

: >"$OUT/real-200m.txt"
for _ in 1 2 3 4 5 6 7 8 9 10; do
    cat "$OUT/real-20m.txt" >>"$OUT/real-200m.txt"
done
iconv -f UTF-8 -t CP1252//TRANSLIT "$OUT/real-20m.txt" >"$OUT/real-20m-cp1252.txt"

echo "corpus: packages $(dpkg-query -W -f='${Package} ${Version}  ' "${PACKAGES[@]}")"
for t in real-20m.txt real-200m.txt real-20m-cp1252.txt; do
    echo "corpus: $t $(stat -c %s "$OUT/$t") bytes, $(wc -l <"$OUT/$t") lines"
done

if [ -n "$CLI" ]; then
    check=$(mktemp -d "${TMPDIR:-/tmp}/lexido-corpus.XXXXXX")
    trap 'rm -rf "$check"' EXIT
    for t in real-20m.txt real-20m-cp1252.txt; do
        rm -rf "${check:?}"/*
        "$CLI" create "$check/empty.OVD" >/dev/null
        if ! result=$("$CLI" merge "$check/empty.OVD" "$OUT/$t"); then
            echo "corpus: the merge of $t was refused" >&2
            exit 1
        fi
        echo "corpus: $t merged into an empty dictionary: $result ($(stat -c %s "$check/empty.OVD") bytes packed)"
    done
fi
