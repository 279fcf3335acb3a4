#!/usr/bin/env bash
# Times opening the data-root index end to end (toskavel-manifest-check with
# an empty manifest, so nothing is read or hashed) against `find ROOT -type f`
# over the same tree of 50,000 files in 500 folders of mixed letter case,
# side by side, alternating runs with a warm cache. Prints the best of RUNS
# for each and their ratio; the index should cost no more than find.
#   bench/index_vs_find.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
tool="$build/tools/toskavel-manifest-check"
[ -x "$tool" ] || { echo "index_vs_find: build $tool first" >&2; exit 1; }
runs=${RUNS:-7}
folders=${FOLDERS:-500}
per_folder=${PER_FOLDER:-100}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
for d in $(seq -w 1 "$folders"); do
    dir="$root/Set$((10#$d % 10))/Folder$d"
    mkdir -p "$dir"
    (cd "$dir" && for i in $(seq -w 1 "$per_folder"); do : > "Tile$i.PCX"; done)
done
: > "$work/empty.txt"
echo "data root: $(find "$root" -type f | wc -l) files in $(find "$root" -mindepth 1 -type d | wc -l) folders"

TIMEFORMAT='%R'
timed() { { time "$@" >/dev/null; } 2>&1 | tail -n 1; }
best_index=""
best_find=""
for r in $(seq 1 "$runs"); do
    a=$(timed "$tool" "$root" "$work/empty.txt")
    b=$(timed find "$root" -type f)
    best_index=$(printf '%s\n%s\n' "$a" "${best_index:-$a}" | sort -g | head -n 1)
    best_find=$(printf '%s\n%s\n' "$b" "${best_find:-$b}" | sort -g | head -n 1)
done
echo "index open: ${best_index} s   find -type f: ${best_find} s   (best of $runs)"
awk -v a="$best_index" -v b="$best_find" 'BEGIN { printf "ratio index/find: %.2f\n", a / b }'
