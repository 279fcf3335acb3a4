#!/usr/bin/env bash
# Start-up to the first frame, whole processes side by side: the game opened
# from a 256 x 255 scenario with the sample art, ended right after its first
# frame (first_frame_game), against a minimal SDL program that opens the
# same window, renderer and texture and presents once
# (first_frame_reference). Runs alternate A B A B; prints the medians of
# wall and CPU time of RUNS runs each and their ratio. On the display in
# DISPLAY when set (the renderer SDL picks there), else on SDL's dummy video
# driver (the software renderer).
#   bench/first_frame.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
game="$build/bench/first_frame_game"
reference="$build/bench/first_frame_reference"
[ -x "$game" ] && [ -x "$reference" ] || { echo "first_frame: build first_frame_game and first_frame_reference" >&2; exit 1; }
runs=${RUNS:-15}
[ -n "${DISPLAY:-}" ] || export SDL_VIDEODRIVER=dummy

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$game" --write "$work/root"
scenario="$work/root/Scenario/Wide"

timed() { /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" >/dev/null 2>&1; awk '{ print $1, $2 + $3 }' "$work/t"; }
"$game" "$scenario" >/dev/null 2>&1 # warm the cache
"$reference" >/dev/null 2>&1
for _ in $(seq "$runs"); do
    timed "$game" "$scenario" >>"$work/a"
    timed "$reference" >>"$work/b"
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
aw=$(cut -d' ' -f1 "$work/a" | median) ac=$(cut -d' ' -f2 "$work/a" | median)
bw=$(cut -d' ' -f1 "$work/b" | median) bc=$(cut -d' ' -f2 "$work/b" | median)
echo "first frame, medians of $runs: game ${aw} s wall ${ac} s CPU; minimal SDL ${bw} s wall ${bc} s CPU"
awk -v aw="$aw" -v bw="$bw" -v ac="$ac" -v bc="$bc" \
    'BEGIN { printf "ratio game/minimal SDL: wall %.2f, CPU %.2f\n", aw / bw, (bc > 0 ? ac / bc : 0) }'
