#!/usr/bin/env bash
# Builds toskavel (release) and runs the system's main job as far as it
# exists: the manifest check of the synthetic sample data root.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
toskavel_install_deps "${TOSKAVEL_BUILD_PACKAGES[@]}"

cmake --preset release -DTOSKAVEL_BENCH=OFF >/dev/null
cmake --build build/release

sample=build/release/sample
rm -rf "$sample" && mkdir -p "$sample"
build/release/tests/toskavel-make-sample "$sample/root" "$sample/manifest.txt"
echo "checking the sample data root against its manifest:"
build/release/tools/toskavel-manifest-check "$sample/root" "$sample/manifest.txt"
echo "toskavel-manifest-check: every listed file is present and intact"
