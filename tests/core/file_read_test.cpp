/*
 * Tests the reader's calls on real files, folders, FIFOs, devices and symlink loops: the capped
 * prefix read, the whole-file read with its size limit, the fault text, and opening only regular
 * files. The prefix helper puts a canary byte past the cap and a seeded count, so it can show that
 * nothing is written past the cap and that a failure leaves the count as it was. The pipe tests
 * count opens of a FIFO with OpenWatch and skip when it cannot watch. They also install a hook
 * that fires between the reader's look at a path and its open, which renames a pipe onto the path;
 * this shows that a pipe is never opened.
 */
#include "lib/core/file_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>

#include "tests/support/files.h"

using toskavel_test::TempDir;
using toskavel_test::write_file;

namespace {

// Ten bytes: a cap of 4 takes "0123", and caps of 10 or 64 take all ten.
const std::string kText = "0123456789";

struct Prefix {
    toskavel_status status;
    std::string bytes;
    toskavel_read_result result;
};

Prefix prefix(const std::string& path, size_t cap) {
    Prefix p{};
    // One byte more than the cap, filled with '#': index cap is a canary that a correct read never
    // overwrites.
    std::string buf(cap + 1, '#');
    // 999 cannot come from any read here, so it shows whether the count was written.
    size_t got = 999;
    p.status = toskavel_read_file_prefix(path.c_str(), reinterpret_cast<uint8_t*>(buf.data()), cap, &got, &p.result);
    if (p.status == TOSKAVEL_OK) p.bytes = buf.substr(0, got);
    EXPECT_EQ(buf[cap], '#') << "nothing written past the cap";
    if (p.status != TOSKAVEL_OK) {
        EXPECT_EQ(got, 999u) << "the count is written only on success";
    }
    return p;
}

}  // namespace

TEST(FileRead, PrefixTakesTheFirstBytesUpToTheCap) {
    TempDir t;
    write_file(t / "ten", kText);
    write_file(t / "empty", std::string());
    const struct {
        const char* name;
        size_t cap;
        std::string want;
    } cases[] = {
        {"ten", 4, "0123"}, {"ten", 10, kText}, {"ten", 64, kText}, {"ten", 0, ""}, {"empty", 16, ""},
    };
    for (const auto& c : cases) {
        const Prefix p = prefix((t / c.name).string(), c.cap);
        ASSERT_EQ(p.status, TOSKAVEL_OK) << c.name << " " << c.cap;
        EXPECT_EQ(p.bytes, c.want) << c.name << " " << c.cap;
        EXPECT_EQ(p.result.fault, TOSKAVEL_READ_OK);
        // result.size is the file's full size, not the bytes copied: "ten" with cap 4 still
        // reports 10.
        EXPECT_EQ(p.result.size, std::string(c.name) == "ten" ? 10u : 0u);
    }
}

TEST(FileRead, PrefixRefusesWhatIsNotARegularFile) {
    TempDir t;
    ASSERT_EQ(mkfifo((t / "pipe").c_str(), 0600), 0);  // no writer: a blocking open would hang
    std::filesystem::create_directories(t / "folder");
    const struct {
        std::string path;
        toskavel_read_fault fault;
    } cases[] = {
        {(t / "pipe").string(), TOSKAVEL_READ_NOT_REGULAR},
        {(t / "folder").string(), TOSKAVEL_READ_NOT_REGULAR},
        {"/dev/zero", TOSKAVEL_READ_NOT_REGULAR},
        {(t / "missing").string(), TOSKAVEL_READ_OPEN},
    };
    for (const auto& c : cases) {
        const Prefix p = prefix(c.path, 8);
        EXPECT_EQ(p.status, TOSKAVEL_IO) << c.path;
        EXPECT_EQ(p.result.fault, c.fault) << c.path;
    }
}

TEST(FileRead, PrefixRefusesNullArguments) {
    TempDir t;
    write_file(t / "ten", kText);
    const std::string path = (t / "ten").string();
    uint8_t buf[4];
    size_t got = 7;
    EXPECT_EQ(toskavel_read_file_prefix(nullptr, buf, 4, &got, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_read_file_prefix(path.c_str(), nullptr, 4, &got, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_read_file_prefix(path.c_str(), buf, 4, nullptr, nullptr), TOSKAVEL_INVALID);
    // Each of the three refusals above left the count at its seed of 7.
    EXPECT_EQ(got, 7u);
    // A null buffer is accepted when the cap is 0, and the count is then set to 0.
    EXPECT_EQ(toskavel_read_file_prefix(path.c_str(), nullptr, 0, &got, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(got, 0u);
}

TEST(FileRead, WholeFileIsReadWithATerminatingNulAndItsLimitHolds) {
    TempDir t;
    write_file(t / "ten", kText);
    const std::string path = (t / "ten").string();
    uint8_t* data = nullptr;
    size_t size = 0;
    toskavel_read_result r{};
    ASSERT_EQ(toskavel_read_file(path.c_str(), 10, &data, &size, &r), TOSKAVEL_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), kText);
    // The whole read stores a NUL at data[size], so its buffer holds at least size + 1 bytes.
    EXPECT_EQ(data[size], 0);
    std::free(data);
    data = nullptr;
    // With a limit of 9 the 10-byte file gives OVERRUN, not IO; the fault is TOO_LARGE, size
    // reports the real 10, and data stays null.
    EXPECT_EQ(toskavel_read_file(path.c_str(), 9, &data, &size, &r), TOSKAVEL_OVERRUN);
    EXPECT_EQ(r.fault, TOSKAVEL_READ_TOO_LARGE);
    EXPECT_EQ(r.size, 10u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(toskavel_read_file((t / "missing").c_str(), 9, &data, &size, &r), TOSKAVEL_IO);
    EXPECT_EQ(r.fault, TOSKAVEL_READ_OPEN);
    // error_number keeps the system error of the failed open.
    EXPECT_NE(r.error_number, 0);
    EXPECT_EQ(toskavel_read_file("/dev/zero", 100, &data, &size, &r), TOSKAVEL_IO);
    EXPECT_EQ(r.fault, TOSKAVEL_READ_NOT_REGULAR);
}

// The reasons messages print, each from a real read of the case.
TEST(FileRead, ResultTextSaysWhy) {
    TempDir dir;
    write_file(dir / "big", std::string(100, 'x'));
    std::filesystem::create_directory(dir / "folder");
    // A link named "loop" that points to itself, so resolving it fails with the system's
    // symlink-loop error.
    std::filesystem::create_symlink("loop", dir / "loop");
    struct Case {
        std::string path;
        const char* text;
    } cases[] = {
        {(dir / "big").string(), "too large: 100 bytes, at most 10"},
        {(dir / "folder").string(), "not a regular file"},
        {(dir / "loop").string(), "Too many levels of symbolic links"},
        {(dir / "missing").string(), "No such file or directory"},
    };
    for (const Case& c : cases) {
        uint8_t* data = nullptr;
        size_t size = 0;
        toskavel_read_result r{};
        // Each case reads with a limit of 10, so "big" at 100 bytes produces the too-large text
        // with both numbers.
        EXPECT_NE(toskavel_read_file(c.path.c_str(), 10, &data, &size, &r), TOSKAVEL_OK);
        char text[80];
        toskavel_read_result_text(&r, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.path;
    }
    toskavel_read_result ok{};
    char text[8] = "x";
    // A zeroed result counts as success and clears the buffer to an empty string, overwriting the
    // "x"; a null result does the same.
    toskavel_read_result_text(&ok, text, sizeof text);
    EXPECT_STREQ(text, "");
    toskavel_read_result_text(nullptr, text, sizeof text);
    EXPECT_STREQ(text, "");
}

namespace {

// Reads `path` whole and its first bytes: what each gave.
struct BothReads {
    toskavel_status whole, first;
    std::string whole_bytes, first_bytes;
    toskavel_read_result whole_result, first_result;
};

BothReads read_both(const std::string& path) {
    BothReads b{};
    uint8_t* data = nullptr;
    size_t size = 0;
    // The whole read uses a limit of 100 and the prefix read a cap of 4, so the ten-byte text fits
    // either way.
    b.whole = toskavel_read_file(path.c_str(), 100, &data, &size, &b.whole_result);
    if (b.whole == TOSKAVEL_OK) b.whole_bytes.assign(reinterpret_cast<char*>(data), size);
    std::free(data);
    const Prefix p = prefix(path, 4);
    b.first = p.status;
    b.first_bytes = p.bytes;
    b.first_result = p.result;
    return b;
}

// Whether a writer could open the pipe now without waiting: only while a
// reader holds it open.
bool pipe_has_a_reader(const std::filesystem::path& pipe) {
    // A nonblocking write-only open of a FIFO fails with ENXIO when no reader holds it, so success
    // means some reader still has it open.
    const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const int e = errno;
    if (fd >= 0) close(fd);
    // Any error other than ENXIO is a broken check, not an answer.
    EXPECT_TRUE(fd >= 0 || e == ENXIO) << std::strerror(e);
    return fd >= 0;
}

// The path a test renames a pipe onto between the reader's look and its open.
struct PipeSwap {
    // Static, because the hook is a plain function pointer that can carry no state; both paths
    // must be set before the hook fires.
    static inline std::filesystem::path pipe, onto;
    static void now(const char*) { std::filesystem::rename(pipe, onto); }
};

struct HookSet {
    // Installs the reader's hook for one scope; the destructor clears it so that later tests read
    // without the rename.
    explicit HookSet(void (*hook)(const char*)) { toskavel_read_between_look_and_open = hook; }
    ~HookSet() { toskavel_read_between_look_and_open = nullptr; }
};

}  // namespace

// A named pipe is refused as not a regular file without being opened: a
// writer waiting on it would be woken by any open for reading, even one
// that does not block and is closed at once.
TEST(FileRead, APipeIsNeverOpened) {
    TempDir t;
    const std::filesystem::path pipe = t / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    toskavel_test::OpenWatch watch(pipe);
    if (!watch.why().empty()) GTEST_SKIP() << watch.why();
    const BothReads b = read_both(pipe.string());
    EXPECT_EQ(b.whole, TOSKAVEL_IO);
    EXPECT_EQ(b.whole_result.fault, TOSKAVEL_READ_NOT_REGULAR);
    EXPECT_EQ(b.first, TOSKAVEL_IO);
    EXPECT_EQ(b.first_result.fault, TOSKAVEL_READ_NOT_REGULAR);
    toskavel_read_result r{};
    // toskavel_read_open_regular also refuses the pipe, returning -1 with the same fault.
    EXPECT_EQ(toskavel_read_open_regular(pipe.c_str(), &r), -1);
    EXPECT_EQ(r.fault, TOSKAVEL_READ_NOT_REGULAR);
    EXPECT_EQ(watch.opens(), 0) << "the pipe was opened";
    // No open, not even one closed at once, left a reader that would let a waiting writer through.
    EXPECT_FALSE(pipe_has_a_reader(pipe));
}

// A pipe renamed onto the path once the reader has seen a regular file
// there: what was looked at is what is read, the pipe is never opened.
TEST(FileRead, APipeRenamedInAfterTheLookIsNeverOpened) {
    TempDir t;
    const std::filesystem::path file = t / "file";
    PipeSwap::pipe = t / "pipe";
    PipeSwap::onto = file;
    const HookSet hook(&PipeSwap::now);
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole" : "first bytes");
        // The previous round removed the file that the pipe had become, so each round writes the
        // regular file again and makes a new pipe.
        write_file(file, kText);
        ASSERT_EQ(mkfifo(PipeSwap::pipe.c_str(), 0600), 0);
        toskavel_test::OpenWatch watch(PipeSwap::pipe);
        if (!watch.why().empty()) GTEST_SKIP() << watch.why();
        if (whole) {
            uint8_t* data = nullptr;
            size_t size = 0;
            toskavel_read_result r{};
            // Success with the ten bytes shows that the read took the file seen at the look,
            // although the path named the pipe by the time the read finished.
            ASSERT_EQ(toskavel_read_file(file.c_str(), 100, &data, &size, &r), TOSKAVEL_OK);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), kText);
            std::free(data);
        } else {
            const Prefix p = prefix(file.string(), 4);
            ASSERT_EQ(p.status, TOSKAVEL_OK);
            EXPECT_EQ(p.bytes, "0123");
        }
        // Confirms that the hook really ran during the read, or else the test would prove nothing.
        ASSERT_TRUE(std::filesystem::is_fifo(file)) << "the pipe was not renamed in between";
        EXPECT_EQ(watch.opens(), 0) << "the pipe was opened";
        std::filesystem::remove(file);
    }
}
