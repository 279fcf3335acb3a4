#!/bin/sh
# Writes the fuzz seeds into a fresh folder and compares them with the seeds
# kept in the source tree: they must come out byte for byte the same.
# Usage: seeds_match.sh PROGRAM CORPUS_DIR [EMULATOR...]
set -eu
program=$1
corpus=$2
shift 2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
TOSKAVEL_FUZZ_CORPUS=$out "$@" "$program" --gtest_brief=1 >/dev/null
count=0
for f in "$out"/*/*; do
    rel=${f#"$out"/}
    cmp "$f" "$corpus/$rel" || { echo "seeds_match: $rel differs from the kept seed"; exit 1; }
    count=$((count + 1))
done
[ "$count" -eq 10 ] || { echo "seeds_match: expected 10 seeds, the writer made $count"; exit 1; }
echo "seeds_match: $count seeds as kept"
