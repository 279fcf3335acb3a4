// Whole-file reads and atomic writes on real files, links, folders and FIFOs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/core/file_io.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder under the system temporary directory, made from a mkdtemp template whose trailing
// X's mkdtemp fills in place; the destructor removes it with everything the test left inside.
struct Dir {
    fs::path path;
    Dir() {
        std::string t = (fs::temp_directory_path() / "toskavel-file-io-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~Dir() { fs::remove_all(path); }
};

// Reads a file's whole contents in binary mode, so every byte, NUL included, comes back as stored.
std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream all;
    all << f.rdbuf();
    return all.str();
}

toskavel_status read(const fs::path& p, uint64_t max, std::string* out = nullptr) {
    // Sentinel outputs (pointer 1, size 77) let the failure branch prove that a failed read writes
    // neither output; the fake pointer is only compared, never freed.
    uint8_t* data = reinterpret_cast<uint8_t*>(1);
    uint64_t size = 77;
    const toskavel_status st = toskavel_file_read_whole(p.c_str(), max, &data, &size);
    if (st == TOSKAVEL_OK) {
        EXPECT_NE(data, nullptr);
        if (out) out->assign(reinterpret_cast<const char*>(data), size);
        // The test releases the buffer with std::free, so the reader must hand back memory from
        // the malloc family.
        std::free(data);
    } else {
        EXPECT_EQ(data, reinterpret_cast<uint8_t*>(1));  // outputs untouched
        EXPECT_EQ(size, 77u);
    }
    return st;
}

TEST(FileIo, ReadsOnlyRegularFilesWithinTheLimit) {
    Dir d;
    const uint8_t bytes[] = {1, 2, 3, 0, 5};
    ASSERT_EQ(toskavel_file_write_atomic((d.path / "f").c_str(), bytes, sizeof bytes), TOSKAVEL_OK);
    std::string got;
    EXPECT_EQ(read(d.path / "f", 5, &got), TOSKAVEL_OK);
    EXPECT_EQ(got, std::string("\1\2\3\0\5", 5));
    // The limit is inclusive: a 5-byte file passes with limit 5 and is refused as invalid with
    // limit 4.
    EXPECT_EQ(read(d.path / "f", 4), TOSKAVEL_INVALID);
    ASSERT_EQ(toskavel_file_write_atomic((d.path / "empty").c_str(), nullptr, 0), TOSKAVEL_OK);
    // An empty file with limit 0 still succeeds, and read() requires its buffer pointer to be
    // non-null.
    EXPECT_EQ(read(d.path / "empty", 0, &got), TOSKAVEL_OK);
    EXPECT_EQ(got, "");
    EXPECT_EQ(read(d.path / "missing", 10), TOSKAVEL_NOT_FOUND);
    // A folder is refused as an I/O error, even with a limit of 1 MiB.
    EXPECT_EQ(read(d.path, 1 << 20), TOSKAVEL_IO);
    ASSERT_EQ(mkfifo((d.path / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(read(d.path / "fifo", 10), TOSKAVEL_IO);  // returns at once, no writer needed
    // A sparse file beyond the limit is refused before anything is allocated.
    { std::ofstream(d.path / "sparse").put('x'); }
    // truncate grows the one-byte file to 2^40 bytes without writing them, far past the 16 MiB
    // limit below.
    ASSERT_EQ(truncate((d.path / "sparse").c_str(), off_t(1) << 40), 0);
    EXPECT_EQ(read(d.path / "sparse", 16777216), TOSKAVEL_INVALID);
    uint8_t* data = nullptr;
    uint64_t size = 0;
    // A null path or a null data output is refused as invalid before any file is touched.
    EXPECT_EQ(toskavel_file_read_whole(nullptr, 1, &data, &size), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_file_read_whole((d.path / "f").c_str(), 9, nullptr, &size), TOSKAVEL_INVALID);
}

TEST(FileIo, WritesReplaceWholeAndKeepLinksAndPermissions) {
    Dir d;
    const fs::path f = d.path / "save";
    const uint8_t one[] = {'o', 'n', 'e'}, two[] = {'t', 'w', 'o', '!'};
    ASSERT_EQ(toskavel_file_write_atomic(f.c_str(), one, 3), TOSKAVEL_OK);
    // Mode 0604 is set between two writes, so the stat check below shows the replacement kept the
    // old file's permissions.
    ASSERT_EQ(chmod(f.c_str(), 0604), 0);
    ASSERT_EQ(toskavel_file_write_atomic(f.c_str(), two, 4), TOSKAVEL_OK);
    EXPECT_EQ(slurp(f), "two!");
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    // Through a link: the link stays, the file it names changes.
    fs::create_symlink("save", d.path / "link");
    ASSERT_EQ(toskavel_file_write_atomic((d.path / "link").c_str(), one, 3), TOSKAVEL_OK);
    EXPECT_TRUE(fs::is_symlink(d.path / "link"));
    EXPECT_EQ(slurp(f), "one");
    fs::create_symlink("nowhere", d.path / "dangling");
    // A link that names nothing, the folder itself and an empty path are refused as invalid, while
    // a missing parent folder is an I/O error.
    EXPECT_EQ(toskavel_file_write_atomic((d.path / "dangling").c_str(), one, 3), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_file_write_atomic(d.path.c_str(), one, 3), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_file_write_atomic((d.path / "no/such").c_str(), one, 3), TOSKAVEL_IO);
    EXPECT_EQ(toskavel_file_write_atomic("", one, 3), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_file_write_atomic(f.c_str(), nullptr, 3), TOSKAVEL_INVALID);
    // Nothing but the files written and the links is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 3);
}

}  // namespace
