// Which SHA-256 code runs: the processor's SHA instructions whenever it has
// them. The expectation is asked of the processor itself (cpuid on x86, the
// kernel's hardware capability word on ARM64), not of the library; a cross
// build also names the backend its emulated processor must lead to.
#include "lib/core/sha256.h"

#include <gtest/gtest.h>

#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#elif defined(__aarch64__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace {

// The backend the processor's features call for.
std::string processor_backend() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return "portable";
    __cpuid(1, eax, ebx, ecx, edx);
    const bool ssse3 = (ecx & (1u << 9)) != 0;
    const bool sse41 = (ecx & (1u << 19)) != 0;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    const bool sha = (ebx & (1u << 29)) != 0;
    return sha && ssse3 && sse41 ? "x86-sha" : "portable";
#elif defined(__aarch64__)
    return (getauxval(AT_HWCAP) & HWCAP_SHA2) != 0 ? "armv8-sha2" : "portable";
#else
    return "portable";
#endif
}

TEST(Sha256Backend, ProcessorShaCodeIsChosenWhenPresent) {
    toskavel_sha256_force_portable(0);
    uint8_t d[32];
    toskavel_sha256_compute("abc", 3, d);
    EXPECT_EQ(std::string(toskavel_sha256_backend()), processor_backend());
}

TEST(Sha256Backend, EmulatedProcessorOffersTheExpectedCode) {
    const std::string emulated = TOSKAVEL_EXPECTED_SHA256_BACKEND;
    if (emulated.empty()) GTEST_SKIP() << "not an emulated build";
    EXPECT_EQ(processor_backend(), emulated);
}

}  // namespace
