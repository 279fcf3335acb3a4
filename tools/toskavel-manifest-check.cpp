// toskavel-manifest-check DATA_ROOT MANIFEST: verifies a data root file by
// file against a manifest of SHA-256 digests. Lists missing and mismatching
// files on standard output; exit status 1 when there is any, or on error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#include "lib/formats/vfs.h"
#include "tools/manifest.h"

namespace {

constexpr const char* PROG = "toskavel-manifest-check";

// Manifests are text of a few hundred bytes a file; anything past this is
// not one (a device such as /dev/zero would otherwise be read for ever).
constexpr size_t MANIFEST_MAX = size_t{1} << 30;

bool read_whole(const char* path, std::string& out) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (out.size() + static_cast<size_t>(n) > MANIFEST_MAX) {
            ok = false;
            break;
        }
        try {
            out.append(buf, static_cast<size_t>(n));
        } catch (const std::bad_alloc&) {
            ok = false;
            break;
        }
    }
    close(fd);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATA_ROOT MANIFEST\n", PROG);
        return 1;
    }
    toskavel_vfs* index = nullptr;
    toskavel_status st = toskavel_vfs_open(&index, argv[1], nullptr, nullptr);
    if (st != TOSKAVEL_OK) {
        std::fprintf(stderr, "%s: cannot open data root '%s': %s\n", PROG, argv[1], toskavel_strerror(st));
        return 1;
    }
    std::string text;
    if (!read_whole(argv[2], text)) {
        std::fprintf(stderr, "%s: cannot read manifest '%s'\n", PROG, argv[2]);
        toskavel_vfs_close(index);
        return 1;
    }
    toskavel_manifest manifest{};
    int32_t line = 0;
    st = toskavel_manifest_parse(text.data(), text.size(), &manifest, &line);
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
    for (uint64_t i = 0; i < result.missing_count; ++i) std::printf("missing: %s\n", result.missing[i]);
    for (uint64_t i = 0; i < result.mismatch_count; ++i) std::printf("mismatch: %s\n", result.mismatch[i]);
    const bool clean = result.missing_count == 0 && result.mismatch_count == 0;
    toskavel_manifest_check_result_free(&result);
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write the report\n", PROG);
        return 1;
    }
    return clean ? 0 : 1;
}
