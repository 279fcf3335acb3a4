/*
 * Gives the setup tests their scaffolding: temporary folders deleted with their contents,
 * whole-file reads and writes, undoable environment changes, process lookups through /proc,
 * polling waits and a runner for built programs. Processes are found by reading /proc/PID/stat for
 * the state letter and /proc/PID/environ for an exact NAME=VALUE entry, so a test can tag
 * everything it starts with one entry and later find or kill it. run forks, points the child's
 * standard streams at files in its own TempDir, and execs the program with the current environment
 * plus overrides. It then polls the child until the child ends or the time limit kills it.
 */
#include "tests/setup/support.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// The process environment, copied by run as the base of the child's environment.
extern char** environ;

namespace setup_test {

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "setup-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of tmpl in place, so tmpl holds the real folder name afterwards;
    // on failure the constructor throws, so a TempDir always owns a folder it made.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // Every call below takes this error_code, so the destructor never throws and a failure just
    // leaves files behind.
    std::error_code ec;
    // Folders made read-only by a test would stop the removal.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // Errors are ignored here, so whatever could not be removed stays on disk.
    fs::remove_all(path_, ec);
}

// Parent folders are made first; perms replace the file's mode after the write, so a read-only
// mode does not block writing the bytes.
void write_file(const fs::path& p, const std::string& bytes, fs::perms perms) {
    if (!p.parent_path().empty()) fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    fs::permissions(p, perms);
}

// An absent or unreadable file reads as "", which the /proc readers below rely on when a process
// has gone.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<std::vector<std::string>> read_fields(const fs::path& p) {
    if (!fs::exists(p)) return std::nullopt;
    const std::string all = read_file(p);
    std::vector<std::string> fields;
    size_t start = 0;
    // Only NUL-ended fields count: "a\0b\0c" gives {"a", "b"}, and an empty file gives an empty
    // list, not nullopt.
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == '\0') {
            fields.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

EnvGuard::~EnvGuard() {
    // Puts back each name's value from before its first set, removing names that had none.
    for (auto& [name, value] : saved_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

void EnvGuard::set(const std::string& name, const std::optional<std::string>& value) {
    // Only the first set of a name saves the old value, so several sets still restore the value
    // from before the guard.
    if (!saved_.count(name)) {
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

std::string stub_path() {
    const char* path = std::getenv("PATH");
    // Falls back to /usr/bin:/bin when PATH is unset.
    return std::string(SETUP_TEST_STUBS) + ":" + (path ? path : "/usr/bin:/bin");
}

fs::path make_local_package(const fs::path& dir) {
    fs::create_directories(dir);
    fs::copy_file(fs::path(SETUP_TEST_STUBS) / "install", dir / "install", fs::copy_options::overwrite_existing);
    return dir;
}

fs::path make_package(const fs::path& dir, const std::string& script) {
    // owner_all makes the script executable by its owner.
    write_file(dir / "install", script, fs::perms::owner_all);
    return dir;
}

std::vector<pid_t> processes_with(const std::string& env_entry) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // Skips this test process, which carries the same tagged environment as its children.
        if (std::stol(name) == getpid()) continue;
        const std::string stat = read_file(e.path() / "stat");
        // The state letter follows the last ')', since the command name inside the parentheses may
        // itself hold ')' or spaces; zombies are skipped.
        const size_t paren = stat.rfind(')');
        if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z') continue;
        // Entries are NUL-separated and must equal env_entry whole, so "A=1" does not match
        // "A=10".
        const std::string env = read_file(e.path() / "environ");
        size_t start = 0;
        while (start < env.size()) {
            size_t end = env.find('\0', start);
            if (end == std::string::npos) end = env.size();
            if (env.compare(start, end - start, env_entry) == 0) {
                found.push_back(static_cast<pid_t>(std::stol(name)));
                break;
            }
            start = end + 1;
        }
    }
    return found;
}

void kill_processes_with(const std::string& env_entry) {
    // Errors are ignored, for instance for a process that ended after it was listed.
    for (pid_t pid : processes_with(env_entry)) kill(pid, SIGKILL);
}

bool process_alive(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    // Both 'Z' and 'X' count as ended; a gone process reads as "" and gives false.
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z' && stat[paren + 2] != 'X';
}

std::optional<ProcessState> process_state(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    // In ") S 123 ..." the state sits at paren + 2 and the parent id starts at paren + 4, giving
    // state 'S' and parent 123.
    if (paren == std::string::npos || paren + 4 >= stat.size()) return std::nullopt;
    ProcessState s;
    s.state = stat[paren + 2];
    s.parent = static_cast<pid_t>(std::strtol(stat.c_str() + paren + 4, nullptr, 10));
    return s;
}

std::vector<pid_t> read_pids(const fs::path& p) {
    std::vector<pid_t> pids;
    std::istringstream in(read_file(p));
    // Reading stops at the first text that is not a number; zero and negative ids are dropped.
    for (long pid = 0; in >> pid;)
        if (pid > 0) pids.push_back(static_cast<pid_t>(pid));
    return pids;
}

std::vector<pid_t> alive_after(const std::vector<pid_t>& pids, int timeout_seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    for (;;) {
        std::vector<pid_t> alive;
        for (pid_t pid : pids)
            if (process_alive(pid)) alive.push_back(pid);
        // The processes are checked at least once, and the list from the last look may come one 20
        // ms sleep after the deadline.
        if (alive.empty() || std::chrono::steady_clock::now() > end) return alive;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool wait_for_file(const fs::path& p, int timeout_seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    while (!fs::exists(p)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string wait_for_text(const fs::path& p, int timeout_seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    // Reads at least once, even with a timeout of zero.
    std::string text = read_file(p);
    while (text.empty() && std::chrono::steady_clock::now() <= end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        text = read_file(p);
    }
    return text;
}

std::string download_folder(const fs::path& log) {
    const auto args = read_fields(log / "curl.args");
    if (!args) return "";
    // The folder of the path after the first "-o": "-o" then "/tmp/d/x.tgz" gives "/tmp/d"; a "-o"
    // in the last field is skipped.
    for (size_t i = 0; i + 1 < args->size(); ++i)
        if ((*args)[i] == "-o") return fs::path((*args)[i + 1]).parent_path().string();
    return "";
}

std::vector<std::string> built_program(std::vector<std::string> argv) {
    std::vector<std::string> words;
    std::istringstream in(SETUP_TEST_EMULATOR);
    // SETUP_TEST_EMULATOR is split on whitespace and put in front: words "emu -x" turn {"wiz"}
    // into {"emu", "-x", "wiz"}; with no words argv is unchanged.
    for (std::string w; in >> w;) words.push_back(w);
    argv.insert(argv.begin(), words.begin(), words.end());
    return argv;
}

RunResult run(const std::vector<std::string>& program, const std::vector<std::string>& env,
              const std::string& stdin_text, int timeout_seconds) {
    const std::vector<std::string> argv = built_program(program);
    TempDir io;
    const std::string out_path = (io / "out").string(), err_path = (io / "err").string(),
                      in_path = (io / "in").string();
    write_file(in_path, stdin_text);
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        const std::string key = s.substr(0, s.find('='));
        bool replaced = false;
        // An inherited entry is dropped when env names the same variable: env {"HOME=/x", "TERM"}
        // replaces HOME and removes TERM, since only entries with '=' are added below.
        for (const std::string& x : env) replaced |= x.substr(0, x.find('=')) == key;
        if (!replaced) envs.push_back(s);
    }
    for (const std::string& x : env)
        if (x.find('=') != std::string::npos) envs.push_back(x);
    // These pointers point into argv and envs, which outlive the execve; they are built before
    // fork, so the child only opens files, duplicates descriptors and execs.
    std::vector<char*> a, e;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const std::string& s : envs) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(in_path.c_str(), O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Status 126 means the redirection files did not open; 127 means execve returned, which it
        // does only on failure, for instance when a[0] is not a path, as execve does no PATH
        // search.
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(a[0], a.data(), e.data());
        _exit(127);
    }
    RunResult r;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int ws = 0;
    for (;;) {
        if (waitpid(pid, &ws, WNOHANG) == pid) break;
        // On the time limit the child is killed and reaped, and the note is put first in err.
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &ws, 0);
            r.err = "(killed after the time limit)\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A killed child ends by signal, so its status is -1.
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    r.out = read_file(out_path);
    r.err += read_file(err_path);
    return r;
}

}  // namespace setup_test
