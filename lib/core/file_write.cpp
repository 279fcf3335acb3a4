#include "lib/core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

toskavel_status toskavel_file_write_atomic(const char* path, const uint8_t* data, size_t size) {
    if (!path || path[0] == '\0' || (!data && size > 0)) return TOSKAVEL_INVALID;
    const std::string target(path);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);

    mode_t mode = 0;
    struct stat st;
    if (stat(path, &st) == 0) {
        if (!S_ISREG(st.st_mode)) return TOSKAVEL_INVALID;  // never replace a folder, device or pipe
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    TempFile tmp;
    std::string templ = folder + "/.toskavel-save-XXXXXX";
    tmp.fd = mkstemp(templ.data());
    if (tmp.fd < 0) return TOSKAVEL_IO;
    tmp.path = templ;
    if (fchmod(tmp.fd, mode) != 0) return TOSKAVEL_IO;
    if (!write_all(tmp.fd, data, size) || fsync(tmp.fd) != 0) return TOSKAVEL_IO;
    const int fd = tmp.fd;
    tmp.fd = -1;
    if (close(fd) != 0) return TOSKAVEL_IO;
    if (std::rename(tmp.path.c_str(), path) != 0) return TOSKAVEL_IO;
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
