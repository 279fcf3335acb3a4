#include "lib/formats/vfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Entry {
    std::string lower;  // search key: ASCII letters folded, '/' separators
    std::string disk;   // relative path as spelled on disk
};

struct Index {
    std::string root;
    std::vector<Entry> entries;
};

// Identity of a directory on the path being walked, to recognise link cycles.
struct DirId {
    dev_t dev;
    ino_t ino;
};

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string join_path(std::string_view a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size() + 1);
    out.append(a);
    if (!a.empty() && a.back() != '/') out.push_back('/');
    out.append(b);
    return out;
}

bool cmp_entries(const Entry& x, const Entry& y) {
    int c = x.lower.compare(y.lower);
    if (c != 0) return c < 0;
    return x.disk < y.disk;
}

bool cmp_lookup(const Entry& e, std::string_view key) { return std::string_view(e.lower) < key; }

void add_file(std::vector<Entry>& entries, const std::string& rel_dir, const char* name) {
    Entry e;
    e.disk = rel_dir.empty() ? std::string(name) : join_path(rel_dir, name);
    e.lower = e.disk;
    for (char& c : e.lower) c = fold(c);
    if (entries.size() == entries.capacity()) entries.reserve(entries.capacity() * 2);
    entries.push_back(std::move(e));
}

// Walks one directory into entries; subdirectories are walked after the
// directory is closed, so the walk holds one descriptor at a time whatever
// the depth. Throws std::bad_alloc when memory runs out.
toskavel_status walk_dir(const std::string& root, const std::string& rel, std::vector<Entry>& entries,
                         std::vector<DirId>& path) {
    const std::string host = rel.empty() ? root : join_path(root, rel);
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return TOSKAVEL_IO;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return TOSKAVEL_IO;
    }
    for (const DirId& id : path) {
        if (id.dev == st.st_dev && id.ino == st.st_ino) {
            // A link back to a directory being walked: entering it again
            // would never end.
            close(fd);
            return TOSKAVEL_OK;
        }
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return TOSKAVEL_IO;
    }
    std::vector<std::string> subdirs;
    toskavel_status status = TOSKAVEL_OK;
    try {
        for (;;) {
            errno = 0;
            const dirent* d = readdir(dir);
            if (!d) {
                if (errno != 0) status = TOSKAVEL_IO;
                break;
            }
            const char* name = d->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            unsigned char type = d->d_type;
            if (type == DT_LNK || type == DT_UNKNOWN) {
                struct stat es;
                if (fstatat(dirfd(dir), name, &es, 0) != 0) continue;  // dangling link and the like
                type = S_ISDIR(es.st_mode) ? DT_DIR : S_ISREG(es.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_REG) {
                add_file(entries, rel, name);
            } else if (type == DT_DIR) {
                subdirs.emplace_back(name);
            }
        }
    } catch (...) {
        closedir(dir);
        throw;
    }
    closedir(dir);
    if (status != TOSKAVEL_OK) return status;

    path.push_back({st.st_dev, st.st_ino});
    for (const std::string& name : subdirs) {
        status = walk_dir(root, rel.empty() ? name : join_path(rel, name), entries, path);
        if (status != TOSKAVEL_OK) break;
    }
    path.pop_back();
    return status;
}

toskavel_status build_index(Index& index, const char* root, uint64_t& duplicates) {
    try {
        index.root = root;
        std::vector<Entry> entries;
        entries.reserve(64);
        std::vector<DirId> path;
        toskavel_status status = walk_dir(index.root, std::string(), entries, path);
        if (status != TOSKAVEL_OK) {
            index = Index();
            return status;
        }
        std::sort(entries.begin(), entries.end(), cmp_entries);
        // Keep the first of each run of equal keys: the smallest spelling.
        size_t kept = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (kept > 0 && entries[kept - 1].lower == entries[i].lower) {
                ++duplicates;
                continue;
            }
            if (kept != i) entries[kept] = std::move(entries[i]);
            ++kept;
        }
        entries.resize(kept);
        index.entries = std::move(entries);
        return TOSKAVEL_OK;
    } catch (const std::bad_alloc&) {
        index = Index();
        return TOSKAVEL_NO_MEMORY;
    }
}

// Folds the request into a search key: '\' becomes '/', leading separators
// go, ASCII letters are lowered. False when it is longer than the limit.
// out must hold TOSKAVEL_VFS_MAX_REQUEST + 1 bytes.
bool normalise_request(const char* request, char* out, size_t& len) {
    len = 0;
    for (const char* p = request; *p; ++p) {
        char c = *p == '\\' ? '/' : *p;
        if (c == '/' && len == 0) continue;
        if (len == TOSKAVEL_VFS_MAX_REQUEST) return false;
        out[len++] = fold(c);
    }
    out[len] = '\0';
    return true;
}

const Entry* find_entry(const Index& index, std::string_view key) {
    auto it = std::lower_bound(index.entries.begin(), index.entries.end(), key, cmp_lookup);
    if (it == index.entries.end() || it->lower != key) return nullptr;
    return &*it;
}

bool has_prefix(const Index& index, std::string_view prefix) {
    auto it = std::lower_bound(index.entries.begin(), index.entries.end(), prefix, cmp_lookup);
    return it != index.entries.end() && std::string_view(it->lower).substr(0, prefix.size()) == prefix;
}

}  // namespace

struct toskavel_vfs {
    Index base;
    Index overlay;
    bool has_overlay = false;
};

toskavel_status toskavel_vfs_open(toskavel_vfs** out, const char* root, const char* overlay_root,
                                  uint64_t* duplicates_out) {
    if (!out || !root) return TOSKAVEL_INVALID;
    toskavel_vfs* vfs = new (std::nothrow) toskavel_vfs;
    if (!vfs) return TOSKAVEL_NO_MEMORY;
    uint64_t duplicates = 0;
    toskavel_status status = build_index(vfs->base, root, duplicates);
    if (status == TOSKAVEL_OK && overlay_root) {
        status = build_index(vfs->overlay, overlay_root, duplicates);
        vfs->has_overlay = status == TOSKAVEL_OK;
    }
    if (status != TOSKAVEL_OK) {
        delete vfs;
        return status;
    }
    if (duplicates_out) *duplicates_out = duplicates;
    *out = vfs;
    return TOSKAVEL_OK;
}

void toskavel_vfs_close(toskavel_vfs* vfs) { delete vfs; }

uint64_t toskavel_vfs_entry_count(const toskavel_vfs* vfs) {
    if (!vfs) return 0;
    return vfs->base.entries.size() + (vfs->has_overlay ? vfs->overlay.entries.size() : 0);
}

toskavel_status toskavel_vfs_entry(const toskavel_vfs* vfs, uint64_t i, char* dst, size_t dst_size) {
    if (!vfs || !dst || dst_size == 0 || i >= toskavel_vfs_entry_count(vfs)) return TOSKAVEL_INVALID;
    const uint64_t nbase = vfs->base.entries.size();
    const std::string& path = i < nbase ? vfs->base.entries[i].lower : vfs->overlay.entries[i - nbase].lower;
    const size_t n = std::min(path.size(), dst_size - 1);
    std::memcpy(dst, path.data(), n);
    dst[n] = '\0';
    return TOSKAVEL_OK;
}

toskavel_status toskavel_vfs_resolve(const toskavel_vfs* vfs, const char* request, char* out, size_t out_size) {
    if (!vfs || !request || !out) return TOSKAVEL_INVALID;
    char key[TOSKAVEL_VFS_MAX_REQUEST + 1];
    size_t len = 0;
    if (!normalise_request(request, key, len)) return TOSKAVEL_INVALID;
    const std::string_view k(key, len);
    const Index* index = nullptr;
    const Entry* e = nullptr;
    if (vfs->has_overlay && (e = find_entry(vfs->overlay, k))) {
        index = &vfs->overlay;
    } else if ((e = find_entry(vfs->base, k))) {
        index = &vfs->base;
    } else {
        return TOSKAVEL_NOT_FOUND;
    }
    std::string host;
    try {
        host = join_path(index->root, e->disk);
    } catch (const std::bad_alloc&) {
        return TOSKAVEL_NO_MEMORY;
    }
    if (host.size() >= out_size) return TOSKAVEL_INVALID;
    std::memcpy(out, host.c_str(), host.size() + 1);
    return TOSKAVEL_OK;
}

int toskavel_vfs_dir_exists(const toskavel_vfs* vfs, const char* dir) {
    if (!vfs || !dir) return 0;
    // One byte more than a request, for the '/' that ends the prefix.
    char key[TOSKAVEL_VFS_MAX_REQUEST + 2];
    size_t len = 0;
    if (!normalise_request(dir, key, len)) return 0;
    while (len > 0 && key[len - 1] == '/') --len;
    if (len == 0) {
        if (!vfs->base.entries.empty()) return 1;
        return vfs->has_overlay && !vfs->overlay.entries.empty() ? 1 : 0;
    }
    key[len++] = '/';
    const std::string_view prefix(key, len);
    if (has_prefix(vfs->base, prefix)) return 1;
    return vfs->has_overlay && has_prefix(vfs->overlay, prefix) ? 1 : 0;
}

toskavel_status toskavel_vfs_read_file(const toskavel_vfs* vfs, const char* request, uint8_t** data_out,
                                       size_t* size_out) {
    if (!data_out || !size_out) return TOSKAVEL_INVALID;
    char host[1024];
    toskavel_status status = toskavel_vfs_resolve(vfs, request, host, sizeof host);
    if (status != TOSKAVEL_OK) return status;
    int fd = open(host, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return TOSKAVEL_IO;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        close(fd);
        return TOSKAVEL_IO;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > SIZE_MAX - 1) {
        close(fd);
        return TOSKAVEL_NO_MEMORY;
    }
    auto* data = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : static_cast<size_t>(size)));
    if (!data) {
        close(fd);
        return TOSKAVEL_NO_MEMORY;
    }
    uint64_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, data + got, static_cast<size_t>(size - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<uint64_t>(n);
    }
    close(fd);
    if (got != size) {
        std::free(data);
        return TOSKAVEL_IO;
    }
    *data_out = data;
    *size_out = static_cast<size_t>(size);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_vfs_save_dir(char* out, size_t out_size) {
    if (!out) return TOSKAVEL_INVALID;
    char base[1024];
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) {
        if (std::strlen(xdg) > 799) return TOSKAVEL_INVALID;
        std::snprintf(base, sizeof base, "%s", xdg);
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return TOSKAVEL_IO;
        if (std::strlen(home) > 799 - std::strlen("/.local/share")) return TOSKAVEL_INVALID;
        std::snprintf(base, sizeof base, "%s/.local/share", home);
    }
    int n = std::snprintf(out, out_size, "%s/toskavel", base);
    if (n < 0 || static_cast<size_t>(n) >= out_size) return TOSKAVEL_INVALID;
    if (n == 0 || n >= 1024) return TOSKAVEL_IO;
    char path[1024];
    std::memcpy(path, out, static_cast<size_t>(n) + 1);
    for (int i = 1; i < n; ++i) {
        if (path[i] != '/') continue;
        path[i] = '\0';
        const bool ok = mkdir(path, 0755) == 0 || errno == EEXIST;
        path[i] = '/';
        if (!ok) return TOSKAVEL_IO;
    }
    if (mkdir(path, 0755) != 0 && errno != EEXIST) return TOSKAVEL_IO;
    return TOSKAVEL_OK;
}
