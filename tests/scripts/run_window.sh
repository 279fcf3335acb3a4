#!/usr/bin/env bash
# scripts/run.sh opens the sample game with the sample's music: the window
# command it starts passes --music 1, and that very command (on SDL's dummy
# video) plays the track, captured by SDL's disk sound driver, and runs on
# silent where no sound device opens at all.
#   run_window.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
run="$src/scripts/run.sh"

line=$(sed -n 's/^ *window=(\(.*\))$/\1/p' "$run")
[ -n "$line" ] || { echo "run.sh names no window=(...)"; exit 1; }
case " $line " in
*" --music 1 "*) ;;
*) echo "run.sh starts the game without --music 1: $line"; exit 1 ;;
esac

tmp=$(mktemp -d)
game=0
cleanup() {
    if [ "$game" -gt 0 ]; then kill -KILL "$game" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

sample=$tmp/sample
saves=$tmp/saves
mkdir -p "$saves"
"$build/tests/toskavel-make-sample" "$sample/root" "$sample/manifest.txt" >/dev/null
# The command as run.sh has it, with this build's program.
eval "window=($line)"
window[0]=$build/${window[0]#build/release/}
[ -x "${window[0]}" ] || { echo "no program ${window[0]}"; exit 1; }

# Waits up to a minute for a condition (a shell command).
wait_for() {
    local i
    for i in $(seq 600); do
        if eval "$1"; then return 0; fi
        kill -0 "$game" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Starts the command with these SDL variables, waits for the condition,
# checks the game is still running a moment later and ends it as a window
# manager would (SIGTERM), expecting status 0.
play() {
    local what=$1 until=$2
    shift 2
    : >"$tmp/err"
    env SDL_VIDEODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "$@" "${window[@]}" >/dev/null 2>"$tmp/err" &
    game=$!
    if ! wait_for "$until"; then
        echo "$what: never came to: $until"
        cat "$tmp/err"
        exit 1
    fi
    sleep 1
    kill -0 "$game" 2>/dev/null || { echo "$what: the game ended by itself"; cat "$tmp/err"; exit 1; }
    kill -TERM "$game"
    local status=0
    wait "$game" || status=$?
    game=0
    [ "$status" -eq 0 ] || { echo "$what: exit status $status after SIGTERM"; cat "$tmp/err"; exit 1; }
    echo "$what: ran, stderr: $(tr '\n' ' ' <"$tmp/err")"
}

# Some sound that is not silence has reached the disk driver's file.
heard() { [ -s "$tmp/out.raw" ] && [ "$(tr -d '\000' <"$tmp/out.raw" | head -c 1 | wc -c)" -eq 1 ]; }

if [ -e "$sample/root/MUSIC/Track01.ogg" ]; then
    play "with a sound device" heard SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/out.raw"
    if grep -q 'no music\|running silent' "$tmp/err"; then
        echo "the music did not start:"
        cat "$tmp/err"
        exit 1
    fi
else
    # A build without libvorbisenc writes the sample without its track.
    play "with a sound device, no track" "grep -q 'track not found, no music' '$tmp/err'" \
        SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/out.raw"
fi
play "without a sound device" "grep -q 'audio device unavailable, running silent' '$tmp/err'" \
    SDL_AUDIODRIVER=no-such-driver
echo "run.sh's window command plays the sample's music and runs without sound"
