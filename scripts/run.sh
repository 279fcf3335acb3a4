#!/usr/bin/env bash
# Builds the programs it runs (release) and runs the system's main job as far as it
# exists: the synthetic sample data root is written and checked against its
# manifest. With a display, the sample game then opens in a window; without
# one, the sample scenario is played headlessly by toskavel-scn with every
# side a computer side and diplomacy on, saved, reloaded from the save and
# played on.
#   TURNS (default 40): side-turns of each of the two headless legs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
toskavel_install_deps "${TOSKAVEL_BUILD_PACKAGES[@]}"

# Only the programs this script runs: the first window should not wait for
# the tests and benchmarks, which scripts/test.sh builds.
run_programs=(toskavel toskavel-make-sample toskavel-manifest-check toskavel-scn)
cmake --preset release -DTOSKAVEL_BENCH=OFF >/dev/null
cmake --build build/release --target "${run_programs[@]}"

sample=build/release/sample
rm -rf "$sample" && mkdir -p "$sample"
build/release/tests/toskavel-make-sample "$sample/root" "$sample/manifest.txt"
echo "checking the sample data root against its manifest:"
build/release/tools/toskavel-manifest-check "$sample/root" "$sample/manifest.txt"
echo "toskavel-manifest-check: every listed file is present and intact"

# The sample scenario "Scenario/Vale" has sides 1 to 4.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    # The main menu of the sample data root, with the sample's music track
    # playing (a machine without sound runs silent). The game is saved when
    # it ends (and with F5) to a per-user file that LOAD GAME finds on the
    # next run.
    saves="${XDG_DATA_HOME:-$HOME/.local/share}/toskavel"
    mkdir -p -m 0700 "$saves"
    window=(build/release/engine/sdl/toskavel --data "$sample/root" --music 1 --save "$saves/sample.sav")
    echo
    echo "starting the sample game in a window: ${window[*]}"
    exec "${window[@]}"
fi

turns=${TURNS:-40}
scn=build/release/tools/toskavel-scn
save="$sample/vale.sav"
echo
echo "playing the sample scenario headlessly ($turns side-turns), then saving to $save:"
"$scn" "$sample/root/Scenario/Vale" --turns "$turns" --ai-sides 1,2,3,4 --diplomacy \
    --data "$sample/root" --rules Default.rul --save "$save"
echo
echo "reloading $save and playing $turns more side-turns:"
"$scn" "$sample/root/Scenario/Vale" --turns "$turns" --ai-sides 1,2,3,4 --diplomacy \
    --data "$sample/root" --rules Default.rul --load "$save" --save "$save"
