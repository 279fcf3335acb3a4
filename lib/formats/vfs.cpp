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
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lib/core/file_read.h"

namespace {

// One file of an index. Its on-disk relative path and, right after it, the
// same path folded to lower case live in the index's name store; the first
// eight bytes of the folded path, read as a big-endian number, settle most
// comparisons without touching the store.
struct Entry {
    uint64_t head;
    uint64_t at;   // offset of the on-disk spelling in the name store
    uint32_t len;  // length of either spelling
};

struct Index {
    std::string root;
    std::vector<char> names;  // per entry: disk spelling NUL lower-case spelling NUL
    std::vector<Entry> entries;

    std::string_view lower(const Entry& e) const { return {names.data() + e.at + e.len + 1, e.len}; }
    std::string_view disk(const Entry& e) const { return {names.data() + e.at, e.len}; }
};

// Identity of a real directory, to enter each one once however many links
// lead to it.
struct DirId {
    dev_t dev;
    ino_t ino;
    bool operator==(const DirId& o) const { return dev == o.dev && ino == o.ino; }
};

struct DirIdHash {
    size_t operator()(const DirId& id) const {
        return std::hash<uint64_t>()(static_cast<uint64_t>(id.ino) * 0x9E3779B97F4A7C15ull ^
                                     static_cast<uint64_t>(id.dev));
    }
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

uint64_t head_of(std::string_view lower) {
    uint64_t h = 0;
    for (size_t i = 0; i < 8; ++i)
        h = (h << 8) | (i < lower.size() ? static_cast<unsigned char>(lower[i]) : 0u);
    return h;
}

// The state of one tree's walk.
struct Walk {
    Index& index;
    std::unordered_set<DirId, DirIdHash> seen;
    // Links to directories met on the way, entered after every real folder
    // so that a folder reached both ways is listed under its real path.
    std::vector<std::string> links;
    std::string failed;  // host path of the folder that could not be read
};

void add_file(Walk& w, std::string_view rel_dir, const char* name) {
    if (w.index.entries.size() >= TOSKAVEL_VFS_MAX_ENTRIES) throw toskavel_status{TOSKAVEL_OVERRUN};
    const size_t name_len = std::strlen(name);
    const size_t len = rel_dir.empty() ? name_len : rel_dir.size() + 1 + name_len;
    if (len > UINT32_MAX) throw toskavel_status{TOSKAVEL_OVERRUN};
    std::vector<char>& n = w.index.names;
    const uint64_t at = n.size();
    if (n.capacity() - n.size() < 2 * len + 2) n.reserve(std::max(n.capacity() * 2, n.size() + 2 * len + 2));
    if (!rel_dir.empty()) {
        n.insert(n.end(), rel_dir.begin(), rel_dir.end());
        n.push_back('/');
    }
    n.insert(n.end(), name, name + name_len);
    n.push_back('\0');
    for (size_t i = 0; i < len; ++i) n.push_back(fold(n[at + i]));
    n.push_back('\0');
    Entry e{head_of(std::string_view(n.data() + at + len + 1, len)), at, static_cast<uint32_t>(len)};
    if (w.index.entries.size() == w.index.entries.capacity())
        w.index.entries.reserve(w.index.entries.capacity() * 2);
    w.index.entries.push_back(e);
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// Walks one directory into the entries and queues its subdirectories;
// subdirectories are walked after the directory is closed, so the walk holds
// one descriptor at a time whatever the depth. Throws std::bad_alloc when
// memory runs out and a status when the tree cannot be indexed.
void walk_dir(Walk& w, const std::string& rel) {
    const std::string host = rel.empty() ? w.index.root : join_path(w.index.root, rel);
    const int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        w.failed = host;
        throw toskavel_status{TOSKAVEL_IO};
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        w.failed = host;
        throw toskavel_status{TOSKAVEL_IO};
    }
    if (!w.seen.insert(DirId{st.st_dev, st.st_ino}).second) {
        close(fd);  // already indexed under another path
        return;
    }
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
    if (!dir) {
        close(fd);
        w.failed = host;
        throw toskavel_status{TOSKAVEL_IO};
    }
    std::vector<std::string> subdirs;
    for (;;) {
        errno = 0;
        const dirent* d = readdir(dir.get());
        if (!d) {
            if (errno != 0) {
                w.failed = host;
                throw toskavel_status{TOSKAVEL_IO};
            }
            break;
        }
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        unsigned char type = d->d_type;
        bool link = false;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat es;
            if (type == DT_UNKNOWN && fstatat(dirfd(dir.get()), name, &es, AT_SYMLINK_NOFOLLOW) == 0)
                link = S_ISLNK(es.st_mode);
            else
                link = type == DT_LNK;
            if (fstatat(dirfd(dir.get()), name, &es, 0) != 0) continue;  // dangling link and the like
            type = S_ISDIR(es.st_mode) ? DT_DIR : S_ISREG(es.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_REG) {
            add_file(w, rel, name);
        } else if (type == DT_DIR) {
            std::string sub = rel.empty() ? std::string(name) : join_path(rel, name);
            if (link)
                w.links.push_back(std::move(sub));
            else
                subdirs.push_back(std::move(sub));
        }
    }
    dir.reset();
    // Walked in name order, so that which path of a folder reached twice is
    // kept does not depend on the order the file system lists names in.
    std::sort(subdirs.begin(), subdirs.end());
    for (const std::string& sub : subdirs) walk_dir(w, sub);
}

void walk_tree(Walk& w) {
    walk_dir(w, std::string());
    // Links next, shortest and then smallest path first; each round may
    // queue links for the next.
    while (!w.links.empty()) {
        std::vector<std::string> round;
        round.swap(w.links);
        std::sort(round.begin(), round.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        for (const std::string& rel : round) walk_dir(w, rel);
    }
}

bool entry_less(const Index& index, const Entry& x, const Entry& y) {
    if (x.head != y.head) return x.head < y.head;
    const int c = index.lower(x).compare(index.lower(y));
    if (c != 0) return c < 0;
    return index.disk(x) < index.disk(y);
}

toskavel_status build_index(Index& index, const char* root, uint64_t& duplicates, std::string& failed) {
    Walk w{index, {}, {}, {}};
    try {
        index.root = root;
        index.entries.reserve(64);
        walk_tree(w);
        std::sort(index.entries.begin(), index.entries.end(),
                  [&index](const Entry& x, const Entry& y) { return entry_less(index, x, y); });
        // Keep the first of each run of equal keys: the smallest spelling.
        size_t kept = 0;
        for (size_t i = 0; i < index.entries.size(); ++i) {
            const Entry& e = index.entries[i];
            if (kept > 0 && index.lower(index.entries[kept - 1]) == index.lower(e)) {
                ++duplicates;
                continue;
            }
            index.entries[kept++] = e;
        }
        index.entries.resize(kept);
        index.entries.shrink_to_fit();
        return TOSKAVEL_OK;
    } catch (const std::bad_alloc&) {
        index = Index();
        return TOSKAVEL_NO_MEMORY;
    } catch (toskavel_status st) {
        try {
            failed = w.failed;
        } catch (const std::bad_alloc&) {
        }
        index = Index();
        return st;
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

std::vector<Entry>::const_iterator lower_bound_of(const Index& index, std::string_view key) {
    return std::lower_bound(index.entries.begin(), index.entries.end(), key,
                            [&index](const Entry& e, std::string_view k) { return index.lower(e) < k; });
}

const Entry* find_entry(const Index& index, std::string_view key) {
    auto it = lower_bound_of(index, key);
    if (it == index.entries.end() || index.lower(*it) != key) return nullptr;
    return &*it;
}

bool has_prefix(const Index& index, std::string_view prefix) {
    auto it = lower_bound_of(index, prefix);
    return it != index.entries.end() && index.lower(*it).substr(0, prefix.size()) == prefix;
}

// Host path of the file a request names, overlay first.
toskavel_status resolve_host(const toskavel_vfs* vfs, const char* request, std::string& host);

}  // namespace

struct toskavel_vfs {
    Index base;
    Index overlay;
    bool has_overlay = false;
};

toskavel_status toskavel_vfs_open(toskavel_vfs** out, const char* root, const char* overlay_root,
                                  uint64_t* duplicates_out) {
    return toskavel_vfs_open_report(out, root, overlay_root, duplicates_out, nullptr, 0);
}

toskavel_status toskavel_vfs_open_report(toskavel_vfs** out, const char* root, const char* overlay_root,
                                         uint64_t* duplicates_out, char* failed_dir, size_t failed_dir_size) {
    if (failed_dir && failed_dir_size > 0) failed_dir[0] = '\0';
    if (!out || !root) return TOSKAVEL_INVALID;
    toskavel_vfs* vfs = new (std::nothrow) toskavel_vfs;
    if (!vfs) return TOSKAVEL_NO_MEMORY;
    uint64_t duplicates = 0;
    std::string failed;
    toskavel_status status = build_index(vfs->base, root, duplicates, failed);
    if (status == TOSKAVEL_OK && overlay_root) {
        status = build_index(vfs->overlay, overlay_root, duplicates, failed);
        vfs->has_overlay = status == TOSKAVEL_OK;
    }
    if (status != TOSKAVEL_OK) {
        delete vfs;
        if (failed_dir && failed_dir_size > 0) {
            const size_t n = std::min(failed.size(), failed_dir_size - 1);
            std::memcpy(failed_dir, failed.data(), n);
            failed_dir[n] = '\0';
        }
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
    const std::string_view path = i < nbase ? vfs->base.lower(vfs->base.entries[i])
                                            : vfs->overlay.lower(vfs->overlay.entries[i - nbase]);
    const size_t n = std::min(path.size(), dst_size - 1);
    std::memcpy(dst, path.data(), n);
    dst[n] = '\0';
    return TOSKAVEL_OK;
}

namespace {

toskavel_status resolve_host(const toskavel_vfs* vfs, const char* request, std::string& host) {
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
    try {
        host = join_path(index->root, index->disk(*e));
    } catch (const std::bad_alloc&) {
        return TOSKAVEL_NO_MEMORY;
    }
    return TOSKAVEL_OK;
}

}  // namespace

toskavel_status toskavel_vfs_resolve(const toskavel_vfs* vfs, const char* request, char* out, size_t out_size) {
    if (!vfs || !request || !out) return TOSKAVEL_INVALID;
    std::string host;
    const toskavel_status status = resolve_host(vfs, request, host);
    if (status != TOSKAVEL_OK) return status;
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
    return toskavel_vfs_read_file_max(vfs, request, TOSKAVEL_VFS_MAX_FILE, data_out, size_out);
}

toskavel_status toskavel_vfs_read_file_max(const toskavel_vfs* vfs, const char* request, uint64_t max_size,
                                           uint8_t** data_out, size_t* size_out) {
    if (!vfs || !request || !data_out || !size_out) return TOSKAVEL_INVALID;
    // No fixed buffer: a root deep in the file system reads like any other,
    // up to what the system itself accepts.
    std::string host;
    const toskavel_status status = resolve_host(vfs, request, host);
    if (status != TOSKAVEL_OK) return status;
    return toskavel_read_file(host.c_str(), max_size, data_out, size_out, nullptr);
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
