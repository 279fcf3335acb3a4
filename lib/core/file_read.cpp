/*
 * Opens a path for reading only after seeing, through an O_PATH descriptor, that it names a
 * regular file, then reopens that same file through the held descriptor. toskavel_read_file and
 * toskavel_read_file_prefix both go through open_regular, which calls toskavel_read_open_regular
 * and copies its fault, errno and size into the caller's optional result. Each failure is recorded
 * by fail as a fault plus errno, which toskavel_read_result_text later turns into a message.
 */
#include "lib/core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

// Writes only fault and errno, leaving size and limit as already filled; r may be null.
toskavel_status fail(toskavel_read_result* r, toskavel_read_fault fault, int error_number, toskavel_status st) {
    if (r) {
        r->fault = fault;
        r->error_number = error_number;
    }
    return st;
}

// The same for an open that gives a descriptor: -1.
int refuse(toskavel_read_result* r, toskavel_read_fault fault, int error_number) {
    fail(r, fault, error_number, TOSKAVEL_IO);
    return -1;
}

// Opens the regular file at path; its size into *size. TOSKAVEL_OK or the
// failure, recorded in r.
toskavel_status open_regular(const char* path, Fd* f, uint64_t* size, toskavel_read_result* r) {
    toskavel_read_result opened{};
    f->fd = toskavel_read_open_regular(path, &opened);
    if (f->fd < 0) return fail(r, opened.fault, opened.error_number, TOSKAVEL_IO);
    *size = opened.size;
    if (r) r->size = *size;
    return TOSKAVEL_OK;
}

// Reads until n bytes are in or the file ends; the count read, and the
// errno of a failed read in *error_number (else 0).
uint64_t read_up_to(int fd, uint8_t* buf, uint64_t n, int* error_number) {
    // Stops at end of file or at the first error other than EINTR, so a count below n with
    // *error_number 0 means the file ended early.
    uint64_t got = 0;
    *error_number = 0;
    while (got < n) {
        const ssize_t k = read(fd, buf + got, static_cast<size_t>(n - got));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) *error_number = errno;
        if (k <= 0) break;
        got += static_cast<uint64_t>(k);
    }
    return got;
}

}  // namespace

int toskavel_file_open_held(int held, const char* path, int flags) {
    // Room for "/proc/self/fd/" and the digits of any int.
    char again[32];
    std::snprintf(again, sizeof again, "/proc/self/fd/%d", held);
    const int fd = open(again, flags);
    // Only ENOENT can mean /proc is absent; any other outcome is returned as it is.
    if (fd >= 0 || errno != ENOENT) return fd;
    struct stat proc {};
    // When /proc/self/fd exists, the held number really is gone and ENOENT stands; when it does
    // not, the path is opened again by name.
    if (stat("/proc/self/fd", &proc) != 0) return open(path, flags);
    errno = ENOENT;
    return -1;
}

int toskavel_read_open_regular(const char* path, toskavel_read_result* result) {
    toskavel_read_result none{};
    // With no result given, a local receives the fields, so r is never null below.
    toskavel_read_result* r = result ? result : &none;
    *r = toskavel_read_result{};
    Fd held;
    // O_NONBLOCK as well: a system that ignored O_PATH would otherwise open
    // a named pipe for reading here and wait for a writer.
    held.fd = path ? open(path, O_PATH | O_CLOEXEC | O_NONBLOCK) : -1;
    // A null path is reported as EINVAL, since errno says nothing then.
    if (held.fd < 0) return refuse(r, TOSKAVEL_READ_OPEN, path ? errno : EINVAL);
    struct stat st {};
    if (fstat(held.fd, &st) != 0) return refuse(r, TOSKAVEL_READ_OPEN, errno);
    if (!S_ISREG(st.st_mode)) return refuse(r, TOSKAVEL_READ_NOT_REGULAR, 0);
    if (toskavel_read_between_look_and_open) toskavel_read_between_look_and_open(path);
    // Non-blocking all the same: without /proc the path is opened again by
    // name, and a pipe found there then must not stall the caller.
    Fd f;
    f.fd = toskavel_file_open_held(held.fd, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (f.fd < 0) return refuse(r, TOSKAVEL_READ_OPEN, errno);
    // Checked again on what actually opened, which is also what the size is taken from.
    if (fstat(f.fd, &st) != 0) return refuse(r, TOSKAVEL_READ_OPEN, errno);
    if (!S_ISREG(st.st_mode) || st.st_size < 0) return refuse(r, TOSKAVEL_READ_NOT_REGULAR, 0);
    r->size = static_cast<uint64_t>(st.st_size);
    const int fd = f.fd;
    // Cleared so the Fd destructor leaves the returned descriptor open; held still closes on
    // return.
    f.fd = -1;
    return fd;
}

toskavel_status toskavel_read_file(const char* path, uint64_t max_size, uint8_t** data_out, size_t* size_out,
                                   toskavel_read_result* result) {
    if (result) *result = toskavel_read_result{};
    // The limit is recorded before any check so a too-large message can quote it.
    if (result) result->limit = max_size;
    if (!path || !data_out || !size_out) return fail(result, TOSKAVEL_READ_OPEN, EINVAL, TOSKAVEL_INVALID);
    Fd f;
    uint64_t size = 0;
    const toskavel_status opened = open_regular(path, &f, &size, result);
    if (opened != TOSKAVEL_OK) return opened;
    // Refused before any allocation; open_regular has already put the size into result.
    if (size > max_size) return fail(result, TOSKAVEL_READ_TOO_LARGE, 0, TOSKAVEL_OVERRUN);
    // Keeps size + 1 from wrapping.
    if (size >= SIZE_MAX) return fail(result, TOSKAVEL_READ_NO_MEMORY, 0, TOSKAVEL_NO_MEMORY);
    auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1));
    if (!data) return fail(result, TOSKAVEL_READ_NO_MEMORY, ENOMEM, TOSKAVEL_NO_MEMORY);
    int read_errno = 0;
    const uint64_t got = read_up_to(f.fd, data, size, &read_errno);
    // A file that grew is read only up to its stat size; one that shrank comes up short.
    if (got != size) {
        std::free(data);
        return fail(result, TOSKAVEL_READ_SHORT, read_errno, TOSKAVEL_IO);
    }
    data[size] = 0;
    *data_out = data;
    *size_out = static_cast<size_t>(size);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_read_file_prefix(const char* path, uint8_t* buf, size_t cap, size_t* got_out,
                                          toskavel_read_result* result) {
    if (result) *result = toskavel_read_result{};
    if (!path || (!buf && cap > 0) || !got_out) return fail(result, TOSKAVEL_READ_OPEN, EINVAL, TOSKAVEL_INVALID);
    Fd f;
    uint64_t size = 0;
    const toskavel_status opened = open_regular(path, &f, &size, result);
    if (opened != TOSKAVEL_OK) return opened;
    int read_errno = 0;
    const uint64_t got = read_up_to(f.fd, buf, cap, &read_errno);
    // A file shorter than cap is not an error; only a failed read is.
    if (read_errno != 0) return fail(result, TOSKAVEL_READ_SHORT, read_errno, TOSKAVEL_IO);
    *got_out = static_cast<size_t>(got);
    return TOSKAVEL_OK;
}

void toskavel_read_result_text(const toskavel_read_result* result, char* buf, size_t cap) {
    if (!buf || cap == 0) return;
    buf[0] = '\0';
    if (!result) return;
    switch (result->fault) {
    case TOSKAVEL_READ_OK: return;
    case TOSKAVEL_READ_NOT_REGULAR: std::snprintf(buf, cap, "not a regular file"); return;
    case TOSKAVEL_READ_TOO_LARGE:
        std::snprintf(buf, cap, "too large: %" PRIu64 " bytes, at most %" PRIu64, result->size, result->limit);
        return;
    case TOSKAVEL_READ_NO_MEMORY: std::snprintf(buf, cap, "%s", std::strerror(ENOMEM)); return;
    case TOSKAVEL_READ_SHORT:
        // Errno 0 here means read hit end of file before the stat size.
        if (result->error_number == 0) {
            std::snprintf(buf, cap, "the file changed while it was read");
            return;
        }
        break;
    case TOSKAVEL_READ_OPEN: break;
    }
    // OPEN faults and short reads with an errno land here; errno 0 falls back to EIO's text.
    std::snprintf(buf, cap, "%s", std::strerror(result->error_number ? result->error_number : EIO));
}
