// toskavel-manifest-check DATA_ROOT MANIFEST: verifies a data root file by
// file against a manifest of SHA-256 digests. Lists missing and mismatching
// files on standard output; exit status 1 when there is any, or on error.
#include <cstdint>
#include <cstdio>

#include "lib/core/file_read.h"
#include "lib/formats/vfs.h"
#include "tools/manifest.h"
#include "tools/tool_file.h"

namespace {

constexpr const char* PROG = "toskavel-manifest-check";

// Manifests are text of a few hundred bytes a file; anything past this is
// not one.
constexpr uint64_t MANIFEST_MAX = uint64_t{1} << 30;

int run(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATA_ROOT MANIFEST\n", PROG);
        return 1;
    }
    toskavel_vfs* index = toskavel_tool_open_root(PROG, argv[1]);
    if (!index) return 1;
    uint8_t* text = nullptr;
    size_t size = 0;
    toskavel_read_result read{};
    toskavel_status st = toskavel_read_file(argv[2], MANIFEST_MAX, &text, &size, &read);
    if (st != TOSKAVEL_OK) {
        char why[160];
        toskavel_read_result_text(&read, why, sizeof why);
        std::fprintf(stderr, "%s: cannot read manifest '%s': %s\n", PROG, toskavel_tool_shown(argv[2]).c_str(), why);
        toskavel_vfs_close(index);
        return 1;
    }
    toskavel_manifest manifest{};
    int32_t line = 0;
    // The manifest takes the text over: its entries point into it.
    st = toskavel_manifest_parse_owned(reinterpret_cast<char*>(text), size, &manifest, &line);
    if (st != TOSKAVEL_OK) {
        std::fprintf(stderr, "%s: manifest parse error at line %d: %s\n", PROG, static_cast<int>(line),
                     toskavel_strerror(st));
        toskavel_vfs_close(index);
        return 1;
    }
    toskavel_manifest_check_result result{};
    st = toskavel_manifest_check(&manifest, index, &result);
    toskavel_manifest_free(&manifest);
    toskavel_vfs_close(index);
    if (st != TOSKAVEL_OK) {
        std::fprintf(stderr, "%s: check failed: %s\n", PROG, toskavel_strerror(st));
        return 1;
    }
    for (uint64_t i = 0; i < result.missing_count; ++i)
        std::printf("missing: %s\n", toskavel_tool_shown(result.missing[i]).c_str());
    for (uint64_t i = 0; i < result.mismatch_count; ++i)
        std::printf("mismatch: %s\n", toskavel_tool_shown(result.mismatch[i]).c_str());
    const bool clean = result.missing_count == 0 && result.mismatch_count == 0;
    toskavel_manifest_check_result_free(&result);
    return clean ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    toskavel_tool_watch_stdout();
    return toskavel_tool_end(PROG, run(argc, argv));
}
