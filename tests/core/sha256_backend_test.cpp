// Which SHA-256 code runs: the processor's SHA instructions whenever it has
// them. The expectation comes from outside the library: the emulated
// processor of a cross build (set with the emulator), or else the kernel's
// feature list in /proc/cpuinfo.
#include "lib/core/sha256.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// Feature words of the first "flags" (x86) or "Features" (ARM) line.
std::set<std::string> cpu_features() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        if (key != "flags" && key != "Features") continue;
        std::istringstream words(line.substr(colon + 1));
        std::set<std::string> out;
        for (std::string w; words >> w;) out.insert(w);
        return out;
    }
    return {};
}

std::string expected_backend() {
    const std::string emulated = TOSKAVEL_EXPECTED_SHA256_BACKEND;
    if (!emulated.empty()) return emulated;
    const std::set<std::string> f = cpu_features();
#if defined(__x86_64__) || defined(__i386__)
    if (f.count("sha_ni") && f.count("ssse3") && f.count("sse4_1")) return "x86-sha";
#elif defined(__aarch64__)
    if (f.count("sha2")) return "armv8-sha2";
#endif
    return "portable";
}

}  // namespace

TEST(Sha256Backend, ProcessorShaCodeIsChosenWhenPresent) {
    toskavel_sha256_force_portable(0);
    uint8_t d[32];
    toskavel_sha256_compute("abc", 3, d);
    EXPECT_EQ(std::string(toskavel_sha256_backend()), expected_backend());
}
