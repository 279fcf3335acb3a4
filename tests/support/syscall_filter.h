// A system call filter (seccomp) set on the calling process for the rest of
// its life and of every program it starts, for tests of a system that
// answers some calls otherwise (as the filters of container runtimes do).
#pragma once

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace toskavel_test {

// The machine the test runs on, as a system call filter sees it; 0 for
// one the tests' filters are not written for.
#if defined(__x86_64__)
inline constexpr uint32_t kFilterArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr uint32_t kFilterArch = AUDIT_ARCH_AARCH64;
#else
inline constexpr uint32_t kFilterArch = 0;
#endif

// Sets the filter; false where none can be set (a machine the filters are
// not written for, an emulator that takes none). Whether it acts must be
// seen by a call it fails: under an emulator the calls it sees are the
// host's.
inline bool set_syscall_filter(sock_filter* code, size_t count) {
    if (kFilterArch == 0) return false;
    const sock_fprog program{static_cast<unsigned short>(count), code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// From now on every access check (faccessat2, faccessat, access) fails
// with EPERM, as under the system call filter of an older container
// runtime that does not know faccessat2 (the C library falls back to
// another call only on ENOSYS); false where no such filter can be set, or
// it does not act.
inline bool deny_access_checks() {
#ifdef SYS_faccessat2
    constexpr long faccessat2_call = SYS_faccessat2;
#else
    constexpr long faccessat2_call = 439;         // the same number on every machine
#endif
#ifdef SYS_access
    constexpr uint32_t access_call = SYS_access;
#else
    constexpr uint32_t access_call = UINT32_MAX;  // aarch64 has faccessat only
#endif
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kFilterArch, 0, 4),  // else allow
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(faccessat2_call), 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_faccessat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, access_call, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
    };
    if (!set_syscall_filter(code, std::size(code))) return false;
    // Acting: the check of a folder anyone may enter is refused.
    return syscall(faccessat2_call, AT_FDCWD, "/", X_OK, 0) == -1 && errno == EPERM &&
           syscall(SYS_faccessat, AT_FDCWD, "/", X_OK) == -1 && errno == EPERM;
}

}  // namespace toskavel_test
