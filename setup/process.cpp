#include "setup/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace {

// posix_spawn wants mutable strings; the vector keeps them alive.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
    std::vector<char*> v;
    v.reserve(argv.size() + 1);
    for (const std::string& s : argv) v.push_back(const_cast<char*>(s.c_str()));
    v.push_back(nullptr);
    return v;
}

struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attr{};
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    void stdin_null() { posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0); }
    void fd_to(int from, int to) { posix_spawn_file_actions_adddup2(&actions, from, to); }
    // The window's connection and any other descriptor stay with the wizard.
    void close_rest() { posix_spawn_file_actions_addclosefrom_np(&actions, 3); }
    // Default signal handling, whatever the window library set up for
    // the wizard; with own_group a process group of its own, so that a time
    // limit can end the program together with its children.
    void signals(bool own_group) {
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attr, &all);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (own_group) {
            posix_spawnattr_setpgroup(&attr, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        posix_spawnattr_setflags(&attr, flags);
    }
    bool spawn(const std::vector<std::string>& argv, pid_t& pid) {
        if (argv.empty()) return false;
        std::vector<char*> v = c_argv(argv);
        const bool search = argv[0].find('/') == std::string::npos;
        const int rc = search ? posix_spawnp(&pid, v[0], &actions, &attr, v.data(), environ)
                              : posix_spawn(&pid, v[0], &actions, &attr, v.data(), environ);
        return rc == 0;
    }
};

int wait_for(pid_t pid) {
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    return ws;
}

}  // namespace

bool ProgramEnd::ok() const { return started && !timed_out && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0; }
int ProgramEnd::exit_code() const { return started && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }
int ProgramEnd::signal() const { return started && WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0; }

ProgramEnd run_program(const std::vector<std::string>& argv, int limit_seconds) {
    std::fflush(stdout);
    SpawnSetup s;
    s.stdin_null();
    s.fd_to(1, 2);
    s.close_rest();
    s.signals(limit_seconds > 0);
    ProgramEnd end;
    pid_t pid = -1;
    if (!s.spawn(argv, pid)) return end;
    end.started = true;
    if (limit_seconds <= 0) {
        end.wait_status = wait_for(pid);
        return end;
    }
    // A stalled transfer must not hold the install for ever; a few checks
    // a second cost nothing while the program works.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    for (;;) {
        int ws = 0;
        const pid_t r = waitpid(pid, &ws, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) {
            end.wait_status = ws;
            return end;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            end.wait_status = wait_for(pid);
            end.timed_out = true;
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string capture_output(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "";
    SpawnSetup s;
    s.stdin_null();
    s.fd_to(fds[1], 1);
    s.close_rest();
    s.signals(false);
    pid_t pid = -1;
    const bool started = s.spawn(argv, pid);
    close(fds[1]);
    std::string out;
    if (started) {
        char buf[1024];
        for (;;) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n > 0) {
                out.append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
    }
    close(fds[0]);
    if (started) wait_for(pid);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

bool start_piped(const std::vector<std::string>& argv, PipedProgram& out) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    std::fflush(stdout);
    SpawnSetup s;
    s.stdin_null();
    s.fd_to(fds[1], 1);
    s.fd_to(fds[1], 2);
    s.close_rest();
    s.signals(false);
    pid_t pid = -1;
    const bool started = s.spawn(argv, pid);
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        return false;
    }
    out.pid = pid;
    out.fd = fds[0];
    return true;
}

ProgramEnd finish_piped(PipedProgram& p) {
    ProgramEnd end;
    if (p.fd >= 0) close(p.fd);
    p.fd = -1;
    if (p.pid <= 0) return end;
    end.started = true;
    end.wait_status = wait_for(p.pid);
    p.pid = -1;
    return end;
}

bool start_detached(const std::vector<std::string>& argv) {
    std::fflush(stdout);
    SpawnSetup s;
    s.stdin_null();
    posix_spawn_file_actions_addopen(&s.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&s.actions, 2, "/dev/null", O_WRONLY, 0);
    s.close_rest();
    s.signals(true);
    pid_t pid = -1;
    return s.spawn(argv, pid);
}
