# Cross build for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu), its programs run through qemu-user so that ctest,
# test discovery and the tool tests work on an x86-64 build machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TOSKAVEL_AARCH64_TRIPLE aarch64-linux-gnu)
set(TOSKAVEL_AARCH64_SYSROOT /usr/${TOSKAVEL_AARCH64_TRIPLE})

set(CMAKE_C_COMPILER ${TOSKAVEL_AARCH64_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TOSKAVEL_AARCH64_TRIPLE}-g++)

# Headers, libraries and CMake packages come from the ARM64 side only: the
# cross compiler's own folder and Debian's arm64 architecture installed
# beside amd64 (SDL2, Vorbis, OpenSSL under /usr/lib/aarch64-linux-gnu, which
# the library architecture picks out of the root). Build helpers (python)
# stay the host's; pkg-config is Debian's wrapper that reads only the arm64
# package files.
set(CMAKE_LIBRARY_ARCHITECTURE ${TOSKAVEL_AARCH64_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${TOSKAVEL_AARCH64_SYSROOT} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(PKG_CONFIG_EXECUTABLE ${TOSKAVEL_AARCH64_TRIPLE}-pkg-config)

# The emulated processor is a Cortex-A72 model: plain ARMv8.0-A with the
# crypto extensions, so the accelerated SHA-256 path is the one that runs.
# The path is absolute because tests also start tools through it with execv.
#
# Programs run with one C library: the arm64 architecture's loader
# (/lib/ld-linux-aarch64.so.1) and libraries, found as on an ARM64 machine.
# `-L /` keeps qemu from looking for them anywhere else (QEMU_LD_PREFIX, its
# built-in prefix): the cross compiler's loader beside the multiarch libc
# that ldconfig's cache lists makes a forked child spin for ever.
# scripts/test-arm64.sh checks that the cross compiler links against the
# same interfaces.
find_program(TOSKAVEL_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TOSKAVEL_QEMU_AARCH64} -L / -cpu cortex-a72)
# That model has the SHA-2 instructions, so the tests expect the library to
# pick its ARMv8 SHA-256 code (an expectation /proc/cpuinfo cannot give
# under qemu-user, which shows the host's processor).
set(TOSKAVEL_EXPECTED_SHA256_BACKEND armv8-sha2)
