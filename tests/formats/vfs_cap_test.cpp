// The per-tree file limit of the data-root index: a tree holding more files
// than the limit is refused with TOSKAVEL_OVERRUN and nothing is handed out.
// The limit is a parameter of the internal open (the public open passes
// TOSKAVEL_VFS_MAX_ENTRIES), so small trees stand in for huge ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "lib/formats/vfs.h"
#include "lib/formats/vfs_internal.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using toskavel_test::TempDir;
using toskavel_test::write_file;

namespace {

// Writes n files spread over the root and two nested folders.
void fill(const fs::path& root, int n) {
    for (int i = 0; i < n; ++i) {
        const char* folder = i % 3 == 0 ? "" : i % 3 == 1 ? "maps/" : "maps/deep/";
        write_file(root / (std::string(folder) + "f" + std::to_string(i) + ".dat"), "x");
    }
}

struct Opened {
    toskavel_status status;
    toskavel_vfs* vfs;
    std::string failed;
};

Opened open(const fs::path& root, const fs::path* overlay, uint64_t cap) {
    static char marker;  // any address the open cannot hand out
    toskavel_vfs* const sentinel = reinterpret_cast<toskavel_vfs*>(&marker);
    toskavel_vfs* v = sentinel;
    char failed[256] = "unchanged";
    const toskavel_status st = toskavel_vfs_internal::open_capped(
        &v, root.c_str(), overlay ? overlay->c_str() : nullptr, nullptr, failed, sizeof failed, cap);
    return {st, v == sentinel ? nullptr : v, failed};
}

// The entry count of the open, which is closed again; minus the status when
// it fails.
int64_t count(const fs::path& root, const fs::path* overlay, uint64_t cap) {
    Opened o = open(root, overlay, cap);
    if (o.status != TOSKAVEL_OK) return -o.status;
    const auto n = static_cast<int64_t>(toskavel_vfs_entry_count(o.vfs));
    toskavel_vfs_close(o.vfs);
    return n;
}

}  // namespace

TEST(VfsCap, PublicLimitIsFourMebiFiles) { EXPECT_EQ(TOSKAVEL_VFS_MAX_ENTRIES, 4194304u); }

TEST(VfsCap, TreeAtTheLimitOpensOneMoreIsRefused) {
    const struct {
        int files;
        uint64_t cap;
        toskavel_status want;
    } cases[] = {
        {7, 7, TOSKAVEL_OK},      {7, 8, TOSKAVEL_OK},      {8, 7, TOSKAVEL_OVERRUN},   {1, 1, TOSKAVEL_OK},
        {2, 1, TOSKAVEL_OVERRUN}, {1, 0, TOSKAVEL_OVERRUN}, {30, 29, TOSKAVEL_OVERRUN},
    };
    for (const auto& c : cases) {
        TempDir t;
        fill(t.path(), c.files);
        Opened o = open(t.path(), nullptr, c.cap);
        EXPECT_EQ(o.status, c.want) << c.files << " files, limit " << c.cap;
        EXPECT_EQ(o.failed, "") << "no folder failed to read";
        if (c.want == TOSKAVEL_OK) {
            ASSERT_NE(o.vfs, nullptr);
            EXPECT_EQ(toskavel_vfs_entry_count(o.vfs), static_cast<uint64_t>(c.files));
            toskavel_vfs_close(o.vfs);
        } else {
            EXPECT_EQ(o.vfs, nullptr) << "a refused open hands nothing out";
        }
    }
}

TEST(VfsCap, FilesDifferingOnlyInCaseCountAgainstTheLimit) {
    // Three files on disk, two after folding: the walk holds all three.
    TempDir t;
    write_file(t / "a.dat", "1");
    write_file(t / "A.DAT", "2");
    write_file(t / "b.dat", "3");
    EXPECT_EQ(count(t.path(), nullptr, 2), -TOSKAVEL_OVERRUN);
    EXPECT_EQ(count(t.path(), nullptr, 3), 2);
}

TEST(VfsCap, LinkedFoldersAreCountedOnce) {
    // A folder reached by its path and by a link is walked once.
    TempDir t;
    fill(t / "root", 4);
    fs::create_directory_symlink(t / "root/maps", t / "root/again");
    EXPECT_EQ(count(t / "root", nullptr, 4), 4);
    EXPECT_EQ(count(t / "root", nullptr, 3), -TOSKAVEL_OVERRUN);
}

TEST(VfsCap, EachTreeHasItsOwnLimit) {
    TempDir t;
    fill(t / "base", 5);
    fill(t / "over", 5);
    fill(t / "big", 6);
    const fs::path over = t / "over", big = t / "big";
    EXPECT_EQ(count(t / "base", &over, 5), 10);
    EXPECT_EQ(count(t / "base", &big, 5), -TOSKAVEL_OVERRUN);
    EXPECT_EQ(count(t / "big", &over, 5), -TOSKAVEL_OVERRUN);
}
