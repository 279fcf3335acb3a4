// An output that can be known at the start never to be written is refused
// with the reason the write itself gives when it fails; anything the write
// takes is not refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "lib/core/file_write.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using toskavel_test::TempDir;

// What the write of a few bytes to the path gives: 0, or its errno.
int write_error(const std::string& path, uint32_t options) {
    const uint8_t bytes[] = {'s', 'a', 'v', 'e'};
    int error = 0;
    toskavel_file_write_output(path.c_str(), bytes, sizeof bytes, &error, options);
    return error;
}

// A descriptor of the test's own, closed when the case ends.
struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) close(fd);
    }
    std::string name() const { return "/dev/fd/" + std::to_string(fd); }
};

TEST(OutputRefusal, SaysWhatTheWriteWouldSay) {
    TempDir dir;
    fs::create_directories(dir / "saves");
    toskavel_test::write_file(dir / "plain", std::string("x"));
    fs::create_symlink("saves/x.sav", dir / "link");
    fs::create_symlink("nowhere/x.sav", dir / "dangling");
    fs::create_symlink("loop", dir / "loop");
    const Fd read_only(open((dir / "plain").c_str(), O_RDONLY | O_CLOEXEC));
    const Fd path_only(open((dir / "plain").c_str(), O_PATH | O_CLOEXEC));
    const Fd appending(open((dir / "log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    // A number closed before the note, whatever the writes below open on it.
    const int closed = dup(appending.fd);
    ASSERT_GE(closed, 0);
    close(closed);
    // The descriptors as they are now are the ones the "program" started with.
    toskavel_file_write_note_descriptors();
    const std::string d = dir.str() + "/";
    const struct {
        std::string path;
        int refusal;
    } cases[] = {
        {"/dev/fd/" + std::to_string(closed), EBADF},
        {read_only.name(), TOSKAVEL_FILE_WRITE_NOT_WRITABLE},
        {path_only.name(), TOSKAVEL_FILE_WRITE_NOT_WRITABLE},
        {d + "saves", EISDIR},
        {d + "saves/", EISDIR},
        {d + "nowhere/x.sav", ENOENT},
        {d + "nowhere/", ENOENT},
        {d + "plain/x.sav", ENOTDIR},
        {d + std::string(300, 'x'), ENAMETOOLONG},
        {d + "dangling", ENOENT},
        {d + "loop", ELOOP},
        // Taken as they are.
        {appending.name(), 0},
        {d + "plain", 0},
        {d + "new.sav", 0},
        {d + "link", 0},
        {"/dev/null", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(toskavel_file_write_output_refusal(c.path.c_str()), c.refusal);
        EXPECT_EQ(write_error(c.path, 0), c.refusal) << "the write says otherwise";
    }
    EXPECT_EQ(toskavel_file_write_output_refusal(""), ENOENT);
    EXPECT_EQ(toskavel_file_write_output_refusal(nullptr), ENOENT);
}

// A named pipe waits for its reader, and is refused only by an output that
// refuses pipes; a socket is no output at all.
TEST(OutputRefusal, APipeIsRefusedOnlyWhereTheWriteRefusesIt) {
    TempDir dir;
    const std::string pipe = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(toskavel_file_write_output_refusal(pipe.c_str()), 0);
    EXPECT_EQ(toskavel_file_write_output_refusal(pipe.c_str(), TOSKAVEL_FILE_WRITE_NO_FIFO), EINVAL);
    EXPECT_EQ(write_error(pipe, TOSKAVEL_FILE_WRITE_NO_FIFO), EINVAL);
    const std::string socket_path = (dir / "sock").string();
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, socket_path.c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(toskavel_file_write_output_refusal(socket_path.c_str()), EINVAL);
    EXPECT_EQ(write_error(socket_path, 0), EINVAL);
    close(s);
}

// A folder the program may not write in, as a user whom permissions bind
// (as root: user 65534, in a child).
TEST(OutputRefusal, AFolderThatIsNotTheProgramsToWriteIn) {
    TempDir dir;
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    const std::string inside = (dir / "locked/x.sav").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        const int refusal = toskavel_file_write_output_refusal(inside.c_str());
        _exit(refusal == EACCES && write_error(inside, 0) == EACCES ? 0 : refusal == EACCES ? 2 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot drop privileges to user 65534";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not refused for the permission; 2: the write says otherwise";
    // Where the program may write, nothing is refused.
    EXPECT_EQ(toskavel_file_write_output_refusal((dir / "x.sav").c_str()), 0);
}

}  // namespace
