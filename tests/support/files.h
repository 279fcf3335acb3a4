// Temporary folders, file writing and tool running for tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace toskavel_test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything below it
// when the object goes out of scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Path of a name below the folder.
    std::filesystem::path operator/(std::string_view rel) const { return path_ / std::string(rel); }

  private:
    std::filesystem::path path_;
};

// Writes bytes to a file, creating its parent folders.
void write_file(const std::filesystem::path& p, std::string_view bytes);
void write_file(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);
std::string read_file(const std::filesystem::path& p);

struct ToolRun {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs a built program of this project (tools/ or tests/) with the given
// arguments, no shell involved, and captures its output. Goes through the
// cross-compiling emulator when the build has one.
ToolRun run_tool(const std::string& program, const std::vector<std::string>& args, const std::string& stdin_text = "");

// Runs a built program as run_tool does, without standard input, and ends it
// (SIGKILL; status -1) when it has not ended within limit: for inputs such as
// a FIFO that a faulty program would wait on forever.
ToolRun run_tool_within(const std::string& program, const std::vector<std::string>& args,
                        std::chrono::milliseconds limit);

// Runs a program given by its full path, as run_tool does.
ToolRun run_program(const std::string& path, const std::vector<std::string>& args, const std::string& stdin_text = "");
// The command line that starts a program of this build (its full path) with
// args: through the cross-compiling emulator when the build has one, for
// tests that start the program themselves.
std::vector<std::string> program_argv(const std::string& path, const std::vector<std::string>& args = {});
// Runs a program of the machine the tests run on (Python, netpbm), never
// through the emulator.
ToolRun run_host_program(const std::string& path, const std::vector<std::string>& args,
                         const std::string& stdin_text = "");

// A run as a user whom file permissions bind. Without root that is the
// caller, and the program runs as run_tool runs it. As root the program is
// copied into scratch (a folder of the test's own) and run from there as the
// user and group 65534 in a child process, so that a build tree other users
// cannot enter does not stop it. ran is false, and why says why, when that
// cannot be arranged (the test then skips with that text).
struct UnprivilegedRun {
    bool ran = false;
    std::string why;
    ToolRun run;
};
UnprivilegedRun run_tool_unprivileged(const std::string& program, const std::vector<std::string>& args,
                                      const std::filesystem::path& scratch);

// Full path of a built program: tools/NAME, tests/NAME or engine/NAME.
std::string tool_path(const std::string& program);

// True when the process can read files regardless of their permissions
// (running as root), so permission tests must be skipped.
bool permissions_ignored();

// Counts the opens of one file (a named pipe, say), by any process, from
// the watch's making on, wherever the file is renamed to: inotify's
// IN_OPEN, which the kernel queues within every open that gives access,
// so the count is whole once an open has returned. A descriptor that only
// holds the path (O_PATH) is no open, and is not counted: a look that
// opens nothing leaves the count at 0. `why` says why the count cannot be
// had (no watch; a kernel that reports such a hold as an open).
class OpenWatch {
  public:
    explicit OpenWatch(const std::filesystem::path& file);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    const std::string& why() const { return why_; }
    // The opens so far.
    int opens();

  private:
    int fd_ = -1;
    int opens_ = 0;
    std::string why_;
};

}  // namespace toskavel_test
