// A system call filter (seccomp) set on the calling process for the rest of
// its life and of every program it starts, for tests of a system that
// answers some calls otherwise (as the filters of container runtimes do).
#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

#include <cstddef>
#include <cstdint>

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

}  // namespace toskavel_test
