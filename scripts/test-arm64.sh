#!/usr/bin/env bash
# Cross-builds the game library, the headless tools and every test for ARM64
# (release flavour, warnings as errors) and runs the tests under qemu-user,
# which emulates a processor with the crypto extensions. Programs that need
# SDL2 are left out: there is no ARM64 SDL2 on the build machine.
# TOSKAVEL_JOBS sets the parallelism (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
toskavel_install_deps "${TOSKAVEL_BUILD_PACKAGES[@]}" "${TOSKAVEL_ARM64_PACKAGES[@]}"

jobs=${TOSKAVEL_JOBS:-$(nproc)}
cmake --preset aarch64 -DTOSKAVEL_WERROR=ON >/dev/null
cmake --build build/aarch64 -j "$jobs"
# Emulation runs the tests several times slower than native, hence the
# longer time limit.
ctest --test-dir build/aarch64 --no-tests=error --output-on-failure -j "$jobs" --timeout 900
