/*
 * Helpers for tests that touch files and child processes. TempDir makes a scratch folder and
 * removes it with everything inside; write_file and read_file move whole files as bytes. Every
 * run_* call ends in run_argv, which forks, execs with piped standard input, output and error, and
 * collects both outputs, optionally under a time limit. tool_path picks the built program, and
 * program_argv prefixes the words of TOSKAVEL_EMULATOR. As root, run_tool_unprivileged repeats a
 * run as user 65534 from a copy of the tool, and OpenWatch counts inotify open events on one file.
 */
#include "tests/support/files.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace toskavel_test {

namespace fs = std::filesystem;

// The folder goes under TMPDIR, or /tmp when TMPDIR is unset or empty; a failed mkdtemp throws.
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/toskavel-test-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

// Every error goes to an error_code, so the destructor never throws.
TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave folders without permissions behind; give them back first.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Owner permissions come back first because remove_all cannot delete entries inside a
        // folder it cannot enter or write. Symlinks are skipped so nothing outside the tree is
        // changed.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

// Creates missing parent folders and truncates an existing file; throws only when the file cannot
// be opened.
void write_file(const fs::path& p, std::string_view bytes) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + p.string());
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_file(const fs::path& p, const std::vector<uint8_t>& bytes) {
    write_file(p, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The first executable match in this order wins. With none, the tools path is still returned, so
// exec fails later and the run reports 127.
std::string tool_path(const std::string& program) {
    const std::string bin = TOSKAVEL_BINARY_DIR;
    for (const char* sub : {"/tools/", "/tests/", "/engine/", "/engine/sdl/", "/setup/"}) {
        std::string p = bin + sub + program;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return bin + "/tools/" + program;
}

namespace {

// Splits on whitespace; an empty emulator string gives no words, so the program itself becomes
// argv[0].
std::vector<std::string> split_words(const std::string& s) {
    std::vector<std::string> words;
    std::istringstream in(s);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

}  // namespace

ToolRun run_tool(const std::string& program, const std::vector<std::string>& args, const std::string& stdin_text) {
    return run_program(tool_path(program), args, stdin_text);
}

namespace {
// limit_ms below 0: no limit.
ToolRun run_argv(std::vector<std::string> argv_s, const std::string& stdin_text, int64_t limit_ms = -1);
}  // namespace

// When TOSKAVEL_EMULATOR has words, the emulator is what gets exec'd, with the program path as its
// first argument.
std::vector<std::string> program_argv(const std::string& path, const std::vector<std::string>& args) {
    std::vector<std::string> argv_s = split_words(TOSKAVEL_EMULATOR);
    argv_s.push_back(path);
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    return argv_s;
}

ToolRun run_program(const std::string& path, const std::vector<std::string>& args, const std::string& stdin_text) {
    return run_argv(program_argv(path, args), stdin_text);
}

// Host programs such as python3 skip the emulator prefix.
ToolRun run_host_program(const std::string& path, const std::vector<std::string>& args, const std::string& stdin_text) {
    std::vector<std::string> argv_s{path};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    return run_argv(std::move(argv_s), stdin_text);
}

ToolRun run_tool_within(const std::string& program, const std::vector<std::string>& args,
                        std::chrono::milliseconds limit) {
    return run_argv(program_argv(tool_path(program), args), "", limit.count());
}

namespace {
// argv points into argv_s, which is why it is taken by value and outlives execv. execv does no
// PATH search, so argv[0] must be a path; when exec fails, the child exits with 127.
ToolRun run_argv(std::vector<std::string> argv_s, const std::string& stdin_text, int64_t limit_ms) {
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);

    int in_p[2], out_p[2], err_p[2];
    if (pipe(in_p) || pipe(out_p) || pipe(err_p)) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in_p[0], 0);
        dup2(out_p[1], 1);
        dup2(err_p[1], 2);
        // The parent must close its own write ends of the output pipes so that reads reach end of
        // file once the child exits.
        for (int fd : {in_p[0], in_p[1], out_p[0], out_p[1], err_p[0], err_p[1]}) close(fd);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in_p[0]);
    close(out_p[1]);
    close(err_p[1]);
    // Feed standard input in one go; tool inputs in tests are small.
    if (!stdin_text.empty()) {
        ssize_t ignored = write(in_p[1], stdin_text.data(), stdin_text.size());
        (void)ignored;
    }
    // Closing the input pipe gives the child end of file on its standard input.
    close(in_p[1]);

    ToolRun r;
    pollfd fds[2] = {{out_p[0], POLLIN, 0}, {err_p[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open_fds = 2;
    char buf[4096];
    // The deadline is only consulted when limit_ms is 0 or more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    bool killed = false;
    while (open_fds > 0) {
        int wait_ms = -1;
        if (limit_ms >= 0 && !killed) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // After the kill, wait_ms stays -1 and polling goes on until both pipes close.
            if (left.count() <= 0) {
                // Past its time: the program is ended, and its pipes close.
                kill(pid, SIGKILL);
                killed = true;
            } else {
                // Each wait is capped at 60000 ms and the remaining time is worked out again on
                // every pass.
                wait_ms = static_cast<int>(std::min<int64_t>(left.count(), 60000));
            }
        }
        // A poll interrupted by a signal is retried; any other poll error stops reading.
        if (poll(fds, 2, wait_ms) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR are included so a closed pipe is read once, returns 0 or less,
            // and is then closed and dropped from the count.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    int st = 0;
    waitpid(pid, &st, 0);
    // A child ended by a signal, including the time-limit SIGKILL, gets status -1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}
}  // namespace

// Root bypasses file permission checks, so permission tests only mean something for other users.
bool permissions_ignored() { return geteuid() == 0; }

// As a non-root user this is a plain run_tool. As root, a forked child drops to user 65534 and
// runs a copy of the tool placed in scratch/.unprivileged. Its output comes back through files in
// that folder and its status through the exit code: 100 means the privilege drop failed, and 101
// stands for a run ended by a signal.
UnprivilegedRun run_tool_unprivileged(const std::string& program, const std::vector<std::string>& args,
                                      const fs::path& scratch) {
    UnprivilegedRun u;
    if (!permissions_ignored()) {
        u.run = run_tool(program, args);
        u.ran = true;
        return u;
    }
    // Every folder above scratch must let the other user through.
    for (fs::path p = fs::absolute(scratch).parent_path(); !p.empty(); p = p.parent_path()) {
        struct stat st;
        if (stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) {
            u.why = "the folder " + p.string() + " cannot be entered by other users";
            return u;
        }
        if (p == p.root_path()) break;
    }
    const fs::path box = scratch / ".unprivileged";
    std::error_code ec;
    fs::create_directories(box, ec);
    // The box is opened to everyone so user 65534 can write out and err into it, and scratch gets
    // the execute bits needed to reach the box.
    fs::permissions(box, fs::perms::all, ec);
    fs::permissions(scratch, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add, ec);
    const fs::path copy = box / program;
    fs::copy_file(tool_path(program), copy, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        u.why = "cannot copy " + program + " into " + box.string() + ": " + ec.message();
        return u;
    }
    fs::permissions(copy,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    ec);
    const pid_t pid = fork();
    if (pid < 0) {
        u.why = "fork failed";
        return u;
    }
    if (pid == 0) {
        // setgroups and setgid must come before setuid, because once the user is 65534 the process
        // can no longer change its groups.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        ToolRun r = run_program(copy.string(), args);
        std::ofstream(box / "out", std::ios::binary) << r.out;
        std::ofstream(box / "err", std::ios::binary) << r.err;
        _exit(r.status < 0 ? 101 : r.status);
    }
    int wst = 0;
    if (waitpid(pid, &wst, 0) != pid || !WIFEXITED(wst)) {
        u.why = "the unprivileged run did not end normally";
        return u;
    }
    if (WEXITSTATUS(wst) == 100) {
        u.why = "cannot drop privileges to user 65534";
        return u;
    }
    u.ran = true;
    u.run.status = WEXITSTATUS(wst) == 101 ? -1 : WEXITSTATUS(wst);
    u.run.out = read_file(box / "out");
    u.run.err = read_file(box / "err");
    return u;
}

// Non-blocking, so opens() returns as soon as no events are left.
OpenWatch::OpenWatch(const fs::path& file) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 || inotify_add_watch(fd_, file.c_str(), IN_OPEN) < 0) {
        why_ = "cannot watch " + file.string() + ": " + std::strerror(errno);
        return;
    }
    // The watch must tell a hold from an open.
    const int held = open(file.c_str(), O_PATH | O_CLOEXEC);
    if (held >= 0) close(held);
    if (opens() != 0) why_ = "this kernel reports a descriptor that only holds a path as an open";
    opens_ = 0;
}

OpenWatch::~OpenWatch() {
    if (fd_ >= 0) close(fd_);
}

// Drains all pending events and returns the running total since construction. Each record is an
// inotify_event header followed by e->len bytes of name.
int OpenWatch::opens() {
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; fd_ >= 0 && (n = read(fd_, buf, sizeof buf)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            if (e->mask & IN_OPEN) ++opens_;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    return opens_;
}

}  // namespace toskavel_test
