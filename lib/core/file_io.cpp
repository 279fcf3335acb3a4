/*
 * Reads a whole regular file into a malloc'd buffer, and replaces a file atomically. The reader
 * sizes the file with fstat and refuses oversize or non-regular files before allocating. The
 * writer first resolves a symbolic link to its target. It then creates a temporary beside that
 * target with mkstemp, writes and fsyncs it, and renames it over the target. TempFile unlinks the
 * temporary on any early return.
 */
#include "lib/core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// Loops over partial writes and retries on EINTR; any other error fails.
bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

toskavel_status toskavel_file_read_whole(const char* path, uint64_t max_size, uint8_t** data_out,
                                         uint64_t* size_out) {
    if (!path || !data_out || !size_out) return TOSKAVEL_INVALID;
    // Non-blocking: opening a FIFO must not wait for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Every open failure, permission included, reports NOT_FOUND.
    if (fd < 0) return TOSKAVEL_NOT_FOUND;
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return TOSKAVEL_IO;
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size > max_size) return TOSKAVEL_INVALID;
    if (size > SIZE_MAX - 1) return TOSKAVEL_NO_MEMORY;
    // One byte more than the size, so an empty file still gets a non-null buffer.
    auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1));
    if (!data) return TOSKAVEL_NO_MEMORY;
    uint64_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, data + got, static_cast<size_t>(size - got));
        if (n < 0 && errno == EINTR) continue;
        // End of file before size bytes, as when the file shrank, counts as an I/O error.
        if (n <= 0) {
            std::free(data);
            return TOSKAVEL_IO;
        }
        got += static_cast<uint64_t>(n);
    }
    *data_out = data;
    *size_out = size;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_file_write_atomic(const char* path, const uint8_t* data, size_t size) {
    if (!path || path[0] == '\0' || (!data && size > 0)) return TOSKAVEL_INVALID;
    std::string target(path);
    struct stat link;
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        // Replace the file the link names, keeping the link.
        char resolved[PATH_MAX];
        if (!realpath(path, resolved)) return TOSKAVEL_INVALID;
        target = resolved;
    }
    path = target.c_str();
    const size_t slash = target.rfind('/');
    // "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);

    mode_t mode = 0;
    struct stat st;
    if (stat(path, &st) == 0) {
        if (!S_ISREG(st.st_mode)) return TOSKAVEL_INVALID;  // never replace a folder, device or pipe
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is set to 0 and put back; with umask 022
        // a new file gets 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    TempFile tmp;
    std::string templ = folder + "/.toskavel-save-XXXXXX";
    tmp.fd = mkstemp(templ.data());
    if (tmp.fd < 0) return TOSKAVEL_IO;
    tmp.path = templ;
    // mkstemp creates the file as 0600, so the chosen mode is applied explicitly.
    if (fchmod(tmp.fd, mode) != 0) return TOSKAVEL_IO;
    if (!write_all(tmp.fd, data, size) || fsync(tmp.fd) != 0) return TOSKAVEL_IO;
    const int fd = tmp.fd;
    // Cleared before close so TempFile does not close it again; a failing close is reported, not
    // ignored.
    tmp.fd = -1;
    if (close(fd) != 0) return TOSKAVEL_IO;
    if (std::rename(tmp.path.c_str(), path) != 0) return TOSKAVEL_IO;
    // Set only after the rename, since the temporary's name is gone by then; before it, TempFile
    // removes the temporary.
    tmp.keep = true;
    // Make the rename itself durable; a folder that cannot be synced does
    // not undo a complete write.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return TOSKAVEL_OK;
}
