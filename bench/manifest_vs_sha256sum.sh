#!/usr/bin/env bash
# Times toskavel-manifest-check against coreutils' sha256sum -c verifying the
# same ~256 MiB data root (large and small files in mixed letter case),
# side by side, alternating runs with a warm page cache. Prints the best of
# RUNS for each and their ratio.
#   bench/manifest_vs_sha256sum.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
tool="$build/tools/toskavel-manifest-check"
[ -x "$tool" ] || { echo "manifest_vs_sha256sum: build $tool first" >&2; exit 1; }
runs=${RUNS:-5}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
mkdir -p "$root"
# 48 files of 4 MiB (movies, music), 1,000 of 64 KiB (art), 256 of 1 KiB (records).
for i in $(seq -w 1 48); do mkdir -p "$root/Movies"; head -c $((4 << 20)) /dev/urandom > "$root/Movies/Intro$i.SMK"; done
for d in $(seq -w 1 10); do
    mkdir -p "$root/Terrain/Set$d"
    for i in $(seq -w 1 100); do head -c $((64 << 10)) /dev/urandom > "$root/Terrain/Set$d/Tile$i.pcx"; done
done
mkdir -p "$root/ARMY"
for i in $(seq -w 1 256); do head -c 1024 /dev/urandom > "$root/ARMY/Unit$i.Arm"; done

(cd "$root" && find . -type f | sed 's|^\./||' | sort | xargs -d '\n' sha256sum) > "$work/sums.txt"
sed -E 's/^([0-9a-f]{64})  (.*)$/\1 \2  base/' "$work/sums.txt" > "$work/manifest.txt"
total=$(du -sb "$root" | cut -f1)
files=$(wc -l < "$work/sums.txt")
echo "data root: $files files, $((total >> 20)) MiB"

# Wall time is what a user waits for; CPU time (user + system) is shown too,
# since it moves less when other work shares the machine.
TIMEFORMAT='%R %U %S'
timed() { { time "$@" >/dev/null; } 2>&1 | tail -n 1; }
cat "$root"/*/* "$root"/*/*/* > /dev/null 2>&1 || true  # warm the page cache
results="$work/results.txt"
for r in $(seq 1 "$runs"); do
    a=$(timed "$tool" "$root" "$work/manifest.txt")
    b=$(cd "$root" && timed sha256sum --quiet -c "$work/sums.txt")
    echo "run $r: toskavel-manifest-check $a, sha256sum -c $b (real user sys, s)"
    echo "$a $b" >> "$results"
done
awk '
    { tw = $1; tc = $2 + $3; sw = $4; sc = $5 + $6
      if (NR == 1 || tw < btw) btw = tw; if (NR == 1 || tc < btc) btc = tc
      if (NR == 1 || sw < bsw) bsw = sw; if (NR == 1 || sc < bsc) bsc = sc }
    END {
      printf "best wall: toskavel-manifest-check %.3f s, sha256sum -c %.3f s: %.2fx as fast (target: at least 2.5x)\n", btw, bsw, bsw / btw
      printf "best cpu:  toskavel-manifest-check %.3f s, sha256sum -c %.3f s: %.2fx as fast\n", btc, bsc, bsc / btc
    }' "$results"
