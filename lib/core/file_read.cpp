#include "lib/core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

toskavel_status fail(toskavel_read_result* r, toskavel_read_fault fault, int error_number, toskavel_status st) {
    if (r) {
        r->fault = fault;
        r->error_number = error_number;
    }
    return st;
}

}  // namespace

toskavel_status toskavel_read_file(const char* path, uint64_t max_size, uint8_t** data_out, size_t* size_out,
                                   toskavel_read_result* result) {
    if (result) *result = toskavel_read_result{};
    if (!path || !data_out || !size_out) return fail(result, TOSKAVEL_READ_OPEN, EINVAL, TOSKAVEL_INVALID);
    Fd f;
    // Non-blocking, so that opening a FIFO with no writer returns at once;
    // the mode only matters for what is refused below.
    f.fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (f.fd < 0) return fail(result, TOSKAVEL_READ_OPEN, errno, TOSKAVEL_IO);
    struct stat st;
    if (fstat(f.fd, &st) != 0) return fail(result, TOSKAVEL_READ_OPEN, errno, TOSKAVEL_IO);
    if (!S_ISREG(st.st_mode) || st.st_size < 0) return fail(result, TOSKAVEL_READ_NOT_REGULAR, 0, TOSKAVEL_IO);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (result) result->size = size;
    if (size > max_size) return fail(result, TOSKAVEL_READ_TOO_LARGE, 0, TOSKAVEL_OVERRUN);
    if (size >= SIZE_MAX) return fail(result, TOSKAVEL_READ_NO_MEMORY, 0, TOSKAVEL_NO_MEMORY);
    auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1));
    if (!data) return fail(result, TOSKAVEL_READ_NO_MEMORY, ENOMEM, TOSKAVEL_NO_MEMORY);
    uint64_t got = 0;
    int read_errno = 0;
    while (got < size) {
        const ssize_t n = read(f.fd, data + got, static_cast<size_t>(size - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) read_errno = errno;
        if (n <= 0) break;
        got += static_cast<uint64_t>(n);
    }
    if (got != size) {
        std::free(data);
        return fail(result, TOSKAVEL_READ_SHORT, read_errno, TOSKAVEL_IO);
    }
    data[size] = 0;
    *data_out = data;
    *size_out = static_cast<size_t>(size);
    return TOSKAVEL_OK;
}
