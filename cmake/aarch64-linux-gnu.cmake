# Cross build for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu), its programs run through qemu-user so that ctest,
# test discovery and the tool tests work on an x86-64 build machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TOSKAVEL_AARCH64_TRIPLE aarch64-linux-gnu)
set(TOSKAVEL_AARCH64_SYSROOT /usr/${TOSKAVEL_AARCH64_TRIPLE})

set(CMAKE_C_COMPILER ${TOSKAVEL_AARCH64_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TOSKAVEL_AARCH64_TRIPLE}-g++)

# Headers, libraries and CMake packages come from the ARM64 side only; build
# helpers (pkg-config, python) stay the host's.
set(CMAKE_FIND_ROOT_PATH ${TOSKAVEL_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulated processor is a Cortex-A72 model: plain ARMv8.0-A with the
# crypto extensions, so the accelerated SHA-256 path is the one that runs.
# The path is absolute because tests also start tools through it with execv.
find_program(TOSKAVEL_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${TOSKAVEL_QEMU_AARCH64} -L ${TOSKAVEL_AARCH64_SYSROOT} -cpu cortex-a72)
# That model has the SHA-2 instructions, so the tests expect the library to
# pick its ARMv8 SHA-256 code (an expectation /proc/cpuinfo cannot give
# under qemu-user, which shows the host's processor).
set(TOSKAVEL_EXPECTED_SHA256_BACKEND armv8-sha2)
