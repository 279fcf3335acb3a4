// Runs a program on a system that answers every access check (faccessat2,
// faccessat, access) with EPERM, as the system call filter of an older
// container runtime answers a call it does not know (and the C library
// falls back to another call only on ENOSYS): the filter stays on the
// program and everything it starts. Status 125 and a line on standard
// error where no filter can be set (an emulator that takes none).
//   toskavel-test-no-access-check PROGRAM [ARGUMENT...]
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tests/support/syscall_filter.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    if (!toskavel_test::deny_access_checks()) {
        std::fprintf(stderr, "%s: no system call filter can be set here\n", argv[0]);
        return 125;
    }
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "%s: cannot run '%s': %s\n", argv[0], argv[1], std::strerror(errno));
    return 127;
}
