// The atomic writer on real files, links and folders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// An output a person names: a file is replaced whole, a device or a pipe is
// written into as it is (and stays what it was), anything else is refused.
TEST(FileWrite, AnOutputIsAFileADeviceOrAPipe) {
    Dir d;
    const uint8_t bytes[] = {'p', 'p', 'm'};
    // A pipe with a reader: the bytes fit its buffer, the test reads them back.
    const fs::path fifo = d.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock_path = (d.path / "sock").string();
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    fs::create_directory(d.path / "folder");
    { std::ofstream(d.path / "old") << "old text"; }
    fs::create_symlink("old", d.path / "link");
    const struct {
        std::string path;
        toskavel_status status;
        int error;
    } cases[] = {
        {(d.path / "new").string(), TOSKAVEL_OK, 0},
        {(d.path / "link").string(), TOSKAVEL_OK, 0},
        {"/dev/null", TOSKAVEL_OK, 0},
        {fifo.string(), TOSKAVEL_OK, 0},
        {"/dev/full", TOSKAVEL_IO, ENOSPC},
        {(d.path / "folder").string(), TOSKAVEL_IO, EISDIR},
        {sock_path, TOSKAVEL_INVALID, EINVAL},
        {(d.path / "no/such").string(), TOSKAVEL_IO, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int error = -1;
        EXPECT_EQ(toskavel_file_write_output(c.path.c_str(), bytes, sizeof bytes, &error), c.status);
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(slurp(d.path / "new"), "ppm");
    EXPECT_TRUE(fs::is_symlink(d.path / "link"));
    EXPECT_EQ(slurp(d.path / "old"), "ppm");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    char got[8] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 3);
    EXPECT_EQ(std::string(got), "ppm");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_socket(sock_path));
    EXPECT_STREQ(toskavel_file_write_error_text(EINVAL), "not a regular file");
    EXPECT_STREQ(toskavel_file_write_error_text(ENOSPC), "No space left on device");
    close(reader);
    close(sock);
}

// A path naming one of the process's descriptors: written where the
// descriptor stands (a log opened for appending keeps its lines and stays
// the same file), one open only for reading refused, and one closed when
// the descriptors were noted refused even once a file has taken its number.
TEST(FileWrite, ADescriptorNamedAsThePathIsWrittenWhereItStands) {
    Dir d;
    const fs::path log = d.path / "log";
    { std::ofstream(log) << "earlier\n"; }
    struct stat before {};
    ASSERT_EQ(stat(log.c_str(), &before), 0);
    const int append = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const int read_only = open(log.c_str(), O_RDONLY | O_CLOEXEC);
    const int freed = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(append, 0);
    ASSERT_GE(read_only, 0);
    ASSERT_GE(freed, 0);
    close(freed);
    toskavel_file_write_note_descriptors();
    // The system gives the lowest free number: the one just closed.
    const int taken = open((d.path / "own").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(taken, freed);

    const uint8_t bytes[] = {'p', 'p', 'm'};
    const std::string own_pid = "/proc/" + std::to_string(getpid()) + "/fd/";
    const struct {
        std::string path;
        toskavel_status status;
        int error;
    } cases[] = {
        {"/dev/fd/" + std::to_string(append), TOSKAVEL_OK, 0},
        {"/proc/self/fd/" + std::to_string(append), TOSKAVEL_OK, 0},
        {own_pid + std::to_string(append), TOSKAVEL_OK, 0},
        {"/proc/thread-self/fd/" + std::to_string(append), TOSKAVEL_OK, 0},
        {"/dev/fd/" + std::to_string(read_only), TOSKAVEL_IO, TOSKAVEL_FILE_WRITE_NOT_WRITABLE},
        {"/proc/self/fd/" + std::to_string(taken), TOSKAVEL_IO, EBADF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int error = -2;
        EXPECT_EQ(toskavel_file_write_output(c.path.c_str(), bytes, sizeof bytes, &error), c.status);
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(slurp(log), "earlier\nppmppmppmppm");
    struct stat after {};
    ASSERT_EQ(stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(slurp(d.path / "own"), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 2);
    EXPECT_EQ(toskavel_file_write_descriptor_of("/dev/stderr"), 2);
    EXPECT_EQ(toskavel_file_write_descriptor_of("/dev/fd/01"), -1);
    // The log by its own name is the descriptor open on it for writing (not
    // the one open only for reading); a file opened after the note is none.
    EXPECT_EQ(toskavel_file_write_descriptor_of(log.c_str()), append);
    EXPECT_EQ(toskavel_file_write_descriptor_of((d.path / "own").c_str()), -1);
    EXPECT_STREQ(toskavel_file_write_error_text(TOSKAVEL_FILE_WRITE_NOT_WRITABLE), "not open for writing");
    for (int fd : {append, read_only, taken}) close(fd);
    toskavel_file_write_note_descriptors();
}

}  // namespace
