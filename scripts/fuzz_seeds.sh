#!/usr/bin/env bash
# Writes the fuzz seeds that come from the library's own writers (save files)
# into fuzz/corpus/. Usage: scripts/fuzz_seeds.sh [BUILD_DIR] [CORPUS_DIR]
# BUILD_DIR defaults to build/asan (configured and built as needed),
# CORPUS_DIR to the source tree's fuzz/corpus. The seeds are the same bytes on
# every run from the same sources.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/asan}
corpus=${2:-$root/fuzz/corpus}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset asan -S "$root" >/dev/null
    build=$root/build/asan
fi
cmake --build "$build" --target toskavel-fuzz-seeds -j3 >/dev/null
mkdir -p "$corpus"
TOSKAVEL_FUZZ_CORPUS=$corpus "$build/tests/toskavel-fuzz-seeds" --gtest_brief=1
echo "fuzz seeds written into $corpus"
