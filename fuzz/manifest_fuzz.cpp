// Feeds arbitrary text to the manifest parser, then checks what it accepted
// against a tiny data root.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/manifest.h"

namespace {

// Only digits and lowercase a to f pass, so an accepted digest with any uppercase letter stops the
// run.
bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

std::string root_dir;

void remove_root() {
    // Files go before the folder that holds them, and the empty suffix removes the root itself
    // last, since a folder must be empty before it can be removed.
    for (const char* name : {"/a", "/Data/Map.dat", "/Data", ""}) remove((root_dir + name).c_str());
}

toskavel_vfs* tiny_root() {
    // The lambda runs once, on the first check: it builds a temporary root holding "a" and
    // "Data/Map.dat", each three bytes "abc", and opens it for every later input.
    static toskavel_vfs* index = [] {
        char dir[] = "/tmp/toskavel-manifest-fuzz-XXXXXX";
        if (!mkdtemp(dir)) __builtin_trap();
        const std::string root = dir;
        root_dir = root;
        atexit(remove_root);
        const std::string sub = root + "/Data";
        mkdir(sub.c_str(), 0755);
        for (const char* name : {"/a", "/Data/Map.dat"}) {
            FILE* f = std::fopen((root + name).c_str(), "wb");
            if (!f) __builtin_trap();
            std::fputs("abc", f);
            std::fclose(f);
        }
        toskavel_vfs* v = nullptr;
        if (toskavel_vfs_open(&v, dir, nullptr, nullptr) != TOSKAVEL_OK) __builtin_trap();
        return v;
    }();
    return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toskavel_manifest m{};
    int32_t line = -1;
    const toskavel_status st = toskavel_manifest_parse(reinterpret_cast<const char*>(data), size, &m, &line);
    if (st != TOSKAVEL_OK) {
        // A refused manifest must leave no entries behind and report a line number counted from 1.
        if (m.count != 0 || m.entries != nullptr || line < 1) __builtin_trap();
        return 0;
    }
    for (uint64_t i = 0; i < m.count; ++i) {
        const toskavel_manifest_entry& e = m.entries[i];
        if (std::strlen(e.sha256) != 64) __builtin_trap();
        for (int k = 0; k < 64; ++k)
            if (!is_lower_hex(e.sha256[k])) __builtin_trap();
        if (e.path[0] == '\0' || e.path[0] == ' ' || e.path[0] == '\t') __builtin_trap();
    }
    toskavel_manifest_check_result r{};
    if (toskavel_manifest_check(&m, tiny_root(), &r) == TOSKAVEL_OK) {
        // Missing and mismatched entries together never exceed the number of entries parsed.
        if (r.missing_count + r.mismatch_count > m.count) __builtin_trap();
    }
    toskavel_manifest_check_result_free(&r);
    toskavel_manifest_free(&m);
    return 0;
}
