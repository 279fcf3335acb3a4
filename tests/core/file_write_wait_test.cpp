// The output writer against a reader that is slow and a path that changes
// under it: a non-blocking descriptor that fills up is waited on, and what
// is opened decides how it is written, not a look at the path before.
// Each waiting step acts on what the other thread is doing in the system
// (the call it is blocked in, from /proc), never on a time. The looks at a
// path that hold it without access ask not to wait, the reader's too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "lib/core/file_read.h"
#include "lib/core/file_write.h"
#include "tests/support/files.h"
#include "tests/support/syscall_filter.h"

namespace {

namespace fs = std::filesystem;
using toskavel_test::read_file;
using toskavel_test::TempDir;

// The system call thread `tid` of this process is blocked in, or -1 while
// it runs (or is gone).
long blocked_in(pid_t tid) {
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    if (!(f >> number)) return -1;
    return number;
}

// The numbers of x86_64 and of aarch64 both: under an emulator the
// system's own numbers show, not the program's. None of them is a call the
// writer could be blocked in on the other machine.
bool is_poll(long n) { return n == SYS_ppoll || n == 7 || n == 271 || n == 73; }

bool is_open(long n) { return n == SYS_openat || n == 2 || n == 257 || n == 56; }

// Waits until the thread is blocked in a call `which` accepts, or the work
// it does is done; true for the first.
template <class Which>
bool wait_until_blocked(const std::atomic<pid_t>& tid, const std::atomic<bool>& done, Which which) {
    while (!done.load()) {
        const pid_t t = tid.load();
        if (t > 0 && which(blocked_in(t))) return true;
        std::this_thread::yield();
    }
    return false;
}

std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return v;
}

// A pipe whose write end another program left non-blocking, read only once
// the writer waits on it full: every byte arrives, and the write succeeds.
TEST(FileWriteWait, ANonBlockingPipeIsWaitedOnUntilItsReaderReads) {
    const std::vector<uint8_t> data = pattern(921615);
    for (const bool by_name : {false, true}) {
        SCOPED_TRACE(by_name ? "named /proc/self/fd/N" : "the descriptor");
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        ASSERT_EQ(fcntl(p[1], F_SETFL, fcntl(p[1], F_GETFL) | O_NONBLOCK), 0);
        toskavel_file_write_note_descriptors();  // as if the pipe came with the program
        std::atomic<pid_t> tid{0};
        std::atomic<bool> done{false};
        toskavel_status st = TOSKAVEL_INVALID;
        int error = -1;
        std::thread writer([&] {
            tid = static_cast<pid_t>(syscall(SYS_gettid));
            if (by_name) {
                const std::string path = "/proc/self/fd/" + std::to_string(p[1]);
                st = toskavel_file_write_output(path.c_str(), data.data(), data.size(), &error);
            } else {
                st = toskavel_file_write_descriptor(p[1], data.data(), data.size(), &error);
            }
            close(p[1]);
            done = true;
        });
        // The reader starts only when the writer is waiting on the full pipe
        // (or has given up, which the checks below then tell).
        wait_until_blocked(tid, done, is_poll);
        std::vector<uint8_t> got;
        uint8_t buf[65536];
        for (;;) {
            const ssize_t n = read(p[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
        }
        writer.join();
        close(p[0]);
        EXPECT_EQ(st, TOSKAVEL_OK);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(got.size(), data.size());
        EXPECT_TRUE(got == data);
    }
}

// The path a test changes between the writer's look at it and its open.
struct Swap {
    static inline fs::path link;
    static inline fs::path to;
    static void now(const char*) {
        fs::remove(link);
        fs::create_symlink(to, link);
    }
};

struct HookSet {
    explicit HookSet(void (*hook)(const char*)) { toskavel_file_write_between_look_and_open = hook; }
    ~HookSet() { toskavel_file_write_between_look_and_open = nullptr; }
};

// A link that names /dev/null when it is looked at and a regular file when
// it is opened: the file is replaced whole by the output, its old bytes
// gone, the link kept; never written over in place.
TEST(FileWriteWait, AFileSwappedInForADeviceIsReplacedWhole) {
    TempDir d;
    const fs::path file = d / "old.sav";
    const std::string old(100000, 'o');
    std::ofstream(file, std::ios::binary) << old;
    const fs::path link = d / "out";
    fs::create_symlink("/dev/null", link);
    Swap::link = link;
    Swap::to = file;
    const HookSet hook(&Swap::now);
    const std::string output = "TKSV and a little more";
    for (const uint32_t options : {uint32_t{0}, TOSKAVEL_FILE_WRITE_NO_FIFO}) {
        SCOPED_TRACE(options);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << old;
        fs::remove(link);
        fs::create_symlink("/dev/null", link);
        int error = -1;
        EXPECT_EQ(toskavel_file_write_output(link.c_str(), reinterpret_cast<const uint8_t*>(output.data()),
                                             output.size(), &error, options),
                  TOSKAVEL_OK);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(read_file(file), output);
        EXPECT_TRUE(fs::is_symlink(link));
    }
    // The stream writer on its own refuses a regular file it finds.
    fs::remove(link);
    fs::create_symlink("/dev/null", link);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << old;
    int error = -1;
    EXPECT_EQ(toskavel_file_write_stream(link.c_str(), reinterpret_cast<const uint8_t*>(output.data()), output.size(),
                                         &error),
              TOSKAVEL_INVALID);
    EXPECT_EQ(error, EINVAL);
    EXPECT_EQ(read_file(file), old);
}

// A named pipe without a reader swapped in for a device: an output that
// must not wait for a reader is refused at once. Were the writer to block
// in the open, a reader comes (it is seen blocked there), and the write
// then goes through, which the checks tell: the test ends either way.
TEST(FileWriteWait, APipeSwappedInIsRefusedWithoutWaitingForAReader) {
    TempDir d;
    const fs::path fifo = d / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path link = d / "out";
    fs::create_symlink("/dev/null", link);
    Swap::link = link;
    Swap::to = fifo;
    const HookSet hook(&Swap::now);
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    toskavel_status st = TOSKAVEL_OK;
    int error = -1;
    const uint8_t bytes[] = {'s'};
    std::thread writer([&] {
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        st = toskavel_file_write_output(link.c_str(), bytes, 1, &error, TOSKAVEL_FILE_WRITE_NO_FIFO);
        done = true;
    });
    int reader = -1;
    if (wait_until_blocked(tid, done, is_open)) reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (reader >= 0) close(reader);
    EXPECT_EQ(st, TOSKAVEL_INVALID);
    EXPECT_EQ(error, EINVAL);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A link that another thread turns, again and again, between /dev/null and
// a named pipe without a reader, each turn a rename (the name never goes
// missing): an output that must not wait for a reader either goes into
// /dev/null or is refused as not a regular file, whichever the writer
// opened, never with a reason the other one gave. The link turns however
// fast or slow either thread runs; the writes are counted, not timed.
TEST(FileWriteWait, APipeSwappedInAndOutIsRefusedForWhatWasOpened) {
    TempDir d;
    const fs::path fifo = d / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Both targets are names of one length: a link read twice, once for
    // its length and once for its text, reads whole either way.
    fs::create_symlink("/dev/null", d / "null");
    const fs::path link = d / "out";
    fs::create_symlink("null", link);
    std::atomic<bool> done{false};
    std::thread turner([&] {
        for (bool to_pipe = true; !done.load(); to_pipe = !to_pipe) {
            const fs::path next = d / "next";
            fs::create_symlink(to_pipe ? "fifo" : "null", next);
            fs::rename(next, link);
        }
    });
    const uint8_t bytes[] = {'s'};
    std::map<int, int> errors;
    for (int i = 0; i < 4000; ++i) {
        int error = -100;
        const toskavel_status st =
            toskavel_file_write_output(link.c_str(), bytes, 1, &error, TOSKAVEL_FILE_WRITE_NO_FIFO);
        if (!(st == TOSKAVEL_OK && error == 0) && !(st == TOSKAVEL_INVALID && error == EINVAL)) ++errors[error];
    }
    done = true;
    turner.join();
    std::string told;
    for (const auto& [error, times] : errors)
        told += " " + std::to_string(times) + " x \"" + toskavel_file_write_error_text(error) + "\"";
    EXPECT_EQ(told, "");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

#ifdef SYS_open
constexpr uint32_t kOpenCall = SYS_open;
#else
constexpr uint32_t kOpenCall = UINT32_MAX;  // aarch64 has openat only
#endif

// What an open that holds a path without access (O_PATH) and does not ask
// not to wait (O_NONBLOCK) fails with under the filter.
constexpr int kCouldWait = EDEADLK;

// From now on, for the rest of the process, every such open fails with
// kCouldWait: on a system that ignored O_PATH it would open a named pipe
// and wait there for its other end. False where no filter can be set (an
// emulator that takes none).
bool fail_opens_that_could_wait() {
    // The flags are openat's third argument and open's second; their low
    // word comes first on both machines (little-endian).
    constexpr uint32_t kFlagsOfOpenat = offsetof(seccomp_data, args) + 2 * sizeof(uint64_t);
    constexpr uint32_t kFlagsOfOpen = offsetof(seccomp_data, args) + sizeof(uint64_t);
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, toskavel_test::kFilterArch, 0, 8),  // else allow
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 2),  // else is it open
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsOfOpenat),
        BPF_JUMP(BPF_JMP | BPF_JA, 2, 0, 0),                   // to the flags' test
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kOpenCall, 0, 3),  // else allow
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsOfOpen),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, O_PATH | O_NONBLOCK),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, O_PATH, 1, 0),  // O_PATH alone: fail
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | kCouldWait),
    };
    return toskavel_test::set_syscall_filter(code, std::size(code));
}

// What fails under the filter, in a child process (a filter is for the
// life of its process): "" when nothing does, "no filter" when none could
// be set or it fails no open by path alone (an emulator's calls are its
// machine's).
std::string fails_where_o_path_could_wait(const fs::path& file) {
    if (!fail_opens_that_could_wait()) return "no filter";
    const int held = open(file.c_str(), O_PATH | O_CLOEXEC);
    if (held >= 0) close(held);
    if (held >= 0 || errno != kCouldWait) return "no filter";
    std::string failed;
    uint8_t* data = nullptr;
    size_t size = 0;
    toskavel_read_result read{};
    if (toskavel_read_file(file.c_str(), 100, &data, &size, &read) != TOSKAVEL_OK)
        failed += std::string(" the reader: ") + std::strerror(read.error_number) + ";";
    std::free(data);
    // A device, so that the writer looks at the path before it opens it.
    const uint8_t byte = 's';
    int error = 0;
    if (toskavel_file_write_output("/dev/zero", &byte, 1, &error, TOSKAVEL_FILE_WRITE_NO_FIFO) != TOSKAVEL_OK)
        failed += std::string(" the writer: ") + toskavel_file_write_error_text(error) + ";";
    return failed;
}

// A system that ignored O_PATH would open a named pipe where the reader of
// a file and the writer of an output hold a path to look at what it is,
// and wait there for the pipe's other end: each look asks not to wait, so
// each goes through under a filter that fails every look that does not.
TEST(FileWriteWait, NoLookAtAPathWouldWaitWereOPathIgnored) {
    TempDir d;
    const fs::path file = d / "file";
    std::ofstream(file, std::ios::binary) << "saved";
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(p[0]);
        const std::string failed = fails_where_o_path_could_wait(file);
        const bool told = write(p[1], failed.data(), failed.size()) == static_cast<ssize_t>(failed.size());
        _exit(told ? 0 : 1);
    }
    close(p[1]);
    std::string failed;
    char buf[512];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) failed.append(buf, static_cast<size_t>(n));
    close(p[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (failed == "no filter") GTEST_SKIP() << "no system call filter can be set here";
    EXPECT_EQ(failed, "");
}

}  // namespace
