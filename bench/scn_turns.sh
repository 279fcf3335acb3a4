#!/usr/bin/env bash
# Plays the sample scenario headlessly with toskavel-scn, every side a
# computer side, with diplomacy and the sample data root's catalogue, and
# reports side-turns per second (wall clock) and the peak resident memory
# (GNU time's maximum resident set size). The figure per second counts the
# whole run, start-up included; the best of RUNS is shown.
#   bench/scn_turns.sh [BUILD_DIR]   (default build/release)
#   SIDE_TURNS (default 1000), RUNS (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
tool="$build/tools/toskavel-scn"
maker="$build/tests/toskavel-make-sample"
for p in "$tool" "$maker"; do
    [ -x "$p" ] || { echo "scn_turns: build $p first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "scn_turns: needs GNU time (/usr/bin/time, Debian package time)" >&2; exit 1; }
turns=${SIDE_TURNS:-1000}
runs=${RUNS:-5}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$maker" "$work/root" "$work/manifest.txt" >/dev/null

best_s=""
best_rss=0
for r in $(seq 1 "$runs"); do
    start=$(date +%s%N)
    /usr/bin/time -v -o "$work/time.txt" \
        "$tool" "$work/root/Scenario/Vale" --turns "$turns" --ai-sides 1,2,3,4 --diplomacy \
        --data "$work/root" --rules Default.rul > "$work/out.txt"
    end=$(date +%s%N)
    played=$(grep -c '^  round ' "$work/out.txt" || true)
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", (b - a) / 1e9 }')
    if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then best_s=$s; fi
    [ "$rss" -gt "$best_rss" ] && best_rss=$rss
done
echo "side-turns played: $played of $turns (sample scenario, sides 1-4 computer, diplomacy)"
awk -v n="$played" -v s="$best_s" 'BEGIN {
    printf "wall time (best of runs): %.3f s, %.0f side-turns per second\n", s, n / s }'
awk -v k="$best_rss" 'BEGIN { printf "peak resident memory (largest of runs): %d KiB (%.1f MiB; target <= 16 MiB)\n", k, k / 1024 }'
