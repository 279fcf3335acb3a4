#include "setup/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNullFd = -2;  // the child's stream goes to /dev/null

// The programs a run waits for, from their fork until they are reaped: the
// reaper of adopted orphans must leave their ends to their runs. The lock is
// held across each fork, so that a program that ends at once is already
// listed when its end is looked at.
constexpr int kMaxWaited = 16;
std::mutex g_children_mutex;
pid_t g_waited[kMaxWaited] = {};

int free_waited_slot() {
    for (int i = 0; i < kMaxWaited; ++i)
        if (g_waited[i] == 0) return i;
    return -1;
}

bool is_waited(pid_t pid) {
    for (pid_t w : g_waited)
        if (w == pid) return true;
    return false;
}

void forget_waited(pid_t pid) {
    std::lock_guard<std::mutex> lock(g_children_mutex);
    for (pid_t& w : g_waited)
        if (w == pid) w = 0;
}

// Where the child's standard output and error go (a descriptor of the
// wizard, or kNullFd), whether it dies with the thread that starts it, and
// whether it is part of the install (carries the install's mark).
struct Streams {
    int out = 1;
    int err = 1;
    bool die_with_parent = true;
    bool install = true;
};

// The install's mark: the last real-time signal ignored. An ignored signal
// stays ignored across fork and exec, so all that an install program starts
// carries it, and /proc shows it also once the process has ended. Nothing
// else tells an orphan of the install that moved into the wizard's own
// process group from a child another part of the wizard started there
// itself: the system keeps no record of a process's first parent. Nothing
// sends this signal to an installer; a program that takes it back (a
// daemon resetting every signal) only loses the reaping of its leftovers.
int install_mark_signal() { return SIGRTMAX; }

std::vector<char*> c_argv(const std::vector<std::string>& argv) {
    std::vector<char*> v;
    v.reserve(argv.size() + 1);
    for (const std::string& s : argv) v.push_back(const_cast<char*>(s.c_str()));
    v.push_back(nullptr);
    return v;
}

// PATH is searched before the fork: between fork and exec a threaded
// program may only make plain system calls.
std::string find_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "/bin:/usr/bin";
    size_t start = 0;
    for (;;) {
        const size_t colon = path.find(':', start);
        const std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) return "";
        start = colon + 1;
    }
}

// A descriptor above the three standard ones, so that placing one stream
// never overwrites the source of another.
int high_fd(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

bool place(int from, int to) { return from == to ? fcntl(to, F_SETFD, 0) == 0 : dup2(from, to) == to; }

// The child between fork and exec: system calls only. Every signal goes
// back to its default, the install's mark aside (none when mark is 0).
[[noreturn]] void become(const char* path, char* const* argv, int in, int out, int err, int report, pid_t parent,
                         bool die_with_parent, int mark, int fd_limit) {
    setpgid(0, 0);
    if (die_with_parent && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)) _exit(127);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    if (mark > 0) {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        sigaction(mark, &ign, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (place(in, 0) && place(out, 1) && place(err, 2)) {
        // The window's connection and any other descriptor stay with the
        // wizard.
#if defined(SYS_close_range) && defined(CLOSE_RANGE_CLOEXEC)
        if (syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
#endif
            for (int fd = 3; fd < fd_limit; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
        execve(path, argv, environ);
    }
    const int e = errno;
    if (write(report, &e, sizeof e) < 0) {}
    _exit(127);
}

struct Spawned {
    pid_t pid = -1;
    int error = 0;
};

Spawned spawn(const std::vector<std::string>& argv, const Streams& streams) {
    Spawned s;
    if (argv.empty()) {
        s.error = EINVAL;
        return s;
    }
    const std::string path = find_program(argv[0]);
    if (path.empty()) {
        s.error = ENOENT;
        return s;
    }
    std::vector<char*> v = c_argv(argv);
    const long open_max = sysconf(_SC_OPEN_MAX);
    const int fd_limit = open_max > 0 && open_max < 65536 ? static_cast<int>(open_max) : 65536;
    const int in = high_fd(open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int null_out = high_fd(open("/dev/null", O_WRONLY | O_CLOEXEC));
    int report[2] = {-1, -1};
    if (in < 0 || null_out < 0 || pipe2(report, O_CLOEXEC) != 0) {
        s.error = errno;
        if (in >= 0) close(in);
        if (null_out >= 0) close(null_out);
        return s;
    }
    // A wizard started with a standard stream closed hands /dev/null on.
    auto usable = [&](int fd) { return fd == kNullFd || fcntl(fd, F_GETFD) < 0 ? null_out : fd; };
    const int out = usable(streams.out);
    const int err = usable(streams.err);
    const pid_t parent = getpid();
    const int mark = streams.install ? install_mark_signal() : 0;
    std::unique_lock<std::mutex> lock(g_children_mutex);
    const int slot = free_waited_slot();
    const pid_t pid = slot < 0 ? -1 : fork();
    if (pid == 0)
        become(path.c_str(), v.data(), in, out, err, report[1], parent, streams.die_with_parent, mark, fd_limit);
    s.error = slot < 0 ? EAGAIN : errno;
    if (pid > 0) g_waited[slot] = pid;
    lock.unlock();
    close(report[1]);
    close(in);
    close(null_out);
    if (pid < 0) {
        close(report[0]);
        return s;
    }
    // Also here: a kill of the group right after this call must reach it.
    setpgid(pid, pid);
    int e = 0;
    ssize_t n;
    while ((n = read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {}
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof e)) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        forget_waited(pid);
        s.error = e;
        return s;
    }
    s.pid = pid;
    s.error = 0;
    return s;
}

// Readable once the process has ended; -1 on kernels without it, where
// waiting falls back to looking ten times a second.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Whether the process has ended, without reaping it.
bool has_ended(pid_t pid) {
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        if (errno != EINTR) return true;  // nothing left to wait for
    return info.si_pid == pid;
}

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > 100000 ? 100000 : static_cast<int>(left);
}

// A started program until it is reaped: its cancel registration and the
// wait for its end.
class Running {
  public:
    Running(pid_t pid, ProgramCancel* cancel) : pid_(pid), pidfd_(open_pidfd(pid)), cancel_(cancel) {
        if (cancel_ && !cancel_->enter(pid_)) kill_group();
    }
    ~Running() {
        if (pidfd_ >= 0) close(pidfd_);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    int pidfd() const { return pidfd_; }
    bool ended() const { return has_ended(pid_); }
    // Only while the program is not yet reaped does its id surely name its
    // own group. What a program that ended by itself left running is its
    // own affair (the install script's background work).
    void kill_group() const { kill(-pid_, SIGKILL); }

    // Waits until the program has ended, at most until the deadline when
    // one is given; true when it has ended.
    bool wait(const Clock::time_point* deadline) const {
        for (;;) {
            if (ended()) return true;
            int timeout = deadline ? remaining_ms(*deadline) : -1;
            if (deadline && timeout == 0) return false;
            if (pidfd_ < 0) timeout = timeout < 0 || timeout > 100 ? 100 : timeout;
            pollfd p{pidfd_, POLLIN, 0};
            poll(&p, pidfd_ >= 0 ? 1 : 0, timeout);
        }
    }

    ProgramEnd reap() {
        ProgramEnd end;
        end.started = true;
        if (cancel_) end.cancelled = cancel_->leave();
        int ws = 0;
        pid_t r;
        while ((r = waitpid(pid_, &ws, 0)) < 0 && errno == EINTR) {}
        forget_waited(pid_);
        // A status that cannot be read is neither an exit nor a signal (the
        // form of a stopped program), never a success.
        end.wait_status = r == pid_ ? ws : 0x7f;
        return end;
    }

  private:
    pid_t pid_;
    int pidfd_;
    ProgramCancel* cancel_;
};

ProgramEnd not_started(int error, ProgramCancel* cancel) {
    ProgramEnd end;
    end.error = error;
    end.cancelled = cancel && cancel->requested();
    return end;
}

// Reads the pipe into sink until the program has ended and the pipe is
// drained, or kDrainMilliseconds after its end, whichever comes first: a
// child it left running in the background may hold the pipe for ever.
void read_until_end(const Running& running, int fd, const std::function<void(const char*, size_t)>& sink) {
    bool leader_ended = false;
    Clock::time_point drain_end{};
    char buf[512];
    for (;;) {
        if (!leader_ended && running.ended()) {
            leader_ended = true;
            drain_end = Clock::now() + std::chrono::milliseconds(kDrainMilliseconds);
        }
        int timeout = -1;
        if (leader_ended) {
            timeout = remaining_ms(drain_end);
            if (timeout == 0) return;
        } else if (running.pidfd() < 0) {
            timeout = 100;
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {running.pidfd(), POLLIN, 0}};
        const nfds_t count = !leader_ended && running.pidfd() >= 0 ? 2 : 1;
        if (poll(p, count, timeout) <= 0 || !(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = read(fd, buf, sizeof buf - 1);
        if (n > 0) {
            sink(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return;  // every writer has closed it
        }
    }
}

ProgramEnd run_with_pipe(const std::vector<std::string>& argv, ProgramCancel* cancel, bool with_errors,
                         const std::function<void(const char*, size_t)>& sink) {
    if (cancel && cancel->requested()) return not_started(ECANCELED, cancel);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return not_started(errno, cancel);
    const int read_end = fds[0];
    const int write_end = high_fd(fds[1]);
    Streams streams;
    streams.out = write_end;
    streams.err = with_errors ? write_end : 2;
    const Spawned s = write_end < 0 ? Spawned{-1, errno} : spawn(argv, streams);
    if (write_end >= 0) close(write_end);
    if (s.pid < 0) {
        close(read_end);
        return not_started(s.error, cancel);
    }
    Running running(s.pid, cancel);
    read_until_end(running, read_end, sink);
    close(read_end);
    running.wait(nullptr);
    return running.reap();
}

// One process as /proc shows it: its parent and process group, and whether
// it has ended but is not yet reaped.
struct ProcessLink {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    bool zombie = false;
};

// Reads "/proc/PID/stat": the state, the parent and the group follow the
// name, which is in parentheses and may hold any byte, ')' included.
bool read_link(pid_t pid, ProcessLink* link) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[1024];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf - 1)) < 0 && errno == EINTR) {}
    close(fd);
    if (n <= 0) return false;
    buf[n] = '\0';
    const char* paren = std::strrchr(buf, ')');
    if (!paren || paren[1] != ' ' || paren[2] == '\0') return false;
    char* end = nullptr;
    const long parent = std::strtol(paren + 3, &end, 10);
    if (end == paren + 3 || *end != ' ') return false;
    char* group_end = nullptr;
    const long group = std::strtol(end + 1, &group_end, 10);
    if (group_end == end + 1) return false;
    link->pid = pid;
    link->parent = static_cast<pid_t>(parent);
    link->group = static_cast<pid_t>(group);
    link->zombie = paren[2] == 'Z' || paren[2] == 'X';
    return true;
}

// Every process /proc lists.
std::vector<ProcessLink> all_processes() {
    std::vector<ProcessLink> all;
    if (DIR* dir = opendir("/proc")) {
        while (const dirent* e = readdir(dir)) {
            char* end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            ProcessLink link;
            if (pid > 0 && *end == '\0' && read_link(static_cast<pid_t>(pid), &link)) all.push_back(link);
        }
        closedir(dir);
    }
    return all;
}

// The processes that descend from the wizard, nearest first.
std::vector<ProcessLink> descendants() {
    const std::vector<ProcessLink> all = all_processes();
    std::vector<ProcessLink> tree;
    std::vector<pid_t> parents = {getpid()};
    // The files are not read at one instant: an id taken over in between
    // must not make a loop.
    auto listed = [&](pid_t pid) { return std::find(parents.begin(), parents.end(), pid) != parents.end(); };
    for (size_t next = 0; next < parents.size(); ++next)
        for (const ProcessLink& link : all)
            if (link.parent == parents[next] && !listed(link.pid)) {
                tree.push_back(link);
                parents.push_back(link.pid);
            }
    return tree;
}

bool in_tree(pid_t pid, const std::vector<ProcessLink>& tree) {
    for (const ProcessLink& link : tree)
        if (link.pid == pid) return true;
    return false;
}

// SIGKILL to a process found in the tree. Through a pidfd where the kernel
// has them, after looking once more that the id still names a process of
// the tree: one that ended and was reaped in between may have handed its id
// to a stranger.
void kill_descendant(const ProcessLink& link, const std::vector<ProcessLink>& tree) {
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, link.pid, 0));
    if (fd >= 0) {
        ProcessLink now;
        if (read_link(link.pid, &now) && !now.zombie && (now.parent == getpid() || in_tree(now.parent, tree)))
            syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
        close(fd);
        return;
    }
    if (errno == ESRCH) return;
#else
    (void)tree;
#endif
    kill(link.pid, SIGKILL);
}

}  // namespace

void ProgramCancel::request() {
    std::lock_guard<std::mutex> lock(mutex_);
    requested_ = true;
    // The program is not reaped while it is entered, so its id still names
    // it and its group.
    if (group_ > 0 && !stopped_ && !has_ended(group_)) {
        kill(-group_, SIGKILL);
        stopped_ = true;
    }
}

bool ProgramCancel::requested() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requested_;
}

bool ProgramCancel::enter(pid_t group) {
    std::lock_guard<std::mutex> lock(mutex_);
    group_ = group;
    // A program runs from its fork on, and on a busy machine it may end by
    // itself before it is entered here: a stop asked for meanwhile never
    // reached it, and its own result stands, as in request().
    stopped_ = requested_ && !has_ended(group);
    return !stopped_;
}

bool ProgramCancel::leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool stopped = stopped_;
    group_ = 0;
    stopped_ = false;
    return stopped;
}

bool ProgramEnd::ok() const {
    return started && !timed_out && !cancelled && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}
int ProgramEnd::exit_code() const { return started && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }
int ProgramEnd::signal() const { return started && WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0; }

ProgramEnd run_program(const std::vector<std::string>& argv, ProgramCancel* cancel, int limit_seconds) {
    if (cancel && cancel->requested()) return not_started(ECANCELED, cancel);
    const Spawned s = spawn(argv, Streams{});
    if (s.pid < 0) return not_started(s.error, cancel);
    Running running(s.pid, cancel);
    bool timed_out = false;
    if (limit_seconds > 0) {
        // A stalled transfer must not hold the install for ever.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(limit_seconds);
        if (!running.wait(&deadline)) {
            running.kill_group();
            timed_out = true;
        }
    }
    running.wait(nullptr);
    ProgramEnd end = running.reap();
    end.timed_out = timed_out;
    return end;
}

std::string capture_output(const std::vector<std::string>& argv, ProgramCancel* cancel) {
    std::string out;
    run_with_pipe(argv, cancel, false, [&](const char* data, size_t size) { out.append(data, size); });
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

ProgramEnd run_piped(const std::vector<std::string>& argv, ProgramCancel* cancel,
                     const std::function<void(const char*, size_t)>& sink) {
    return run_with_pipe(argv, cancel, true, sink);
}

bool start_detached(const std::vector<std::string>& argv, int* error) {
    Streams streams;
    streams.out = kNullFd;
    streams.err = kNullFd;
    streams.die_with_parent = false;
    // The game started at Finish outlives the wizard and is no part of the
    // install: it goes unmarked.
    streams.install = false;
    const Spawned s = spawn(argv, streams);
    // Not waited for: its end is the reaper's.
    if (s.pid > 0) forget_waited(s.pid);
    if (error) *error = s.error;
    return s.pid > 0;
}

bool adopt_orphans() { return prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

namespace {

// Whether the process carries the install's mark: the "SigIgn" line of
// "/proc/PID/status", a mask in hexadecimal with signal n at bit n - 1,
// holds it. The line comes after the supplementary groups, which have no
// bound: the file is read to its end.
bool carries_install_mark(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    static constexpr char kKey[] = "\nSigIgn:";
    const size_t at = text.find(kKey);
    if (at == std::string::npos) return false;
    const char* mask = text.c_str() + at + sizeof kKey - 1;
    char* end = nullptr;
    const unsigned long long ignored = std::strtoull(mask, &end, 16);
    if (end == mask) return false;
    const int bit = install_mark_signal() - 1;
    return bit >= 0 && bit < 64 && ((ignored >> bit) & 1) != 0;
}

// A wizard that ignores the mark's signal itself (inherited so) hands that
// on to every child another part of it starts: then the mark tells nothing.
bool mark_tells() {
    struct sigaction now {};
    return sigaction(install_mark_signal(), nullptr, &now) == 0 &&
           ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_IGN);
}

}  // namespace

// Every program the wizard starts leads a process group of its own; what it
// starts may move anywhere, into the wizard's own group too, and comes to
// the wizard when its parent ends. Another part of the wizard (a library's
// helper) starts its children in the wizard's group, at any time, and their
// ends are that part's to collect: in that group only what carries the
// install's mark is the wizard's.
void reap_orphans() {
    const pid_t self = getpid();
    const pid_t own_group = getpgrp();
    const bool by_mark = mark_tells();
    auto install_ended = [&](const ProcessLink& link) {
        return link.parent == self && link.zombie &&
               (link.group != own_group || (by_mark && carries_install_mark(link.pid)));
    };
    // The look through /proc goes without the lock that starts hold across
    // fork; each find is looked at once more under it, so that no run's
    // program is reaped from under its wait and no id taken over since is
    // mistaken for the find.
    for (const ProcessLink& link : all_processes()) {
        if (!install_ended(link)) continue;
        std::lock_guard<std::mutex> lock(g_children_mutex);
        ProcessLink now;
        if (!is_waited(link.pid) && read_link(link.pid, &now) && install_ended(now))
            waitpid(link.pid, nullptr, WNOHANG);
    }
}

void end_descendants() {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kEndDescendantsSeconds);
    for (;;) {
        const std::vector<ProcessLink> tree = descendants();
        bool alive = false;
        for (const ProcessLink& link : tree) {
            if (link.zombie) continue;
            alive = true;
            kill_descendant(link, tree);
        }
        // A killed process's children come to the wizard and are found in
        // the next round.
        reap_orphans();
        if (!alive || Clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
