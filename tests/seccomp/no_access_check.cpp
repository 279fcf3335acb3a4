// Runs a program on a system that answers every access check (faccessat2,
// faccessat, access) with EPERM, as the system call filter of an older
// container runtime answers a call it does not know (and the C library
// falls back to another call only on ENOSYS): the filter stays on the
// program and everything it starts. Status 125 and a line on standard
// error where no filter can be set (an emulator that takes none).
//   toskavel-test-no-access-check PROGRAM [ARGUMENT...]
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "tests/support/syscall_filter.h"

namespace {

#ifndef SYS_faccessat2
constexpr long kFaccessat2 = 439;  // the same number on every machine
#else
constexpr long kFaccessat2 = SYS_faccessat2;
#endif
#ifdef SYS_access
constexpr uint32_t kAccess = SYS_access;
#else
constexpr uint32_t kAccess = UINT32_MAX;  // aarch64 has faccessat only
#endif

bool deny_access_checks() {
    using toskavel_test::kFilterArch;
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kFilterArch, 0, 4),  // else allow
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(kFaccessat2), 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_faccessat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAccess, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
    };
    if (!toskavel_test::set_syscall_filter(code, std::size(code))) return false;
    // Acting: the check of a folder anyone may enter is refused.
    return syscall(kFaccessat2, AT_FDCWD, "/", X_OK, 0) == -1 && errno == EPERM &&
           syscall(SYS_faccessat, AT_FDCWD, "/", X_OK) == -1 && errno == EPERM;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    if (!deny_access_checks()) {
        std::fprintf(stderr, "%s: no system call filter can be set here\n", argv[0]);
        return 125;
    }
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "%s: cannot run '%s': %s\n", argv[0], argv[1], std::strerror(errno));
    return 127;
}
