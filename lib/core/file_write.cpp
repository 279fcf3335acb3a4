#include "lib/core/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "lib/core/file_read.h"

namespace {

// Closes a descriptor and removes the temporary it belongs to unless the
// write went through.
struct TempFile {
    int fd = -1;
    std::string path;
    bool keep = false;
    ~TempFile() {
        if (fd >= 0) close(fd);
        if (!keep && !path.empty()) unlink(path.c_str());
    }
};

// Waits until a descriptor that another program left non-blocking (a pipe
// from an event loop) can take more; false with errno set when it cannot.
bool wait_writable(int fd) {
    pollfd p{fd, POLLOUT, 0};
    for (;;) {
        if (poll(&p, 1, -1) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

// False with errno set when a write fails. A full non-blocking descriptor
// is waited for, not taken for a failure: its reader is slow, not gone.
bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_writable(fd)) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Building a write's paths may run out of memory; callers of the file writer
// handle statuses, not exceptions, so that comes back as a status too.
template <class Write>
toskavel_status reported_write(const Write& write, int* error_out) {
    int e = 0;
    try {
        e = write();
    } catch (const std::bad_alloc&) {
        e = ENOMEM;
    }
    if (error_out) *error_out = e;
    if (e == 0) return TOSKAVEL_OK;
    if (e == ENOMEM) return TOSKAVEL_NO_MEMORY;
    return e == EINVAL ? TOSKAVEL_INVALID : TOSKAVEL_IO;
}

}  // namespace

namespace {

// Sets a signal's action to ignore while it lives: a file-size limit
// (SIGXFSZ) makes write() fail with EFBIG (reported, temporary removed), a
// reader that has gone (SIGPIPE) with EPIPE, instead of killing the program
// with its temporary left behind.
struct IgnoredSignal {
    int sig;
    struct sigaction old {};
    bool saved = false;
    explicit IgnoredSignal(int s) : sig(s) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        saved = sigaction(sig, &ignore, &old) == 0;
    }
    ~IgnoredSignal() {
        if (saved) sigaction(sig, &old, nullptr);
    }
    IgnoredSignal(const IgnoredSignal&) = delete;
    IgnoredSignal& operator=(const IgnoredSignal&) = delete;
};

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A symbolic link in /proc (a descriptor's, the program's own file) leads
// the system to the open file itself; the name readlink shows for it may be
// another file or none ("log (deleted)", "pipe:[7]"), so it is never
// followed by name.
bool in_proc(const std::string& path) {
    struct statfs fs {};
    return statfs(folder_of(path).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Where following a path's symbolic links by name ends: at a name of one
// of the process's descriptors (fd), at a link in /proc (in_proc, and
// other_process when it is a descriptor of another process), or at the
// file that is replaced (target).
struct Walk {
    int error = 0;
    int fd = -1;
    bool in_proc = false;
    bool other_process = false;
    std::string target;
};

int named_descriptor(std::string_view p);
Walk proc_link(const std::string& link);

// Symbolic links are followed (up to the system's own depth) so that a
// link stays and the file it names is replaced; with `descriptors`, a name
// of one of the process's descriptors ends the walk. ELOOP when the chain
// does not end.
Walk walk_links(const std::string& path, bool descriptors) {
    Walk w;
    w.target = path;
    for (int depth = 0; depth < 40; ++depth) {
        if (descriptors && (w.fd = named_descriptor(w.target)) >= 0) return w;
        struct stat st;
        if (lstat(w.target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return w;
        if (in_proc(w.target)) {
            const Walk p = proc_link(w.target);
            if (p.error != 0 || descriptors) return p;
            // The atomic writer never writes into a descriptor.
            w.in_proc = true;
            w.other_process = p.other_process;
            return w;
        }
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(w.target.c_str(), link.data(), link.size());
        if (n < 0) {
            w.error = errno;
            return w;
        }
        if (static_cast<size_t>(n) >= link.size()) {
            w.error = ENAMETOOLONG;
            return w;
        }
        link.resize(static_cast<size_t>(n));
        w.target = (!link.empty() && link[0] == '/') ? link : folder_of(w.target) + "/" + link;
    }
    w.error = ELOOP;
    return w;
}

// The path of the writer's temporary in `folder`, before mkstemp fills in
// its last six characters.
std::string temp_template(const std::string& folder) {
    return folder + "/" + TOSKAVEL_FILE_WRITE_TEMP_PREFIX + "XXXXXX";
}

// Why a path that ends at a link in /proc is not replaced.
int proc_refusal(const Walk& w) { return w.other_process ? TOSKAVEL_FILE_WRITE_OTHER_PROCESS : EINVAL; }

int write_atomic(const char* path, const uint8_t* data, size_t size, uint32_t new_file_mode) {
    if (!path || path[0] == '\0' || (!data && size > 0)) return EINVAL;
    const Walk w = walk_links(path, false);
    if (w.error != 0) return w.error;
    if (w.in_proc) return proc_refusal(w);
    const std::string& target = w.target;
    const std::string folder = folder_of(target);

    mode_t mode = 0;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;  // never replace a device or pipe
        mode = st.st_mode & 07777;
    } else if (new_file_mode != 0) {
        mode = static_cast<mode_t>(new_file_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    const IgnoredSignal no_kill(SIGXFSZ);
    TempFile tmp;
    std::string templ = temp_template(folder);
    tmp.fd = mkstemp(templ.data());
    if (tmp.fd < 0) return errno;
    tmp.path = templ;
    if (fchmod(tmp.fd, mode) != 0) return errno;
    if (!write_all(tmp.fd, data, size) || fsync(tmp.fd) != 0) return errno;
    const int fd = tmp.fd;
    tmp.fd = -1;
    if (close(fd) != 0) return errno;
    if (rename(tmp.path.c_str(), target.c_str()) != 0) return errno;
    tmp.keep = true;
    // Make the rename itself durable; a folder that cannot be synced does
    // not undo a complete write.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return 0;
}

}  // namespace

toskavel_status toskavel_file_write_atomic(const char* path, const uint8_t* data, size_t size, int* error_out,
                                           uint32_t new_file_mode) {
    return reported_write([&] { return write_atomic(path, data, size, new_file_mode); }, error_out);
}

int32_t toskavel_file_write_sweep(const char* folder, int64_t now, int64_t min_age) {
    if (!folder || !folder[0]) return 0;
    DIR* d = opendir(folder);
    if (!d) return 0;
    const size_t prefix = sizeof TOSKAVEL_FILE_WRITE_TEMP_PREFIX - 1;
    int32_t removed = 0;
    while (const dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, TOSKAVEL_FILE_WRITE_TEMP_PREFIX, prefix) != 0 ||
            std::strlen(e->d_name) != prefix + 6)
            continue;
        struct stat st {};
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid() || static_cast<int64_t>(st.st_mtime) > now - min_age)
            continue;
        if (unlinkat(dirfd(d), e->d_name, 0) == 0) ++removed;
    }
    closedir(d);
    return removed;
}

namespace {

// What write_stream gives when the path, opened, turned out to name a
// regular file: the caller replaces it whole or refuses it.
constexpr int kOpenedARegularFile = -100;

// Opens the path for an output that must not wait for a pipe's reader: a
// pipe, or anything else but a device, is refused before it is opened for
// writing (a pipe opened without waiting would fail for want of a reader,
// and a look at the path after that may find another file there). The
// descriptor, else -1 and the reason in *e (kOpenedARegularFile for a
// regular file).
int open_no_fifo(const char* path, int* e) {
    // O_NONBLOCK as well: a system that ignored O_PATH would otherwise
    // open a named pipe for reading here and wait for a writer.
    const int held = open(path, O_PATH | O_CLOEXEC | O_NONBLOCK);
    if (held < 0) {
        *e = errno;
        return -1;
    }
    struct stat st {};
    if (fstat(held, &st) != 0)
        *e = errno;
    else if (S_ISREG(st.st_mode))
        *e = kOpenedARegularFile;
    else
        *e = S_ISCHR(st.st_mode) ? 0 : EINVAL;
    // A device that waits for a line to come up is not waited for either.
    const int fd = *e == 0 ? toskavel_file_open_held(held, path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK) : -1;
    if (*e == 0 && fd < 0) *e = errno;
    close(held);
    return fd;
}

// Opens the path and acts on what was opened, not on what a look at the
// path before said it was: the name may have been changed in between. A
// regular file is never written into in place. Under
// TOSKAVEL_FILE_WRITE_NO_FIFO a pipe is refused before it is opened for
// writing, so nothing waits for its reader.
int write_stream(const char* path, const uint8_t* data, size_t size, uint32_t options) {
    if (!path || path[0] == '\0' || (!data && size > 0)) return EINVAL;
    const IgnoredSignal no_size_kill(SIGXFSZ);
    const IgnoredSignal no_pipe_kill(SIGPIPE);
    const bool no_fifo = (options & TOSKAVEL_FILE_WRITE_NO_FIFO) != 0;
    if (toskavel_file_write_between_look_and_open) toskavel_file_write_between_look_and_open(path);
    int e = 0;
    const int fd = no_fifo ? open_no_fifo(path, &e) : open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return no_fifo ? e : errno;
    struct stat st {};
    if (fstat(fd, &st) != 0)
        e = errno;
    else if (S_ISREG(st.st_mode))
        e = kOpenedARegularFile;
    else if (!S_ISCHR(st.st_mode) && !(S_ISFIFO(st.st_mode) && !no_fifo))
        e = EINVAL;
    else if (no_fifo && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        e = errno;
    if (e == 0 && !write_all(fd, data, size)) e = errno;
    if (close(fd) != 0 && e == 0 && errno != EINTR) e = errno;
    return e;
}

}  // namespace

toskavel_status toskavel_file_write_stream(const char* path, const uint8_t* data, size_t size, int* error_out) {
    int e = write_stream(path, data, size, 0);
    if (e == kOpenedARegularFile) e = EINVAL;
    if (error_out) *error_out = e;
    return e == 0 ? TOSKAVEL_OK : e == EINVAL ? TOSKAVEL_INVALID : TOSKAVEL_IO;
}

namespace {

// What a descriptor is: open, how, and the file behind it.
struct DescriptorState {
    bool open = false;
    int flags = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

DescriptorState descriptor_now(int fd) {
    DescriptorState d;
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return d;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return d;
    d.open = true;
    d.flags = flags;
    d.device = st.st_dev;
    d.inode = st.st_ino;
    return d;
}

// The descriptors below this number are noted at the start. The system
// hands out the lowest free number, so a file the program opens gets a
// number at or above it only with that many descriptors open at once: above
// it the descriptor as it is now is taken for the one the user named.
constexpr int kNotedDescriptors = 256;

struct NotedDescriptors {
    bool taken = false;
    bool open[kNotedDescriptors] = {};
};

NotedDescriptors& noted() {
    static NotedDescriptors n;
    return n;
}

// A standard stream the program was started without (`2>&-`) is given
// /dev/null, so that what is printed for it is dropped: left closed, its
// number went to the first file or connection the program opened (SDL's to
// the X server), and the program's lines went into that. It comes after the
// note, which still holds the stream closed for an output that names it;
// without O_CLOEXEC, so that what the program starts inherits it too.
void open_closed_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened < 0 || opened == fd) continue;
        dup2(opened, fd);
        close(opened);
    }
}

// Before any other constructor of the program, so that none opens a file
// on a standard stream's number first.
__attribute__((constructor(101))) void note_descriptors_at_start() {
    toskavel_file_write_note_descriptors();
    open_closed_standard_streams();
}

// The descriptor as it is now, if it was open at the start: one the
// program moved elsewhere since (dup2) is where its output now goes, while
// one that was closed stays closed whatever file got its number since.
DescriptorState descriptor_from_start(int fd) {
    const NotedDescriptors& n = noted();
    if (fd >= 0 && fd < kNotedDescriptors && n.taken && !n.open[fd]) return DescriptorState{};
    return descriptor_now(fd);
}

// A descriptor number as the system writes it in /proc: decimal digits, no
// leading zero; -1 for anything else.
int descriptor_number(std::string_view digits) {
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return -1;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The number after a /proc folder of a process: "<pid>/fd/N" or
// "<pid>/task/<tid>/fd/N"; pid_out gets the process, -1 for anything else.
int proc_descriptor(std::string_view p, int* pid_out) {
    *pid_out = -1;
    if (!p.starts_with("/proc/")) return -1;
    p.remove_prefix(6);
    const size_t slash = p.find('/');
    if (slash == std::string_view::npos) return -1;
    const int pid = descriptor_number(p.substr(0, slash));
    p.remove_prefix(slash + 1);
    if (p.starts_with("task/")) {
        p.remove_prefix(5);
        const size_t end = p.find('/');
        if (end == std::string_view::npos || descriptor_number(p.substr(0, end)) < 0) return -1;
        p.remove_prefix(end + 1);
    }
    if (pid < 0 || !p.starts_with("fd/")) return -1;
    *pid_out = pid;
    return descriptor_number(p.substr(3));
}

int named_descriptor(std::string_view p) {
    if (p == "/dev/stdin") return STDIN_FILENO;
    if (p == "/dev/stdout") return STDOUT_FILENO;
    if (p == "/dev/stderr") return STDERR_FILENO;
    for (const std::string_view folder :
         {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"), std::string_view("/proc/thread-self/fd/")})
        if (p.starts_with(folder)) return descriptor_number(p.substr(folder.size()));
    int pid = -1;
    const int fd = proc_descriptor(p, &pid);
    return pid == getpid() ? fd : -1;
}

// A link in /proc by the name of its folder without links ("/proc/self/fd"
// is "/proc/<pid>/fd", "/proc/thread-self" a task of it): one of the
// process's descriptors, another process's, or neither.
Walk proc_link(const std::string& link) {
    Walk w;
    w.in_proc = true;
    w.target = link;
    char folder[PATH_MAX];
    if (!realpath(folder_of(link).c_str(), folder)) {
        w.error = errno;
        return w;
    }
    const size_t slash = link.rfind('/');
    const std::string name = std::string(folder) + "/" + link.substr(slash == std::string::npos ? 0 : slash + 1);
    int pid = -1;
    const int fd = proc_descriptor(name, &pid);
    if (fd >= 0 && pid == getpid())
        w.fd = fd;
    else
        w.other_process = fd >= 0;
    return w;
}

// The descriptors the program wrote into with
// TOSKAVEL_FILE_WRITE_REPLACE_PREVIOUS, and where in the file the first of
// those writes began.
struct Replaced {
    bool used = false;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    off_t start = 0;
};
constexpr int kReplaced = 8;
Replaced replaced[kReplaced];

// Where the next write into fd lands in its regular file: the end for a
// descriptor opened to append, else its offset; -1 with errno set.
off_t write_place(int fd, int flags, const struct stat& st) {
    return (flags & O_APPEND) ? st.st_size : lseek(fd, 0, SEEK_CUR);
}

Replaced* replaced_entry(int fd, const struct stat& st) {
    for (Replaced& r : replaced)
        if (r.used && r.fd == fd && r.device == st.st_dev && r.inode == st.st_ino) return &r;
    return nullptr;
}

void note_replaced(int fd, const struct stat& st, off_t start) {
    for (Replaced& r : replaced)
        if (!r.used) {
            r = Replaced{true, fd, st.st_dev, st.st_ino, start};
            return;
        }
}

// Ends the file where the write just made ends: bytes of a longer file
// that were there before (an older save under "1<> F") would follow it.
int cut_behind_write(int fd) {
    const off_t end = lseek(fd, 0, SEEK_CUR);
    struct stat st {};
    if (end < 0 || fstat(fd, &st) != 0) return errno;
    if (st.st_size > end && ftruncate(fd, end) != 0) return errno;
    return 0;
}

// Ends a regular file behind a write just made into fd; a pipe, a socket or
// a device has no end to cut.
int end_regular_file(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return errno;
    return S_ISREG(st.st_mode) ? cut_behind_write(fd) : 0;
}

// A write into fd that replaces what the program's earlier writes with the
// option put there: a regular file is cut back to where the first began
// and written from there (the bytes before it stay), and ends where the
// write ends (in append mode it ends there already: what follows was
// appended since by another program, and stays); a pipe or a socket,
// which cannot take bytes back, takes the first only. A file's start is
// noted before its first write, so that a write that failed halfway is
// taken back by the next; a pipe has had its one only once all of it went
// in.
int write_replacing(int fd, int flags, const uint8_t* data, size_t size) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return errno;
    const bool regular = S_ISREG(st.st_mode);
    if (!regular && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) return write_all(fd, data, size) ? 0 : errno;
    const Replaced* r = replaced_entry(fd, st);
    if (!regular) {
        if (r) return TOSKAVEL_FILE_WRITE_TAKEN;
        if (!write_all(fd, data, size)) return errno;
        note_replaced(fd, st, 0);
        return 0;
    }
    if (r) {
        if (ftruncate(fd, r->start) != 0) return errno;
        if (!(flags & O_APPEND) && lseek(fd, r->start, SEEK_SET) < 0) return errno;
    } else {
        const off_t start = write_place(fd, flags, st);
        if (start < 0) return errno;
        note_replaced(fd, st, start);
    }
    if (!write_all(fd, data, size)) return errno;
    return (flags & O_APPEND) ? 0 : cut_behind_write(fd);
}

// Why fd cannot take a write: closed when the program started, or open
// only for reading (or as a path); 0 when it can.
int descriptor_refusal(const DescriptorState& d) {
    if (!d.open) return EBADF;
    const int mode = d.flags & O_ACCMODE;
    return (d.flags & O_PATH) || (mode != O_WRONLY && mode != O_RDWR) ? TOSKAVEL_FILE_WRITE_NOT_WRITABLE : 0;
}

int write_descriptor(int fd, const uint8_t* data, size_t size, uint32_t options = 0) {
    if (!data && size > 0) return EINVAL;
    const DescriptorState d = descriptor_from_start(fd);
    if (const int refused = descriptor_refusal(d)) return refused;
    // What the program printed there before comes first.
    if (fd == STDOUT_FILENO && std::fflush(stdout) != 0) return errno ? errno : EIO;
    if (fd == STDERR_FILENO) std::fflush(stderr);
    const IgnoredSignal no_pipe_kill(SIGPIPE);
    const IgnoredSignal no_size_kill(SIGXFSZ);
    if (options & TOSKAVEL_FILE_WRITE_REPLACE_PREVIOUS) return write_replacing(fd, d.flags, data, size);
    if (!write_all(fd, data, size)) return errno;
    // A write in append mode lands at the file's end, so no old byte lies
    // behind it: whatever does was appended since by another program.
    const bool cut = (options & TOSKAVEL_FILE_WRITE_ENDS_FILE) && !(d.flags & O_APPEND);
    return cut ? end_regular_file(fd) : 0;
}

}  // namespace

void toskavel_file_write_note_descriptors() {
    NotedDescriptors& n = noted();
    for (int fd = 0; fd < kNotedDescriptors; ++fd) n.open[fd] = fcntl(fd, F_GETFD) >= 0;
    n.taken = true;
    // Descriptors noted anew are a new start: a write before into one of the
    // same number and file (a test's closed descriptor whose number and
    // inode came back) is no earlier write of this run.
    for (Replaced& r : replaced) r = Replaced{};
}

bool toskavel_file_write_open_at_start(int fd) { return descriptor_from_start(fd).open; }

namespace {

// The file standard output goes to, by any name: standard output.
bool is_stdout_file(const char* path) {
    const DescriptorState out = descriptor_from_start(STDOUT_FILENO);
    struct stat st {};
    return out.open && stat(path, &st) == 0 && st.st_dev == out.device && st.st_ino == out.inode;
}

}  // namespace

int toskavel_file_write_descriptor_of(const char* path) {
    if (!path || !*path) return -1;
    try {
        const Walk w = walk_links(path, true);
        if (w.fd >= 0) return w.fd;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return is_stdout_file(path) ? STDOUT_FILENO : -1;
}

int64_t toskavel_file_write_descriptor_place(const char* path) {
    const int fd = toskavel_file_write_descriptor_of(path);
    const DescriptorState d = descriptor_from_start(fd);
    struct stat st {};
    if (!d.open || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(write_place(fd, d.flags, st));
}

namespace {

// Whether the output path goes into the file or pipe of the standard
// descriptor `standard`: a name of it, or of another descriptor on the same.
bool reaches_standard(const char* path, int standard) {
    const int fd = toskavel_file_write_descriptor_of(path);
    if (fd == standard) return true;
    const DescriptorState named = descriptor_from_start(fd);
    const DescriptorState target = descriptor_from_start(standard);
    return named.open && target.open && named.device == target.device && named.inode == target.inode;
}

// Whether the path is, by its name, the regular file standard error is
// open on (`--save F 2>> F`): a message there lands in F whenever F is not
// replaced, as on a run refused before it writes.
bool is_stderr_file(const char* path) {
    const DescriptorState err = descriptor_from_start(STDERR_FILENO);
    struct stat st {};
    return err.open && stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == err.device && st.st_ino == err.inode;
}

}  // namespace

bool toskavel_file_write_reaches_stdout(const char* path) { return reaches_standard(path, STDOUT_FILENO); }

bool toskavel_file_write_reaches_stderr(const char* path) { return reaches_standard(path, STDERR_FILENO); }

namespace {

ssize_t discard(void*, const char*, size_t size) { return static_cast<ssize_t>(size); }

// A stream that takes every line and keeps none, for lines with no place
// to go but the output.
FILE* nowhere() {
    static FILE* const stream = [] {
        cookie_io_functions_t io{};
        io.write = discard;
        return fopencookie(nullptr, "w", io);
    }();
    return stream;
}

}  // namespace

void toskavel_file_write_keep_outputs_whole(const char* const* paths, size_t count) {
    bool on_stdout = false, on_stderr = false;
    for (size_t i = 0; i < count; ++i) {
        const char* const path = paths[i];
        if (!path || !*path) continue;
        on_stdout = on_stdout || toskavel_file_write_reaches_stdout(path);
        on_stderr = on_stderr || toskavel_file_write_reaches_stderr(path) || is_stderr_file(path);
    }
    if (!on_stdout && !on_stderr) return;
    FILE* const silent = nowhere();
    if (!silent) return;
    std::fflush(stdout);
    std::fflush(stderr);
    FILE* const reports = stdout;
    FILE* const messages = stderr;
    if (on_stdout) stdout = on_stderr ? silent : messages;
    if (on_stderr) stderr = on_stdout || !descriptor_from_start(STDOUT_FILENO).open ? silent : reports;
}

toskavel_status toskavel_file_write_descriptor(int fd, const uint8_t* data, size_t size, int* error_out) {
    const int e = write_descriptor(fd, data, size);
    if (error_out) *error_out = e;
    return e == 0 ? TOSKAVEL_OK : TOSKAVEL_IO;
}

namespace {

int write_output(const char* path, const uint8_t* data, size_t size, uint32_t options) {
    if (!path || path[0] == '\0') return EINVAL;
    const Walk w = walk_links(path, true);
    if (w.fd >= 0) return write_descriptor(w.fd, data, size, options);
    if (is_stdout_file(path)) return write_descriptor(STDOUT_FILENO, data, size, options);
    if (w.error != 0) return w.error;
    struct stat st {};
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        // Replacing a device or a pipe with a regular file would take it
        // away from its reader (and, as root, from everybody).
        const bool stream = S_ISCHR(st.st_mode) || (S_ISFIFO(st.st_mode) && !(options & TOSKAVEL_FILE_WRITE_NO_FIFO));
        if (!stream) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        const int e = write_stream(path, data, size, options);
        if (e != kOpenedARegularFile) return e;
    }
    if (w.in_proc) return proc_refusal(w);
    int e = 0;
    toskavel_file_write_atomic(path, data, size, &e);
    return e;
}

}  // namespace

toskavel_status toskavel_file_write_output(const char* path, const uint8_t* data, size_t size, int* error_out,
                                           uint32_t options) {
    return reported_write([&] { return write_output(path, data, size, options); }, error_out);
}

const char* toskavel_file_write_error_text(int error_number) {
    if (error_number == EINVAL) return "not a regular file";
    if (error_number == TOSKAVEL_FILE_WRITE_NOT_WRITABLE) return "not open for writing";
    if (error_number == TOSKAVEL_FILE_WRITE_OTHER_PROCESS) return "a descriptor of another process";
    if (error_number == TOSKAVEL_FILE_WRITE_TAKEN) return "a pipe takes one save only, and it had one";
    return std::strerror(error_number);
}

namespace {

// The attributes the file system says a file or folder has (chattr's
// immutable and append-only among them), as far as it can say: 0 where it
// cannot (no statx, or no such attributes there).
uint64_t attributes_of(const std::string& path) {
    struct statx sx {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE, &sx) != 0) return 0;
    return sx.stx_attributes & sx.stx_attributes_mask;
}

// Why the temporary cannot be made in `folder` and renamed there, as the
// atomic writer would be told; 0 when nothing says so. An answer of the
// access check counts only where it speaks of the folder: a system call
// filter that does not know the call answers EPERM or ENOSYS of its own,
// and the write, which never asks, may go through.
int folder_refusal(const std::string& folder, struct stat* st) {
    if (temp_template(folder).size() >= PATH_MAX) return ENAMETOOLONG;
    if (stat(folder.c_str(), st) != 0) return errno;
    if (!S_ISDIR(st->st_mode)) return ENOTDIR;
    const uint64_t attributes = attributes_of(folder);
    // Nothing is made in an immutable folder, not even by root.
    if (attributes & STATX_ATTR_IMMUTABLE) return EPERM;
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS))
        return errno;
    // In an append-only one the temporary is made but never renamed.
    return (attributes & STATX_ATTR_APPEND) ? EPERM : 0;
}

// Whether the process may take the name of another user's file in a sticky
// folder it does not own: with CAP_FOWNER, as the kernel asks. Where the
// capabilities cannot be read, nothing is known and it may.
bool overrides_sticky_folders() {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &head, data) != 0) return true;
    return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// Why the temporary can never be renamed over the file `target` that is
// there (EPERM, as the rename says): it is immutable or append-only, or
// another user's in a sticky folder (mode 1777) that is not the process's
// either; 0 when nothing says so.
int replace_refusal(const std::string& target, const struct stat& file, const struct stat& folder) {
    if (attributes_of(target) & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) return EPERM;
    if (!(folder.st_mode & S_ISVTX)) return 0;
    const uid_t me = geteuid();
    return file.st_uid == me || folder.st_uid == me || overrides_sticky_folders() ? 0 : EPERM;
}

// What write_output would find of the path before it writes a byte, taken
// the same way: the named descriptor, the device or pipe, the file through
// the atomic writer, its folder and the file it replaces.
int output_refusal(const char* path, uint32_t options) {
    if (!path || path[0] == '\0') return ENOENT;
    const Walk named = walk_links(path, true);
    const int fd = named.fd >= 0 ? named.fd : is_stdout_file(path) ? STDOUT_FILENO : -1;
    if (fd >= 0) {
        return descriptor_refusal(descriptor_from_start(fd));
    }
    if (named.error != 0) return named.error;
    struct stat st {};
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        const bool stream = S_ISCHR(st.st_mode) || (S_ISFIFO(st.st_mode) && !(options & TOSKAVEL_FILE_WRITE_NO_FIFO));
        if (stream) return 0;
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    if (named.in_proc) return proc_refusal(named);
    const Walk w = walk_links(path, false);
    if (w.error != 0) return w.error;
    if (w.in_proc) return proc_refusal(w);
    const bool exists = stat(w.target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return errno;
    struct stat folder {};
    if (const int refused = folder_refusal(folder_of(w.target), &folder)) return refused;
    return exists ? replace_refusal(w.target, st, folder) : 0;
}

}  // namespace

int toskavel_file_write_output_refusal(const char* path, uint32_t options) {
    try {
        return output_refusal(path, options);
    } catch (const std::bad_alloc&) {
        // Nothing is known: the write says what it finds.
        return 0;
    }
}
