#include "lib/formats/vfs.h"
#include "lib/formats/vfs_internal.h"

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

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A folder of an index that holds files: its relative path as spelled on
// disk and folded, each with a final '/' (both empty for the root).
struct Dir {
    std::string disk;
    std::string lower;
};

// One file: its folder and its name. Names are kept once, as spelled, in
// blocks that never move (a length byte, then the name); a walk of tens of
// thousands of files touches little more memory than their names, which is
// what an open costs on a system where fresh pages are dear.
struct Entry {
    uint32_t name;  // block << kBlockBits | offset
    uint32_t dir;
};

constexpr uint32_t kBlockBits = 16;
constexpr size_t kBlockBytes = size_t{1} << kBlockBits;

struct Index {
    std::string root;
    std::vector<Dir> dirs;
    std::vector<std::unique_ptr<char[]>> blocks;
    size_t block_used = kBlockBytes;  // bytes used in the last block
    std::vector<Entry> entries;

    std::string_view name(const Entry& e) const {
        const char* p = blocks[e.name >> kBlockBits].get() + (e.name & (kBlockBytes - 1));
        return {p + 1, static_cast<unsigned char>(p[0])};
    }
    // The search key: folded folder path and folded name.
    std::string lower(const Entry& e) const {
        const std::string_view n = name(e);
        std::string out = dirs[e.dir].lower;
        out.reserve(out.size() + n.size());
        for (char c : n) out.push_back(fold(c));
        return out;
    }
    std::string disk(const Entry& e) const {
        std::string out = dirs[e.dir].disk;
        out.append(name(e));
        return out;
    }
    // Compares the entry's key with k without building it.
    int compare_key(const Entry& e, std::string_view k) const {
        const std::string& d = dirs[e.dir].lower;
        const size_t n = std::min(d.size(), k.size());
        if (const int c = std::memcmp(d.data(), k.data(), n)) return c;
        if (k.size() < d.size()) return 1;
        k.remove_prefix(d.size());
        const std::string_view nm = name(e);
        for (size_t i = 0; i < nm.size() && i < k.size(); ++i) {
            const unsigned char a = static_cast<unsigned char>(fold(nm[i])), b = static_cast<unsigned char>(k[i]);
            if (a != b) return a < b ? -1 : 1;
        }
        return nm.size() < k.size() ? -1 : nm.size() > k.size() ? 1 : 0;
    }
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

std::string join_path(std::string_view a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size() + 1);
    out.append(a);
    if (!a.empty() && a.back() != '/') out.push_back('/');
    out.append(b);
    return out;
}

// The state of one tree's walk.
struct Walk {
    Index& index;
    uint64_t max_entries;  // files one tree may hold
    std::unordered_set<DirId, DirIdHash> seen;
    // Links to directories met on the way, entered after every real folder
    // so that a folder reached both ways is listed under its real path.
    std::vector<std::string> links;
    std::string failed;  // host path of the folder that could not be read
};

// Adds a file of the folder dirs[dir].
void add_file(Walk& w, uint32_t dir, std::string_view name) {
    Index& ix = w.index;
    if (ix.entries.size() >= w.max_entries) throw toskavel_status{TOSKAVEL_OVERRUN};
    if (name.size() > 255) throw toskavel_status{TOSKAVEL_OVERRUN};
    if (ix.block_used + name.size() + 1 > kBlockBytes) {
        if (ix.blocks.size() >= (size_t{1} << (32 - kBlockBits))) throw toskavel_status{TOSKAVEL_OVERRUN};
        ix.blocks.push_back(std::unique_ptr<char[]>(new char[kBlockBytes]));
        ix.block_used = 0;
    }
    char* p = ix.blocks.back().get() + ix.block_used;
    p[0] = static_cast<char>(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    const auto ref = static_cast<uint32_t>(((ix.blocks.size() - 1) << kBlockBits) | ix.block_used);
    ix.block_used += name.size() + 1;
    if (ix.entries.size() == ix.entries.capacity()) ix.entries.reserve(ix.entries.capacity() * 2);
    ix.entries.push_back(Entry{ref, dir});
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// Walks one directory into the entries and queues its subdirectories;
// subdirectories are walked after the directory is closed, so the walk holds
// one descriptor at a time whatever the depth. Throws std::bad_alloc when
// memory runs out and a status when the tree cannot be indexed.
// One name of a directory, as the walk sorts them: in the directory's own
// buffer the name as spelled, then its search key (the folded name, and '/'
// for a directory, whose files' keys all go on with it).
struct Item {
    uint32_t at;
    uint32_t len;
    bool dir;
    std::string_view name(const char* names) const { return {names + at, len}; }
    std::string_view key(const char* names) const { return {names + at + len, len + (dir ? 1u : 0u)}; }
};

// The order of the index's keys, which lets the walk emit its entries
// already sorted when every folder is reached once by its own path.
bool item_less(const char* names, const Item& x, const Item& y) {
    const int c = x.key(names).compare(y.key(names));
    if (c != 0) return c < 0;
    return x.name(names) < y.name(names);
}

[[noreturn]] void walk_failed(Walk& w, const std::string& host) {
    w.failed = host;
    throw toskavel_status{TOSKAVEL_IO};
}

// Opens a directory of the walk; null when it was indexed already under
// another path.
std::unique_ptr<DIR, DirCloser> open_dir(Walk& w, const std::string& host) {
    const int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) walk_failed(w, host);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        walk_failed(w, host);
    }
    if (!w.seen.insert(DirId{st.st_dev, st.st_ino}).second) {
        close(fd);
        return nullptr;
    }
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
    if (!dir) {
        close(fd);
        walk_failed(w, host);
    }
    return dir;
}

// The type of a directory entry as the walk takes it (DT_REG, DT_DIR or
// anything else to pass over), following links; *link tells whether the
// entry itself is a link.
unsigned char entry_type(DIR* dir, const dirent* d, bool* link) {
    unsigned char type = d->d_type;
    *link = false;
    if (type != DT_LNK && type != DT_UNKNOWN) return type;
    struct stat es;
    if (type == DT_UNKNOWN && fstatat(dirfd(dir), d->d_name, &es, AT_SYMLINK_NOFOLLOW) == 0)
        *link = S_ISLNK(es.st_mode);
    else
        *link = type == DT_LNK;
    if (fstatat(dirfd(dir), d->d_name, &es, 0) != 0) return DT_UNKNOWN;  // dangling link and the like
    return S_ISDIR(es.st_mode) ? DT_DIR : S_ISREG(es.st_mode) ? DT_REG : DT_UNKNOWN;
}

// Reads a directory's files and subdirectories into items, their names and
// keys into names (see Item); links to directories go to the walk's queue.
void list_dir(Walk& w, DIR* dir, const std::string& rel, const std::string& host, std::vector<char>& names,
              std::vector<Item>& items) {
    for (;;) {
        errno = 0;
        const dirent* d = readdir(dir);
        if (!d) {
            if (errno != 0) walk_failed(w, host);
            return;
        }
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        bool link = false;
        const unsigned char type = entry_type(dir, d, &link);
        if (type != DT_REG && type != DT_DIR) continue;
        if (type == DT_DIR && link) {
            w.links.push_back(rel.empty() ? std::string(name) : join_path(rel, name));
            continue;
        }
        const size_t len = std::strlen(name);
        if (names.size() + 2 * len + 1 > UINT32_MAX) throw toskavel_status{TOSKAVEL_OVERRUN};
        const bool is_dir = type == DT_DIR;
        items.push_back(Item{static_cast<uint32_t>(names.size()), static_cast<uint32_t>(len), is_dir});
        names.insert(names.end(), name, name + len);
        for (size_t i = 0; i < len; ++i) names.push_back(fold(name[i]));
        names.push_back(is_dir ? '/' : '\0');
    }
}

// Walks one directory: reads and closes it, then takes its names in key
// order, adding files and walking subdirectories as they come (so the walk
// holds one descriptor at a time whatever the depth). Links to directories
// wait in the queue. Throws std::bad_alloc when memory runs out and a status
// when the tree cannot be indexed.
void walk_dir(Walk& w, const std::string& rel) {
    const std::string host = rel.empty() ? w.index.root : join_path(w.index.root, rel);
    std::vector<char> names;
    std::vector<Item> items;
    {
        const std::unique_ptr<DIR, DirCloser> dir = open_dir(w, host);
        if (!dir) return;
        list_dir(w, dir.get(), rel, host, names, items);
    }
    const char* n = names.data();
    std::sort(items.begin(), items.end(), [n](const Item& x, const Item& y) { return item_less(n, x, y); });
    uint32_t dir_index = UINT32_MAX;  // this folder's row, made with its first file
    for (const Item& it : items) {
        const std::string_view name = it.name(names.data());
        if (it.dir) {
            walk_dir(w, rel.empty() ? std::string(name) : join_path(rel, name));
            continue;
        }
        if (dir_index == UINT32_MAX) {
            if (w.index.dirs.size() >= UINT32_MAX - 1) throw toskavel_status{TOSKAVEL_OVERRUN};
            Dir d;
            if (!rel.empty()) {
                d.disk = rel + "/";
                d.lower = d.disk;
                for (char& c : d.lower) c = fold(c);
            }
            dir_index = static_cast<uint32_t>(w.index.dirs.size());
            w.index.dirs.push_back(std::move(d));
        }
        add_file(w, dir_index, name);
    }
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
    if (x.dir == y.dir) {
        // One folder: the names decide, folded first, then as spelled.
        const std::string_view a = index.name(x), b = index.name(y);
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const char fa = fold(a[i]), fb = fold(b[i]);
            if (fa != fb) return static_cast<unsigned char>(fa) < static_cast<unsigned char>(fb);
        }
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    }
    const int c = index.compare_key(x, index.lower(y));
    if (c != 0) return c < 0;
    return index.disk(x) < index.disk(y);
}

bool same_key(const Index& index, const Entry& x, const Entry& y) {
    if (x.dir == y.dir) {
        const std::string_view a = index.name(x), b = index.name(y);
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (fold(a[i]) != fold(b[i])) return false;
        return true;
    }
    return index.compare_key(x, index.lower(y)) == 0;
}

toskavel_status build_index(Index& index, const char* root, uint64_t max_entries, uint64_t& duplicates,
                            std::string& failed) {
    Walk w{index, max_entries, {}, {}, {}};
    try {
        index.root = root;
        index.entries.reserve(64);
        walk_tree(w);
        // The walk emits sorted entries unless links or folders that differ
        // only in letter case brought some out of turn.
        const auto less = [&index](const Entry& x, const Entry& y) { return entry_less(index, x, y); };
        if (!std::is_sorted(index.entries.begin(), index.entries.end(), less))
            std::sort(index.entries.begin(), index.entries.end(), less);
        // Keep the first of each run of equal keys: the smallest spelling.
        size_t kept = 0;
        for (size_t i = 0; i < index.entries.size(); ++i) {
            const Entry& e = index.entries[i];
            if (kept > 0 && same_key(index, index.entries[kept - 1], e)) {
                ++duplicates;
                continue;
            }
            index.entries[kept++] = e;
        }
        index.entries.resize(kept);
        return TOSKAVEL_OK;
    } catch (const std::bad_alloc&) {
        index = Index();
        return TOSKAVEL_NO_MEMORY;
    } catch (toskavel_status st) {
        try {
            failed = w.failed;
        } catch (const std::bad_alloc&) {}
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
                            [&index](const Entry& e, std::string_view k) { return index.compare_key(e, k) < 0; });
}

const Entry* find_entry(const Index& index, std::string_view key) {
    auto it = lower_bound_of(index, key);
    if (it == index.entries.end() || index.compare_key(*it, key) != 0) return nullptr;
    return &*it;
}

bool has_prefix(const Index& index, std::string_view prefix) {
    auto it = lower_bound_of(index, prefix);
    if (it == index.entries.end()) return false;
    try {
        return std::string_view(index.lower(*it)).substr(0, prefix.size()) == prefix;
    } catch (const std::bad_alloc&) {
        return false;
    }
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
    return toskavel_vfs_internal::open_capped(out, root, overlay_root, duplicates_out, failed_dir, failed_dir_size,
                                              TOSKAVEL_VFS_MAX_ENTRIES);
}

toskavel_status toskavel_vfs_internal::open_capped(toskavel_vfs** out, const char* root, const char* overlay_root,
                                                   uint64_t* duplicates_out, char* failed_dir, size_t failed_dir_size,
                                                   uint64_t max_entries) {
    if (failed_dir && failed_dir_size > 0) failed_dir[0] = '\0';
    if (!out || !root) return TOSKAVEL_INVALID;
    toskavel_vfs* vfs = new (std::nothrow) toskavel_vfs;
    if (!vfs) return TOSKAVEL_NO_MEMORY;
    uint64_t duplicates = 0;
    std::string failed;
    toskavel_status status = build_index(vfs->base, root, max_entries, duplicates, failed);
    if (status == TOSKAVEL_OK && overlay_root) {
        status = build_index(vfs->overlay, overlay_root, max_entries, duplicates, failed);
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
    const Index& ix = i < nbase ? vfs->base : vfs->overlay;
    const Entry& e = ix.entries[i < nbase ? i : i - nbase];
    // Built in place: the folded folder path, then the folded name.
    const std::string& d = ix.dirs[e.dir].lower;
    const std::string_view name = ix.name(e);
    size_t n = std::min(d.size(), dst_size - 1);
    std::memcpy(dst, d.data(), n);
    for (size_t k = 0; k < name.size() && n < dst_size - 1; ++k) dst[n++] = fold(name[k]);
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
        host = join_path(index->root, index->disk(*e));  // the root, '/', folder path, name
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
