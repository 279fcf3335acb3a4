// The atomic writer on real files, links and folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/core/file_write.h"

namespace {

namespace fs = std::filesystem;

struct Dir {
    fs::path path;
    Dir() {
        std::string t = (fs::temp_directory_path() / "toskavel-file-write-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~Dir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream all;
    all << f.rdbuf();
    return all.str();
}

TEST(FileWrite, ReplacesWholeAndKeepsLinksAndPermissions) {
    Dir d;
    const fs::path f = d.path / "save";
    const uint8_t one[] = {'o', 'n', 'e'}, two[] = {'t', 'w', 'o', '!'};
    ASSERT_EQ(toskavel_file_write_atomic(f.c_str(), one, 3), TOSKAVEL_OK);
    ASSERT_EQ(chmod(f.c_str(), 0604), 0);
    int error = -1;
    ASSERT_EQ(toskavel_file_write_atomic(f.c_str(), two, 4, &error), TOSKAVEL_OK);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(slurp(f), "two!");
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    // Through a link: the link stays, the file it names changes.
    fs::create_symlink("save", d.path / "link");
    ASSERT_EQ(toskavel_file_write_atomic((d.path / "link").c_str(), one, 3), TOSKAVEL_OK);
    EXPECT_TRUE(fs::is_symlink(d.path / "link"));
    EXPECT_EQ(slurp(f), "one");
    ASSERT_EQ(toskavel_file_write_atomic((d.path / "empty").c_str(), nullptr, 0), TOSKAVEL_OK);
    EXPECT_EQ(fs::file_size(d.path / "empty"), 0u);

    EXPECT_EQ(toskavel_file_write_atomic(d.path.c_str(), one, 3, &error), TOSKAVEL_IO);
    EXPECT_EQ(error, EISDIR);
    EXPECT_EQ(toskavel_file_write_atomic((d.path / "no/such").c_str(), one, 3, &error), TOSKAVEL_IO);
    EXPECT_EQ(error, ENOENT);
    ASSERT_EQ(mkfifo((d.path / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(toskavel_file_write_atomic((d.path / "fifo").c_str(), one, 3), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_file_write_atomic("", one, 3), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_file_write_atomic(nullptr, one, 3), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_file_write_atomic(f.c_str(), nullptr, 3), TOSKAVEL_INVALID);
    EXPECT_EQ(slurp(f), "one");
    // No temporary is left behind: the save, the link, the empty file, the FIFO.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 4);
}

}  // namespace
