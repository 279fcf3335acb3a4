#!/usr/bin/env bash
# Cross-builds the whole engine for ARM64 (the library, the tools, the engine
# program with engine/sdl/, the setup wizard and every test; release flavour,
# warnings as errors) and runs the tests under qemu-user, which emulates a
# processor with the crypto extensions. SDL2, Vorbis and OpenSSL come from
# Debian's arm64 architecture installed beside amd64. Tests that start a
# program in a window on Xvfb run natively only (TOSKAVEL_X_PROGRAM_TESTS in
# tests/CMakeLists.txt).
# TOSKAVEL_JOBS sets the parallelism (default: the number of cores). With
# "build" it only builds, with "test" it only tests (scripts/test.sh builds
# while the build before it is tested); with neither it does both.
set -euo pipefail
cd "$(dirname "$0")/.."
step=${1:-all}
case $step in
    all | build | test) ;;
    *)
        echo "usage: scripts/test-arm64.sh [build | test]" >&2
        exit 2
        ;;
esac
jobs=${TOSKAVEL_JOBS:-$(nproc)}

# The tests under emulation.
run_tests() {
    qemu-aarch64 -L / -cpu cortex-a72 build/aarch64/engine/sdl/toskavel --version
    # Emulation runs the tests several times slower than native, hence the
    # longer time limit. An entry that fails is run once more on its own, as
    # scripts/test.sh does for the native builds; one that then passes is
    # named as unsteady.
    if ! ctest --test-dir build/aarch64 --no-tests=error --output-on-failure -j "$jobs" --timeout 900; then
        echo "=== aarch64: running the failed entries again ==="
        local first
        first=$(sed -E 's/^[0-9]+://' build/aarch64/Testing/Temporary/LastTestsFailed.log)
        ctest --test-dir build/aarch64 --rerun-failed --output-on-failure -j 1 --timeout 900
        sed -E 's/^(.+)$/test-arm64: unsteady: \1 (failed once, passed when run again)/' <<<"$first"
    fi
}
if [ "$step" = test ]; then
    run_tests
    exit 0
fi

. scripts/deps.sh
toskavel_install_deps "${TOSKAVEL_BUILD_PACKAGES[@]}" "${TOSKAVEL_ARM64_PACKAGES[@]}"

# The programs link against the cross compiler's C library and C++ runtime
# but run with the arm64 architecture's (cmake/aarch64-linux-gnu.cmake): what
# the first offers (symbol and version) the second must offer too. A newer
# point release on the arm64 side may add to it.
exported() {
    aarch64-linux-gnu-readelf --dyn-syms -W "$1" | awk 'NR > 3 && $7 != "UND" && $8 != "" { print $8 }' | sort -u
}
for lib in libc.so.6 libm.so.6 libstdc++.so.6 libgcc_s.so.1; do
    linked=/usr/aarch64-linux-gnu/lib/$lib run=/usr/lib/aarch64-linux-gnu/$lib
    missing=$(comm -23 <(exported "$linked") <(exported "$run") | head -n 5)
    if [ -n "$missing" ]; then
        echo "test-arm64: $run (run with) lacks what $linked (linked against) exports: $(echo $missing)" >&2
        exit 1
    fi
done

cmake --preset aarch64 -DTOSKAVEL_WERROR=ON >/dev/null
cmake --build build/aarch64 -j "$jobs"

# A build machine without the arm64 SDL2 would quietly leave these out.
for program in build/aarch64/engine/sdl/toskavel build/aarch64/setup/Vestrani3-Setup; do
    if ! file -b "$program" 2>/dev/null | grep -q 'ARM aarch64'; then
        echo "test-arm64: $program was not built for ARM64" >&2
        exit 1
    fi
done
if [ "$step" != build ]; then
    run_tests
fi
