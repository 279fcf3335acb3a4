// An output that can be known at the start never to be written is refused
// with the reason the write itself gives when it fails; anything the write
// takes is not refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "lib/core/file_write.h"
#include "tests/support/files.h"
#include "tests/support/syscall_filter.h"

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

// Runs `check` in a child process as a user whom permissions bind (as
// root: user 65534); its exit status, 100 when that user cannot be had.
template <class Check>
int status_as_bound_user(const Check& check) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        _exit(check());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Attributes set with chattr on files of the test, taken off again when the
// case ends (an immutable file cannot be removed with its folder).
struct Attributes {
    std::vector<std::string> marked;
    // Whether chattr could mark the path (not every file system, nor every
    // user, can).
    bool mark(const fs::path& p, const std::string& how) {
        if (access("/usr/bin/chattr", X_OK) != 0) return false;
        if (toskavel_test::run_host_program("/usr/bin/chattr", {how, p.string()}).status != 0) return false;
        marked.push_back(p.string());
        return true;
    }
    ~Attributes() {
        for (const std::string& p : marked) toskavel_test::run_host_program("/usr/bin/chattr", {"-i", "-a", p});
    }
};

// A file or folder marked immutable or append-only can never take the
// temporary's rename (nor an immutable folder the temporary): refused with
// the EPERM the write ends with, also for root; a file without the marks
// beside them is written.
TEST(OutputRefusal, AFileOrFolderTheFileSystemKeepsAsItIs) {
    TempDir dir;
    Attributes attributes;
    fs::create_directories(dir / "frozen");
    fs::create_directories(dir / "growing");
    for (const char* name : {"frozen.sav", "growing.sav", "plain.sav"})
        toskavel_test::write_file(dir / name, std::string("old"));
    if (!attributes.mark(dir / "frozen.sav", "+i") || !attributes.mark(dir / "growing.sav", "+a") ||
        !attributes.mark(dir / "frozen", "+i") || !attributes.mark(dir / "growing", "+a"))
        GTEST_SKIP() << "chattr cannot mark files here";
    const struct {
        std::string path;
        int refusal;
    } cases[] = {
        {"frozen.sav", EPERM},    {"growing.sav", EPERM}, {"frozen/x.sav", EPERM},
        {"growing/x.sav", EPERM}, {"plain.sav", 0},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / c.path).string();
        SCOPED_TRACE(path);
        EXPECT_EQ(toskavel_file_write_output_refusal(path.c_str()), c.refusal);
        EXPECT_EQ(write_error(path, 0), c.refusal) << "the write says otherwise";
    }
    EXPECT_EQ(toskavel_test::read_file(dir / "frozen.sav"), "old");
    EXPECT_EQ(toskavel_test::read_file(dir / "plain.sav"), "save");
}

// Another user's file in a sticky folder (mode 1777) that is not the
// program's either can never be replaced: the rename is refused (EPERM).
// The program's own file there, a new name, and any file to a program
// with CAP_FOWNER (root) are written.
TEST(OutputRefusal, AnotherUsersFileInAStickyFolder) {
    if (!toskavel_test::permissions_ignored()) GTEST_SKIP() << "needs root to make a file of another user";
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    const fs::path sticky = dir / "sticky";
    fs::create_directories(sticky);
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
    for (const char* name : {"roots.sav", "own.sav"}) toskavel_test::write_file(sticky / name, std::string("old"));
    ASSERT_EQ(chown((sticky / "own.sav").c_str(), 65534, 65534), 0);
    const std::string roots = (sticky / "roots.sav").string(), own = (sticky / "own.sav").string(),
                      fresh = (sticky / "new.sav").string();
    const int status = status_as_bound_user([&] {
        if (toskavel_file_write_output_refusal(roots.c_str()) != EPERM) return 1;
        if (write_error(roots, 0) != EPERM) return 2;
        if (toskavel_file_write_output_refusal(own.c_str()) != 0 || write_error(own, 0) != 0) return 3;
        if (toskavel_file_write_output_refusal(fresh.c_str()) != 0 || write_error(fresh, 0) != 0) return 4;
        return 0;
    });
    if (status == 100) GTEST_SKIP() << "cannot drop privileges to user 65534";
    EXPECT_EQ(status, 0) << "1: another user's file not refused; 2: its write says otherwise; 3: the user's own "
                            "file refused; 4: a new name refused";
    EXPECT_EQ(toskavel_test::read_file(sticky / "roots.sav"), "old");
    EXPECT_EQ(toskavel_test::read_file(sticky / "own.sav"), "save");
    // Root may replace any file there.
    ASSERT_EQ(chown((sticky / "roots.sav").c_str(), 65534, 65534), 0);
    EXPECT_EQ(toskavel_file_write_output_refusal(roots.c_str()), 0);
    EXPECT_EQ(write_error(roots, 0), 0);
}

// The process's working folder for a case, emptied and left when the case
// ends: by their relative paths, since by their absolute ones the deepest
// folders of the case are too long to name.
struct InFolder {
    int was = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    explicit InFolder(const fs::path& dir) { EXPECT_EQ(chdir(dir.c_str()), 0); }
    ~InFolder() {
        std::error_code e;
        for (const fs::directory_entry& entry : fs::directory_iterator(".", e)) fs::remove_all(entry.path(), e);
        EXPECT_EQ(fchdir(was), 0);
        close(was);
    }
};

// A relative folder path of exactly `length` bytes, made of folders whose
// names the system takes, made in the working folder.
std::string make_folder_of_length(size_t length) {
    std::string path = "f" + std::to_string(length);
    while (path.size() < length) {
        const size_t left = length - path.size() - 1;  // less the slash
        path += "/" + std::string(left > 400 ? 200 : left > 200 ? left / 2 : left, 'd');
    }
    EXPECT_EQ(path.size(), length);
    EXPECT_TRUE(fs::create_directories(path));
    return path;
}

// The writer's temporary, made in the file's folder, is named by a path
// whose length is the folder's and 22 bytes (a slash and the temporary's
// name). A folder path for which that reaches PATH_MAX (no room for the
// closing NUL) can take no file, though the file's own path is shorter: it
// is refused in the words the write ends with; one byte shorter, written.
TEST(OutputRefusal, AFolderWhoseTemporarysPathIsTooLong) {
    TempDir dir;
    const InFolder in(dir.path());
    const size_t temp_name = 1 + std::strlen(TOSKAVEL_FILE_WRITE_TEMP_PREFIX) + 6;
    ASSERT_EQ(temp_name, 22u);
    const struct {
        size_t folder;
        int refusal;
    } cases[] = {{4079, ENAMETOOLONG}, {PATH_MAX - temp_name, ENAMETOOLONG}, {PATH_MAX - temp_name - 1, 0}};
    for (const auto& c : cases) {
        const std::string path = make_folder_of_length(c.folder) + "/x.sav";
        SCOPED_TRACE(c.folder);
        ASSERT_LT(path.size(), size_t{PATH_MAX});
        EXPECT_EQ(toskavel_file_write_output_refusal(path.c_str()), c.refusal);
        EXPECT_EQ(write_error(path, 0), c.refusal) << "the write says otherwise";
    }
}

// Where the access check is answered EPERM by a filter, not by the folder,
// nothing is known of the folder: a folder the program may write in is
// not refused and is written, while one the file system keeps as it is
// (immutable) is still refused, and one that is not the user's to write
// in fails in the write's own words.
TEST(OutputRefusal, AnAccessCheckTheSystemWillNotAnswerSaysNothing) {
    TempDir dir;
    Attributes attributes;
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "frozen");
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(dir / "out", fs::perms::all);
    const bool marked = attributes.mark(dir / "frozen", "+i");
    const std::string out = (dir / "out/x.sav").string(), frozen = (dir / "frozen/x.sav").string(),
                      locked = (dir / "locked/x.sav").string();
    const int status = status_as_bound_user([&] {
        if (!toskavel_test::deny_access_checks()) return 99;
        if (toskavel_file_write_output_refusal(out.c_str()) != 0) return 1;
        if (write_error(out, 0) != 0) return 2;
        if (marked && (toskavel_file_write_output_refusal(frozen.c_str()) != EPERM || write_error(frozen, 0) != EPERM))
            return 3;
        if (write_error(locked, 0) != EACCES) return 4;
        return 0;
    });
    if (status == 100) GTEST_SKIP() << "cannot drop privileges to user 65534";
    if (status == 99) GTEST_SKIP() << "no system call filter can be set here";
    EXPECT_EQ(status, 0) << "1: a writable folder refused; 2: not written; 3: an immutable folder not refused; "
                            "4: the write into a folder not the user's says otherwise";
    EXPECT_EQ(toskavel_test::read_file(dir / "out/x.sav"), "save");
    if (!marked) std::fprintf(stderr, "note: the immutable folder is left out: chattr cannot mark it here\n");
}

}  // namespace
