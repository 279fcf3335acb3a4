#include "tools/tool_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace {

template <typename Byte>
bool read_whole(const char* path, std::vector<Byte>& out) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "rb"), std::fclose);
    if (!f) return false;
    struct stat st;
    if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    const long end = std::ftell(f.get());
    if (end < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return false;
    try {
        out.assign(static_cast<size_t>(end) + 1, 0);  // never an empty buffer
    } catch (const std::bad_alloc&) {
        return false;
    }
    out.resize(static_cast<size_t>(end));
    return std::fread(out.data(), 1, out.size(), f.get()) == out.size();
}

}  // namespace

bool toskavel_tool_read_whole(const char* path, std::vector<uint8_t>& out) { return read_whole(path, out); }
bool toskavel_tool_read_whole(const char* path, std::vector<char>& out) { return read_whole(path, out); }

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

bool toskavel_tool_write_atomic(const char* path, const uint8_t* data, size_t size) {
    if (!path || path[0] == '\0' || (!data && size > 0)) return false;
    const std::string target(path);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);

    mode_t mode = 0;
    struct stat st;
    if (stat(path, &st) == 0) {
        if (!S_ISREG(st.st_mode)) return false;  // never replace a folder, device or pipe
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    TempFile tmp;
    std::string templ = folder + "/.toskavel-save-XXXXXX";
    tmp.fd = mkstemp(templ.data());
    if (tmp.fd < 0) return false;
    tmp.path = templ;
    if (fchmod(tmp.fd, mode) != 0) return false;
    if (!write_all(tmp.fd, data, size) || fsync(tmp.fd) != 0) return false;
    const int fd = tmp.fd;
    tmp.fd = -1;
    if (close(fd) != 0) return false;
    if (rename(tmp.path.c_str(), path) != 0) return false;
    tmp.keep = true;
    // Make the rename itself durable; a folder that cannot be synced does
    // not undo a complete write.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}
