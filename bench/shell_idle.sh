#!/usr/bin/env bash
# CPU of an idle game in a window: the sample game on a private Xvfb display,
# left alone with the pointer off the window, measured from /proc over
# SECONDS (default 20) and given per minute and as a share of one core, with
# the times the main thread woke.
#   bench/shell_idle.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${SECONDS_IDLE:-20}
work=$(mktemp -d)
trap 'kill "${game:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/tests/toskavel-make-sample" "$work/root" "$work/manifest" >/dev/null
Xvfb -displayfd 4 -noreset -screen 0 1400x1000x24 -nolisten tcp 4>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
xdotool mousemove 1390 990
SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software "$build/engine/sdl/toskavel" \
    --scenario "$work/root/Scenario/Vale" --ai-sides 2,3,4 --no-audio --stats >"$work/out" 2>/dev/null &
game=$!
for _ in $(seq 200); do xwininfo -name toskavel >/dev/null 2>&1 && break; sleep 0.05; done
sleep 3

ticks() { awk '{print $14 + $15}' "/proc/$game/stat"; }
wakes() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$game/task/$game/status"; }
t0=$(ticks) w0=$(wakes)
sleep "$seconds"
t1=$(ticks) w1=$(wakes)
hz=$(getconf CLK_TCK)
kill -TERM "$game"
wait "$game" || true
game=
awk -v t=$((t1 - t0)) -v hz="$hz" -v s="$seconds" -v w=$((w1 - w0)) 'BEGIN {
    printf "idle %d s: %d CPU ticks (%.0f ms), %.1f ms a minute, %.3f%% of a core; main thread woke %d times\n",
        s, t, 1000 * t / hz, 60000 * t / hz / s, 100 * t / hz / s, w }'
sed -n '/--stats/,$p' "$work/out"
