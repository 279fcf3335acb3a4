// The output writer against a reader that is slow and a path that changes
// under it: a non-blocking descriptor that fills up is waited on, and what
// is opened decides how it is written, not a look at the path before.
// Each waiting step acts on what the other thread is doing in the system
// (the call it is blocked in, from /proc), never on a time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "lib/core/file_write.h"
#include "tests/support/files.h"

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

}  // namespace
