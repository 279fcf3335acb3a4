// The atomic writer on real files, links and folders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
    // The log by its own name is a file like any other, whatever is open
    // on it; a link to a descriptor's name is that descriptor.
    EXPECT_EQ(toskavel_file_write_descriptor_of(log.c_str()), -1);
    EXPECT_EQ(toskavel_file_write_descriptor_of((d.path / "own").c_str()), -1);
    fs::create_symlink("/dev/fd/" + std::to_string(append), d.path / "fd.lnk");
    fs::create_symlink("fd.lnk", d.path / "fd2.lnk");
    EXPECT_EQ(toskavel_file_write_descriptor_of((d.path / "fd2.lnk").c_str()), append);
    fs::create_symlink("/dev/stderr", d.path / "err.lnk");
    EXPECT_EQ(toskavel_file_write_descriptor_of((d.path / "err.lnk").c_str()), 2);
    EXPECT_EQ(toskavel_file_write_descriptor_of(("/proc/self/fd/./" + std::to_string(append)).c_str()), append);
    EXPECT_STREQ(toskavel_file_write_error_text(TOSKAVEL_FILE_WRITE_NOT_WRITABLE), "not open for writing");
    for (int fd : {append, read_only, taken}) close(fd);
    toskavel_file_write_note_descriptors();
}

// A file named by its own path is replaced whole, also while the program
// holds it open for writing (a shell's "3<> r.json" or "3>> log"): the old
// text never survives behind a shorter new one.
TEST(FileWrite, ANamedFileOpenOnADescriptorIsReplacedWhole) {
    Dir d;
    const fs::path f = d.path / "r.json";
    const std::string old(20000, 'x');
    { std::ofstream(f, std::ios::binary) << old; }
    const int both = open(f.c_str(), O_RDWR | O_CLOEXEC);
    const int append = open(f.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(both, 0);
    ASSERT_GE(append, 0);
    toskavel_file_write_note_descriptors();
    struct stat before {};
    ASSERT_EQ(stat(f.c_str(), &before), 0);
    const uint8_t bytes[] = {'{', '}', '\n'};
    int error = -1;
    EXPECT_EQ(toskavel_file_write_output(f.c_str(), bytes, sizeof bytes, &error), TOSKAVEL_OK);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(slurp(f), "{}\n");
    struct stat after {};
    ASSERT_EQ(stat(f.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 1);
    close(both);
    close(append);
    toskavel_file_write_note_descriptors();
}

// Another process that holds descriptor `fd` until the pipe it waits on
// closes; what it holds comes from this process at the fork.
struct Holder {
    pid_t pid = -1;
    int wake = -1;
    explicit Holder(int held) {
        int p[2];
        if (pipe(p) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(p[1]);
            char c;
            while (read(p[0], &c, 1) < 0 && errno == EINTR) {}
            _exit(0);
        }
        close(p[0]);
        wake = p[1];
        close(held);
    }
    ~Holder() {
        if (wake >= 0) close(wake);
        int status = 0;
        if (pid > 0) waitpid(pid, &status, 0);
    }
    std::string path(int fd) const { return "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd); }
};

// A descriptor of another process is never followed to the name /proc
// shows for its file: a regular file behind it (a removed one included) is
// refused and left as it is; a device or a pipe behind it is written into.
TEST(FileWrite, AnotherProcesssDescriptorIsNeverReplacedByName) {
    Dir d;
    const fs::path log = d.path / "log";
    { std::ofstream(log, std::ios::binary) << "earlier\n"; }
    const int held = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const int held_fd = fcntl(held, F_DUPFD, 40);  // inherited: no close-on-exec needed, no exec happens
    ASSERT_GE(held_fd, 40);
    close(held);
    const Holder holder(held_fd);
    ASSERT_GT(holder.pid, 0);
    const uint8_t bytes[] = {'n', 'e', 'w'};
    const std::string name = holder.path(held_fd);
    fs::create_symlink(name, d.path / "to-holder");
    for (const std::string& path : {name, (d.path / "to-holder").string()}) {
        SCOPED_TRACE(path);
        int error = 0;
        EXPECT_EQ(toskavel_file_write_output(path.c_str(), bytes, sizeof bytes, &error), TOSKAVEL_IO);
        EXPECT_EQ(error, TOSKAVEL_FILE_WRITE_OTHER_PROCESS);
        EXPECT_EQ(toskavel_file_write_descriptor_of(path.c_str()), -1);
        error = 0;
        EXPECT_EQ(toskavel_file_write_atomic(path.c_str(), bytes, sizeof bytes, &error), TOSKAVEL_IO);
        EXPECT_EQ(error, TOSKAVEL_FILE_WRITE_OTHER_PROCESS);
        EXPECT_EQ(slurp(log), "earlier\n");
    }
    // Removed while held: no file is made of the name /proc shows.
    fs::remove(log);
    int error = 0;
    EXPECT_EQ(toskavel_file_write_output(name.c_str(), bytes, sizeof bytes, &error), TOSKAVEL_IO);
    EXPECT_EQ(error, TOSKAVEL_FILE_WRITE_OTHER_PROCESS);
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 1);
    EXPECT_STREQ(toskavel_file_write_error_text(TOSKAVEL_FILE_WRITE_OTHER_PROCESS), "a descriptor of another process");

    // A pipe held by another process takes the bytes.
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const Holder pipe_holder(p[1]);
    ASSERT_GT(pipe_holder.pid, 0);
    EXPECT_EQ(toskavel_file_write_output(pipe_holder.path(p[1]).c_str(), bytes, sizeof bytes, &error), TOSKAVEL_OK);
    char got[4] = {};
    EXPECT_EQ(read(p[0], got, sizeof got), 3);
    EXPECT_STREQ(got, "new");
    close(p[0]);
}

// A named pipe whose reader leaves while the bytes are written: the write
// fails with the reason, and the program goes on.
TEST(FileWrite, ANamedPipeWhoseReaderLeavesFailsTheWrite) {
    Dir d;
    const fs::path fifo = d.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader takes one byte of far more than the pipe holds and
    // leaves, so the write cannot end before it has gone.
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        const int fd = open(fifo.c_str(), O_RDONLY);
        char c;
        _exit(fd >= 0 && read(fd, &c, 1) == 1 ? 0 : 1);
    }
    const std::string big(4 << 20, 'p');
    int error = 0;
    EXPECT_EQ(
        toskavel_file_write_stream(fifo.c_str(), reinterpret_cast<const uint8_t*>(big.data()), big.size(), &error),
        TOSKAVEL_IO);
    EXPECT_EQ(error, EPIPE);
    int status = -1;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_EQ(status, 0);
    // The game's save never waits for a reader of a named pipe.
    const uint8_t bytes[] = {'s'};
    EXPECT_EQ(toskavel_file_write_output(fifo.c_str(), bytes, 1, &error, TOSKAVEL_FILE_WRITE_NO_FIFO),
              TOSKAVEL_INVALID);
    EXPECT_EQ(error, EINVAL);
}

}  // namespace

namespace {

// The bytes of a text, for the writer.
const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

// A file that must hold one output only, written again and again into a
// descriptor the shell set up: after each write the file is what was
// there before the first (a log's lines, a header read past) and the
// newest output, nothing of a longer file's old bytes behind it.
TEST(FileWrite, EachReplacingWriteEndsTheFileWhereItEnds) {
    Dir d;
    const std::string old_save(5000, 'o');
    struct Case {
        const char* what;
        int flags;
        std::string content;  // the file before the program starts
        off_t at;             // where the descriptor stands then
        const char* name;     // how it is named: its number follows
        std::string kept;     // what stays before the output
    } cases[] = {
        {"1<> F over a longer file", O_RDWR, old_save, 0, "/dev/fd/", ""},
        {"<> F past a header read", O_RDWR, "HEAD" + old_save, 4, "/proc/self/fd/", "HEAD"},
        {">> log", O_WRONLY | O_APPEND, "earlier\n", 0, "/dev/fd/", "earlier\n"},
        {"> F", O_WRONLY | O_TRUNC, old_save, 0, "/dev/fd/", ""},
        {"1<> F through a link", O_RDWR, old_save, 0, "link", ""},
    };
    const std::string outputs[] = {"first output", std::string(300, 's') + " second, longer", "third"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file of its own each, all kept until the end: the writer knows
        // a descriptor by its number and file.
        const fs::path file = d.path / (std::to_string(&c - cases) + ".sav");
        { std::ofstream(file, std::ios::binary) << c.content; }
        const int fd = open(file.c_str(), c.flags | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(lseek(fd, c.at, SEEK_SET), c.at);
        toskavel_file_write_note_descriptors();
        std::string path = c.name + std::to_string(fd);
        if (std::string(c.name) == "link") {
            path = (d.path / (std::to_string(&c - cases) + ".lnk")).string();
            fs::create_symlink("/dev/fd/" + std::to_string(fd), path);
        }
        for (const std::string& out : outputs) {
            int error = -1;
            EXPECT_EQ(toskavel_file_write_output(path.c_str(), bytes_of(out), out.size(), &error,
                                                 TOSKAVEL_FILE_WRITE_REPLACE_PREVIOUS),
                      TOSKAVEL_OK);
            EXPECT_EQ(error, 0);
            EXPECT_TRUE(slurp(file) == c.kept + out)
                << "after \"" << out.substr(out.size() - 5) << "\" the file holds " << slurp(file).size()
                << " bytes, not " << c.kept.size() + out.size();
        }
        close(fd);
    }
    toskavel_file_write_note_descriptors();
}

// A pipe or socket whose reader has gone takes no output: every write
// fails with the reason, the second as the first, never as if the pipe
// had had its one. A pipe that took one whole refuses the next.
TEST(FileWrite, AStreamWhoseReaderLeftHadNoOutput) {
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    int s[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s), 0);
    close(p[0]);
    close(s[1]);
    int taking[2];
    ASSERT_EQ(pipe2(taking, O_CLOEXEC), 0);
    toskavel_file_write_note_descriptors();
    const std::string out = "TKSV a save";
    struct Case {
        int fd;
        int first, second;  // the errors of two writes
    } cases[] = {
        {p[1], EPIPE, EPIPE},
        {s[0], EPIPE, EPIPE},
        {taking[1], 0, TOSKAVEL_FILE_WRITE_TAKEN},
    };
    for (const Case& c : cases) {
        const std::string path = "/dev/fd/" + std::to_string(c.fd);
        SCOPED_TRACE(path);
        for (const int expected : {c.first, c.second}) {
            int error = -100;
            EXPECT_EQ(toskavel_file_write_output(path.c_str(), bytes_of(out), out.size(), &error,
                                                 TOSKAVEL_FILE_WRITE_NO_FIFO | TOSKAVEL_FILE_WRITE_REPLACE_PREVIOUS),
                      expected == 0 ? TOSKAVEL_OK : TOSKAVEL_IO);
            EXPECT_EQ(error, expected) << toskavel_file_write_error_text(error);
        }
    }
    char got[64] = {};
    EXPECT_EQ(read(taking[0], got, sizeof got), static_cast<ssize_t>(out.size()));
    EXPECT_EQ(std::string(got), out);
    for (const int fd : {p[1], s[0], taking[0], taking[1]}) close(fd);
    toskavel_file_write_note_descriptors();
}

// The paths among a standard descriptor's names that `reaches` judges
// otherwise than expected, with that descriptor (1 or 2) moved onto a file
// of the test's own for the while: "/dev/stdout" or "/dev/stderr",
// "/proc/self/fd/N", a second descriptor on the same file and the file's
// own name reach it as the process sees it (the file's name only through
// standard output, the file a plain path would be replaced whole
// otherwise); a descriptor on another file, that file and the other
// standard descriptor do not.
namespace {

std::string misjudged(int standard, bool (*reaches)(const char*)) {
    Dir d;
    const fs::path file = d.path / "out", other = d.path / "other";
    { std::ofstream(other) << ""; }
    std::fflush(standard == STDOUT_FILENO ? stdout : stderr);
    const int saved = dup(standard);
    const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (saved < 0 || out < 0 || dup2(out, standard) != standard) return "cannot move the descriptor";
    const int same = open(file.c_str(), O_RDWR | O_CLOEXEC);
    const int elsewhere = open(other.c_str(), O_RDWR | O_CLOEXEC);
    toskavel_file_write_note_descriptors();
    const std::string own = standard == STDOUT_FILENO ? "/dev/stdout" : "/dev/stderr";
    const std::string other_standard = standard == STDOUT_FILENO ? "/dev/stderr" : "/dev/stdout";
    const struct {
        std::string path;
        bool reaches;
    } cases[] = {
        {own, true},
        {"/proc/self/fd/" + std::to_string(standard), true},
        {"/dev/fd/" + std::to_string(out), true},
        {"/dev/fd/" + std::to_string(same), true},
        {file.string(), standard == STDOUT_FILENO},
        {"/dev/fd/" + std::to_string(elsewhere), false},
        {other.string(), false},
        {other_standard, false},
    };
    std::string wrong;
    for (const auto& c : cases)
        if (reaches(c.path.c_str()) != c.reaches) wrong += " " + c.path;
    dup2(saved, standard);
    for (const int fd : {saved, out, same, elsewhere}) close(fd);
    toskavel_file_write_note_descriptors();
    return wrong;
}

}  // namespace

// Whether an output goes into standard output's file: by a name of
// descriptor 1, or of another descriptor on the same file (its path too);
// not a file of its own, nor a descriptor on another file.
TEST(FileWrite, AnOutputReachesStandardOutputByAnyOfItsDescriptors) {
    EXPECT_EQ(misjudged(STDOUT_FILENO, toskavel_file_write_reaches_stdout), "");
}

// The same for standard error's file: by a name of descriptor 2, or of
// another descriptor on the same file; a file named by its path is
// replaced whole and so reaches nothing.
TEST(FileWrite, AnOutputReachesStandardErrorByAnyOfItsDescriptors) {
    EXPECT_EQ(misjudged(STDERR_FILENO, toskavel_file_write_reaches_stderr), "");
}
