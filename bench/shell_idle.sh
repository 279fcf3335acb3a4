#!/usr/bin/env bash
# CPU of an idle game in a window: the sample game on a private Xvfb display,
# left alone, measured from /proc over SECONDS_IDLE (default 10) for each
# place the pointer rests, and given per minute and as a share of one core,
# with the times the main thread woke. The first line (the pointer never
# shown, off the window) is the reference the others compare with; then the
# pointer is shown and rests over the map (beside the selected stack, where
# it shows the way), over the side panel, over the status line and outside
# the window.
#   bench/shell_idle.sh [BUILD_DIR]   (default build/release)
# RENDER names SDL's renderer (default: the engine's own choice).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${SECONDS_IDLE:-10}
work=$(mktemp -d)
trap 'kill "${game:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/tests/toskavel-make-sample" "$work/root" "$work/manifest" >/dev/null
# ANIMATED=1: a cursor sheet whose four frames differ (a dot that goes round
# the cross), where the sample's frames are one picture.
if [ -n "${ANIMATED:-}" ]; then
    /usr/bin/python3 - "$work/root/Sets/Fantasy/Cursors.pcx" <<'PY'
import sys
from PIL import Image, ImageDraw
pal = [0] * 768
pal[3 * 11:3 * 12] = [255, 0, 255]   # the sheet's key colour
pal[3:6] = [250, 230, 140]
pal[6:9] = [255, 255, 255]
im = Image.new("P", (288, 200), 11)
im.putpalette(pal)
d = ImageDraw.Draw(im)
for row in range(8):
    for col in range(9):
        x, y = 32 * col, 25 * row
        d.rectangle([x + 6, y + 6, x + 18, y + 18], outline=1)
        d.line([x + 12, y + 2, x + 12, y + 22], fill=2)
        d.line([x + 2, y + 12, x + 22, y + 12], fill=2)
        dx, dy = [(3, 3), (19, 3), (19, 19), (3, 19)][col % 4]
        d.rectangle([x + dx, y + dy, x + dx + 2, y + dy + 2], fill=2)
im.save(sys.argv[1])
PY
fi
Xvfb -displayfd 4 -noreset -screen 0 1400x1000x24 -nolisten tcp 4>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
xdotool mousemove 1390 990
renderer=()
[ -n "${RENDER:-}" ] && renderer=("SDL_RENDER_DRIVER=$RENDER")
env SDL_VIDEODRIVER=x11 "${renderer[@]}" "$build/engine/sdl/toskavel" \
    --scenario "$work/root/Scenario/Vale" --ai-sides 2,3,4 --no-audio --stats >"$work/out" 2>"$work/err" &
game=$!
id=
for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name '^toskavel$' 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && break
    sleep 0.05
done
[ -n "$id" ] || { echo "shell_idle: the game's window did not show" >&2; exit 1; }
sleep 3
grep -m1 'renderer=' "$work/err" || true

ticks() { awk '{print $14 + $15}' "/proc/$game/stat"; }
wakes() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$game/task/$game/status"; }
hz=$(getconf CLK_TCK)
measure() {
    local t0 w0 t1 w1
    t0=$(ticks) w0=$(wakes)
    sleep "$seconds"
    t1=$(ticks) w1=$(wakes)
    awk -v what="$1" -v t=$((t1 - t0)) -v hz="$hz" -v s="$seconds" -v w=$((w1 - w0)) 'BEGIN {
        printf "%-34s %3d CPU ticks in %d s, %6.1f ms a minute, %6.3f%% of a core; main thread woke %d times\n",
            what, t, s, 60000 * t / hz / s, 100 * t / hz / s, w }'
}
# Rests the pointer at window point (x, y) of the 1280 x 960 window (twice
# the 640 x 480 frame), arriving in two steps as a hand does.
rest() {
    xdotool mousemove --window "$id" $(($1 - 6)) $(($2 - 4))
    xdotool mousemove --window "$id" "$1" "$2"
    sleep 1
}

measure "reference: pointer never shown"
rest 720 512 # frame (360, 256): beside the stack the view is centred on
measure "pointer over the map"
rest 1160 600 # frame (580, 300): the side panel
measure "pointer over the side panel"
rest 600 940 # frame (300, 470): the status line
measure "pointer over the status line"
rest 720 512
xdotool mousemove 1395 995 # off the window, straight from the map
sleep 1
measure "pointer outside the window"
kill -TERM "$game"
wait "$game" || true
game=
sed -n '/--stats/,$p' "$work/out"
