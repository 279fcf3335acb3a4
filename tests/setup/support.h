// Shared helpers of the setup wizard's tests: temporary folders, files,
// environment changes that are undone, and the stub programs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace setup_test {

namespace fs = std::filesystem;

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

void write_file(const fs::path& p, const std::string& bytes,
                fs::perms perms = fs::perms::owner_read | fs::perms::owner_write);
std::string read_file(const fs::path& p);
// The NUL-ended fields a stub wrote; nothing when the file is absent.
std::optional<std::vector<std::string>> read_fields(const fs::path& p);

// Sets (or with nullopt unsets) environment variables until destroyed.
class EnvGuard {
  public:
    EnvGuard() = default;
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    void set(const std::string& name, const std::optional<std::string>& value);

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// The stubs folder put first in PATH.
std::string stub_path();

// A package folder whose install script is the recording stub.
fs::path make_local_package(const fs::path& dir);

// A package folder whose install script is the given text.
fs::path make_package(const fs::path& dir, const std::string& script);

// The live processes (zombies and this one aside) whose environment holds
// this entry (NAME=VALUE): whatever a test's run started, children included.
std::vector<pid_t> processes_with(const std::string& env_entry);
// Kills them, so that a failed test leaves nothing running.
void kill_processes_with(const std::string& env_entry);

// Whether the process runs (an ended one not yet reaped does not).
bool process_alive(pid_t pid);
// The process ids a script wrote into a file, one a line.
std::vector<pid_t> read_pids(const fs::path& p);

// A process as /proc/PID/stat shows it: its state letter ('Z' once ended
// and not yet reaped) and its parent; nothing once it is gone.
struct ProcessState {
    char state = '?';
    pid_t parent = 0;
};
std::optional<ProcessState> process_state(pid_t pid);
// Those of pids still running after up to timeout_seconds of looking.
std::vector<pid_t> alive_after(const std::vector<pid_t>& pids, int timeout_seconds);

// Waits until the file exists; false after the timeout.
bool wait_for_file(const fs::path& p, int timeout_seconds);

// The file's text once it holds any; "" after the timeout. A shell's
// redirection makes the file before its command writes into it, so a file
// written that way is waited on for its text, not for the file.
std::string wait_for_text(const fs::path& p, int timeout_seconds);

// The temporary folder of the download the curl stub recorded in log, or
// empty when it recorded none.
std::string download_folder(const fs::path& log);

// The command line that starts a wizard built here: through the
// cross-compiling emulator when the build has one.
std::vector<std::string> built_program(std::vector<std::string> argv);

// A program of this build (see built_program) run to its end, with extra
// environment entries (NAME=VALUE, or NAME alone to remove it), standard
// input given or from /dev/null.
struct RunResult {
    int status = -1;  // exit code, or -1 when it did not exit normally
    std::string out, err;
};
RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& stdin_text = "", int timeout_seconds = 30);

}  // namespace setup_test
