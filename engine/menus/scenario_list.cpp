#include "engine/menus/scenario_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/menus/menu_draw.h"
#include "lib/core/bytes.h"
#include "lib/core/file_read.h"
#include "lib/core/file_write.h"
#include "lib/core/text.h"
#include "lib/formats/campaign.h"
#include "lib/formats/scenario.h"

namespace {

constexpr size_t kScenarioHead = 128;
constexpr size_t kScenarioMinimum = 80;
constexpr size_t kTitleOffset = 56;
constexpr size_t kTitleMax = 31;
constexpr size_t kSideRecord = 452;
constexpr size_t kSideRecords = 8;
constexpr size_t kSidesBytes = kSideRecord * kSideRecords;
constexpr size_t kCampaignRead = 512;
constexpr size_t kCampaignMinimum = 60;
constexpr const char* kRandomPrefix = "random-map-";
constexpr const char* kWorldNames[] = {"Random Continents", "Random Archipelago", "Random Pangaea", "Random Highlands"};

// The first bytes of a regular file, up to n, or -1 when it is not one or
// cannot be read. Never blocks on a pipe.
ssize_t read_prefix(const char* path, uint8_t* buf, size_t n) {
    size_t got = 0;
    if (toskavel_read_file_prefix(path, buf, n, &got, nullptr) != TOSKAVEL_OK) return -1;
    return static_cast<ssize_t>(got);
}

// The run of printable bytes (0x20..0x7E) from `from`, at most `max` long,
// within the `size` bytes read.
void printable_run(const uint8_t* bytes, size_t size, size_t from, size_t max, char* out, size_t out_size) {
    size_t n = 0;
    while (from + n < size && n < max && n + 1 < out_size && bytes[from + n] >= 0x20 && bytes[from + n] <= 0x7E) {
        out[n] = static_cast<char>(bytes[from + n]);
        ++n;
    }
    out[n] = '\0';
}

bool join(char* out, size_t cap, const char* dir, const char* name) {
    const int n = std::snprintf(out, cap, "%s/%s", dir, name);
    return n >= 0 && static_cast<size_t>(n) < cap;
}

// Up to n bytes of the folder's file `name` into buf; the count, 0 when it
// is missing or cannot be read.
size_t read_entry(const char* folder, const char* name, uint8_t* buf, size_t n) {
    char path[TOSKAVEL_MENU_PATH_MAX];
    if (!toskavel_menu_find_entry(folder, name, path, sizeof path)) return 0;
    const ssize_t got = read_prefix(path, buf, n);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

// `dat` is the host path of the folder's SCENARIO.DAT as the index found
// it; the folder's other files are looked up beside it, as the scenario
// reader opened on that folder finds them.
bool read_scenario(const char* folder_path, const char* name, const char* dat, toskavel_menu_scenario* s) {
    std::array<uint8_t, kScenarioHead> head{};
    const ssize_t read = read_prefix(dat, head.data(), head.size());
    const size_t got = read > 0 ? static_cast<size_t>(read) : 0;
    if (got < kScenarioMinimum) return false;
    std::array<uint8_t, kSidesBytes> sides{};
    const size_t sides_got = read_entry(folder_path, "SIDES.DAT", sides.data(), sides.size());
    if (!toskavel_menu_scenario_from_bytes(head.data(), got, sides.data(), sides_got, name, s)) return false;
    toskavel_text::copy(s->path, sizeof s->path, std::string_view(folder_path));
    if (!toskavel_menu_find_entry(folder_path, "STRAT_S.BMP", s->thumb_path, sizeof s->thumb_path))
        s->thumb_path[0] = '\0';
    return true;
}

bool title_before(const toskavel_menu_scenario& a, const toskavel_menu_scenario& b) {
    for (size_t i = 0;; ++i) {
        const char x = toskavel_text::fold(a.title[i]), y = toskavel_text::fold(b.title[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        if (x == '\0') break;
    }
    return std::strcmp(a.folder, b.folder) < 0;
}

bool read_campaign(const char* folder_path, const char* name, const char* dat, toskavel_menu_campaign* c) {
    std::array<uint8_t, kCampaignRead> bytes{};
    const ssize_t read = read_prefix(dat, bytes.data(), bytes.size());
    const size_t got = read > 0 ? static_cast<size_t>(read) : 0;
    if (!toskavel_menu_campaign_from_bytes(bytes.data(), got, name, c)) return false;
    toskavel_text::copy(c->path, sizeof c->path, std::string_view(folder_path));
    if (!toskavel_menu_find_entry(folder_path, "CAMPAIGN.PCX", c->picture_path, sizeof c->picture_path))
        c->picture_path[0] = '\0';
    return true;
}

// Calls visit(path) for each entry of `dir` named `name` ignoring letter
// case, in byte-wise order of the names (the order in which the data-root
// index prefers them), until it returns false.
template <typename Visit>
void each_spelling(const char* dir, const char* name, Visit visit) {
    if (!dir || !name) return;
    DIR* d = opendir(dir);
    if (!d) return;
    std::vector<std::string> names;
    try {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
                toskavel_text::equal_fold(e->d_name, name))
                names.emplace_back(e->d_name);
    } catch (const std::bad_alloc&) {
        names.clear();
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        char path[TOSKAVEL_MENU_PATH_MAX];
        if (join(path, sizeof path, dir, n.c_str()) && !visit(static_cast<const char*>(path))) break;
    }
}

// Calls visit(folder, name, file) for each folder the index holds as
// "<sub>/<name>/<file>" (`sub` and `file` in lower case) whose name does not
// begin with '.', in the index's order, until it returns false: the host
// path of the folder the file lies in, the folder's own spelling, the
// file's host path. Every spelling of `sub` is one folder to the index.
template <typename Visit>
void each_folder(const toskavel_vfs* index, std::string_view sub, std::string_view file, Visit visit) {
    const uint64_t n = toskavel_vfs_entry_count(index);
    for (uint64_t i = 0; i < n; ++i) {
        char key[TOSKAVEL_VFS_MAX_REQUEST + 2];
        if (toskavel_vfs_entry(index, i, key, sizeof key) != TOSKAVEL_OK) continue;
        const std::string_view k(key);
        // A key of the buffer's length may have been cut.
        if (k.size() + 1 >= sizeof key || k.size() <= sub.size() + 1 + file.size() + 1) continue;
        if (k.substr(0, sub.size()) != sub || k[sub.size()] != '/') continue;
        const std::string_view rest = k.substr(sub.size() + 1);
        const size_t slash = rest.find('/');
        if (slash == 0 || slash == std::string_view::npos || rest[0] == '.' || rest.substr(slash + 1) != file) continue;
        char host[TOSKAVEL_MENU_PATH_MAX], folder[TOSKAVEL_MENU_PATH_MAX];
        if (toskavel_vfs_resolve(index, key, host, sizeof host) != TOSKAVEL_OK) continue;
        std::memcpy(folder, host, sizeof host);
        char* end = std::strrchr(folder, '/');
        if (!end) continue;
        *end = '\0';
        const char* own = std::strrchr(folder, '/');
        if (!visit(static_cast<const char*>(folder), own ? own + 1 : static_cast<const char*>(folder),
                   static_cast<const char*>(host)))
            break;
    }
}

// The user's cache folder for toskavel, made private; false without one.
bool cache_folder(std::string* out) {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else if (home && home[0] == '/') {
        base = std::string(home) + "/.cache";
    } else {
        return false;
    }
    mkdir(base.c_str(), 0700);
    *out = base + "/toskavel";
    if (mkdir(out->c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // Only a folder of our own, not one another user planted.
    return lstat(out->c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

// Where random-map folders are made: the user's cache folder, else the
// system's temporary folder.
std::string random_map_base() {
    std::string base;
    if (cache_folder(&base)) return base;
    const char* tmp = std::getenv("TMPDIR");
    return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

// The folder's name carries the process id, so that a later start can
// tell a folder whose game was killed from one still being played.
bool make_private_folder(char* out, size_t cap, int* error_out) {
    std::string pattern = random_map_base() + "/" + kRandomPrefix + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        *error_out = errno;
        return false;
    }
    if (pattern.size() >= cap) {
        rmdir(pattern.c_str());
        *error_out = ENAMETOOLONG;
        return false;
    }
    std::memcpy(out, pattern.c_str(), pattern.size() + 1);
    return true;
}

// The scenario file `name` stands for (letter case ignored), or -1 for a
// file that is no part of a scenario.
int32_t scenario_file_index(const char* name) {
    for (uint32_t i = 0; i < TOSKAVEL_SCN_FILE_COUNT; ++i) {
        const char* want = toskavel_scenario_file_name(i);
        size_t k = 0;
        while (want[k] && toskavel_text::fold(name[k]) == toskavel_text::fold(want[k])) ++k;
        if (want[k] == '\0' && name[k] == '\0') return static_cast<int32_t>(i);
    }
    return -1;
}

// The copy's name: "<world> #<seed % 1000>" in SCENARIO.DAT's name field.
void rename_copy(uint8_t* dat, size_t size, uint32_t world, uint32_t seed) {
    if (size < kScenarioHead) return;
    char name[33] = {};
    std::snprintf(name, sizeof name, "%s #%u", kWorldNames[world % 4], seed % 1000);
    std::memset(dat + 56, 0, 32);
    std::memcpy(dat + 56, name, strnlen(name, 32));
}

// Every active side record after the first `sides` becomes inactive.
void limit_sides(uint8_t* bytes, size_t size, uint32_t sides) {
    if (sides < 2 || sides > 7 || size < kSidesBytes) return;
    uint32_t active = 0;
    for (size_t r = 0; r < kSideRecords; ++r) {
        uint8_t& flag = bytes[r * kSideRecord];
        if (flag == 0) continue;
        if (++active > sides) flag = 0;
    }
}

struct FreeBytes {
    void operator()(uint8_t* p) const { std::free(p); }
};

// What the copy changes and what went wrong.
struct Copy {
    uint32_t world, sides, seed;
    char* why;
    size_t why_cap;
    bool fail(const char* path, const char* reason) const {
        if (why && why_cap > 0)
            std::snprintf(why, why_cap, "cannot copy '%s': %s", toskavel_text::escaped(path).c_str(), reason);
        return false;
    }
};

// Copies one scenario file, read within its format's limit (a sparse giant
// is refused unread), through the atomic writer; *copied tells whether it
// was. A name that is not a regular file is no file of the scenario and is
// left out, as the scenario reader leaves it out.
bool copy_scenario_file(const Copy& c, const char* from, const char* to, const char* name, int32_t index,
                        bool* copied) {
    char src[TOSKAVEL_MENU_PATH_MAX], dst[TOSKAVEL_MENU_PATH_MAX];
    if (!join(src, sizeof src, from, name) || !join(dst, sizeof dst, to, name))
        return c.fail(from, std::strerror(ENAMETOOLONG));
    uint8_t* raw = nullptr;
    size_t size = 0;
    toskavel_read_result read{};
    const uint32_t i = static_cast<uint32_t>(index);
    if (toskavel_read_file(src, toskavel_scenario_file_max(i), &raw, &size, &read) != TOSKAVEL_OK) {
        if (read.fault == TOSKAVEL_READ_NOT_REGULAR) return true;
        char reason[128];
        toskavel_read_result_text(&read, reason, sizeof reason);
        return c.fail(src, reason);
    }
    const std::unique_ptr<uint8_t, FreeBytes> bytes(raw);
    if (i == TOSKAVEL_SCN_SCENARIO) rename_copy(bytes.get(), size, c.world, c.seed);
    if (i == TOSKAVEL_SCN_SIDES) limit_sides(bytes.get(), size, c.sides);
    int e = 0;
    if (toskavel_file_write_atomic(dst, bytes.get(), size, &e, 0600) != TOSKAVEL_OK)
        return c.fail(dst, std::strerror(e ? e : EIO));
    *copied = true;
    return true;
}

// The scenario's own files, each once: of names that differ only in letter
// case the byte-wise first that is a regular file, the one the scenario
// reader's index takes (a folder named MAP.DAT beside the file map.dat
// hides nothing).
bool copy_folder(const Copy& c, const char* source, const char* target) {
    DIR* d = opendir(source);
    if (!d) return c.fail(source, std::strerror(errno));
    std::vector<std::string> names;
    try {
        while (const dirent* e = readdir(d))
            if (scenario_file_index(e->d_name) >= 0) names.emplace_back(e->d_name);
    } catch (const std::bad_alloc&) {
        closedir(d);
        return c.fail(source, std::strerror(ENOMEM));
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    bool copied[TOSKAVEL_SCN_FILE_COUNT] = {};
    for (const std::string& name : names) {
        const int32_t index = scenario_file_index(name.c_str());
        if (copied[index]) continue;
        if (!copy_scenario_file(c, source, target, name.c_str(), index, &copied[index])) return false;
    }
    return true;
}

bool in_class(int32_t map_w, uint32_t size) {
    switch (size) {
    case TOSKAVEL_RANDOM_SMALL: return map_w <= 68;
    case TOSKAVEL_RANDOM_MEDIUM: return map_w >= 69 && map_w <= 95;
    default: return map_w >= 96;
    }
}

}  // namespace

size_t toskavel_scenario_dat_title(const uint8_t* bytes, size_t size, char* out, size_t cap) {
    if (!out || cap == 0) return 0;
    out[0] = '\0';
    if (!bytes) return 0;
    printable_run(bytes, size, kTitleOffset, kTitleMax, out, cap);
    return std::strlen(out);
}

int32_t toskavel_menu_scenario_from_bytes(const uint8_t* scenario, size_t scenario_size, const uint8_t* sides,
                                          size_t sides_size, const char* folder, toskavel_menu_scenario* out) {
    if (!scenario || !out || scenario_size < kScenarioMinimum) return 0;
    const size_t size = std::min(scenario_size, kScenarioHead);
    *out = toskavel_menu_scenario{};
    toskavel_text::copy(out->folder, sizeof out->folder, std::string_view(folder ? folder : ""));
    const uint16_t w = toskavel_bytes::le16(scenario + 25);
    const uint16_t h = toskavel_bytes::le16(scenario + 27);
    out->map_w = w >= 1 && w <= 300 ? w : 85;
    out->map_h = h >= 1 && h <= 300 ? h : 80;
    toskavel_scenario_dat_title(scenario, size, out->title, sizeof out->title);
    if (out->title[0] == '\0') toskavel_text::copy(out->title, sizeof out->title, std::string_view(out->folder));
    int32_t active = 0;
    if (sides && sides_size >= kSidesBytes)
        for (size_t r = 0; r < kSideRecords; ++r)
            if (sides[r * kSideRecord] != 0) ++active;
    out->side_count = active > 0 ? active : 8;
    return 1;
}

int32_t toskavel_menu_listed_scenario(const toskavel_menu_scenario* list, int32_t count, const char* name) {
    if (!list || !name || !name[0]) return -1;
    for (int32_t i = 0; i < count; ++i) {
        // The listed folder field is cut short; the path holds the whole name.
        const char* cut = std::strrchr(list[i].path, '/');
        if (toskavel_text::equal_fold(cut ? cut + 1 : list[i].path, name)) return i;
    }
    return -1;
}

namespace {

bool own_name_is(const toskavel_menu_scenario& s, const char* name) {
    char real[PATH_MAX];
    return realpath(s.path, real) && toskavel_text::equal_fold(std::strrchr(real, '/') + 1, name);
}

}  // namespace

int32_t toskavel_menu_saved_scenario(const toskavel_menu_scenario* list, int32_t count, const char* name,
                                     const char* alias) {
    if (!list || !name || !name[0]) return -1;
    count = std::min(count, TOSKAVEL_MENU_MAX_SCENARIOS);
    if (alias && alias[0])
        for (int32_t i = 0; i < count; ++i) {
            const char* cut = std::strrchr(list[i].path, '/');
            if (toskavel_text::equal_fold(cut ? cut + 1 : list[i].path, alias) && own_name_is(list[i], name)) return i;
        }
    const int32_t listed = toskavel_menu_listed_scenario(list, count, name);
    if (listed >= 0) return listed;
    // A save names the folder by its own name, which a listed link hides.
    for (int32_t i = 0; i < count; ++i)
        if (own_name_is(list[i], name)) return i;
    return -1;
}

int32_t toskavel_menu_campaign_from_bytes(const uint8_t* bytes, size_t size, const char* folder,
                                          toskavel_menu_campaign* out) {
    if (!bytes || !out || size < kCampaignMinimum) return 0;
    size = std::min(size, kCampaignRead);
    *out = toskavel_menu_campaign{};
    printable_run(bytes, size, 9, 31, out->title, sizeof out->title);
    if (out->title[0] == '\0')
        toskavel_text::copy(out->title, sizeof out->title, std::string_view(folder ? folder : ""));
    const uint16_t chapters = toskavel_bytes::le16(bytes + 44);
    out->chapters = chapters >= 1 && chapters <= 32 ? chapters : 8;
    // The code as the campaign reader and the campaign tool read it, so that
    // the menus start the episode they would.
    toskavel_campaign campaign{};
    out->code_status = toskavel_campaign_parse(bytes, size, &campaign);
    if (out->code_status == TOSKAVEL_OK)
        toskavel_text::copy(out->first_code, sizeof out->first_code,
                            std::string_view(toskavel_campaign_scenario_code(&campaign, 0)));
    return 1;
}

int32_t toskavel_menu_scan_scenarios_in(const toskavel_vfs* index, toskavel_menu_scenario* out, int32_t cap) {
    if (!index || !out || cap <= 0) return 0;
    const int32_t limit = std::min(cap, TOSKAVEL_MENU_MAX_SCENARIOS);
    int32_t count = 0;
    each_folder(index, "scenario", "scenario.dat", [&](const char* path, const char* name, const char* dat) {
        if (read_scenario(path, name, dat, &out[count])) ++count;
        return count < limit;
    });
    std::sort(out, out + count, title_before);
    return count;
}

int32_t toskavel_menu_scan_campaigns_in(const toskavel_vfs* index, toskavel_menu_campaign* out, int32_t cap) {
    if (!index || !out || cap <= 0) return 0;
    const int32_t limit = std::min(cap, TOSKAVEL_MENU_MAX_CAMPAIGNS);
    int32_t count = 0;
    each_folder(index, "campaign", "campaign.dat", [&](const char* path, const char* name, const char* dat) {
        if (read_campaign(path, name, dat, &out[count])) ++count;
        return count < limit;
    });
    return count;
}

int32_t toskavel_menu_scan_scenarios(const char* data_root, toskavel_menu_scenario* out, int32_t cap) {
    toskavel_vfs* index = nullptr;
    if (!data_root || toskavel_vfs_open(&index, data_root, nullptr, nullptr) != TOSKAVEL_OK) return 0;
    const toskavel_vfs_owner owner(index);
    return toskavel_menu_scan_scenarios_in(index, out, cap);
}

int32_t toskavel_menu_scan_campaigns(const char* data_root, toskavel_menu_campaign* out, int32_t cap) {
    toskavel_vfs* index = nullptr;
    if (!data_root || toskavel_vfs_open(&index, data_root, nullptr, nullptr) != TOSKAVEL_OK) return 0;
    const toskavel_vfs_owner owner(index);
    return toskavel_menu_scan_campaigns_in(index, out, cap);
}

namespace {

// The folder's entries, byte-wise sorted, but "." and "..".
std::vector<std::string> sorted_entries(const char* dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir);
    if (!d) return names;
    try {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    } catch (const std::bad_alloc&) {
        names.clear();
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

bool same_folder(const char* a, const char* b) {
    struct stat x {
    }, y{};
    return stat(a, &x) == 0 && stat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// The folder the index takes for the scenario folder `name` (its
// SCENARIO.DAT's folder), into `kept`; false when it holds none.
bool indexed_folder(const toskavel_vfs* index, const std::string& name, char* kept, size_t cap) {
    const std::string request = "SCENARIO/" + name + "/SCENARIO.DAT";
    if (toskavel_vfs_resolve(index, request.c_str(), kept, cap) != TOSKAVEL_OK) return false;
    char* end = std::strrchr(kept, '/');
    if (!end) return false;
    *end = '\0';
    return true;
}

}  // namespace

int32_t toskavel_menu_scenarios_left_out(const char* data_root, const toskavel_vfs* index, toskavel_menu_left_out* out,
                                         int32_t cap) {
    if (!data_root || !index) return 0;
    int32_t found = 0;
    each_spelling(data_root, "SCENARIO", [&](const char* scenarios) {
        for (const std::string& name : sorted_entries(scenarios)) {
            if (name[0] == '.') continue;
            char folder[TOSKAVEL_MENU_PATH_MAX], dat[TOSKAVEL_MENU_PATH_MAX], kept[TOSKAVEL_MENU_PATH_MAX];
            std::array<uint8_t, kScenarioMinimum> head{};
            if (!join(folder, sizeof folder, scenarios, name.c_str()) ||
                !toskavel_menu_find_entry(folder, "SCENARIO.DAT", dat, sizeof dat) ||
                read_prefix(dat, head.data(), head.size()) < static_cast<ssize_t>(kScenarioMinimum))
                continue;
            // Reached through links to a folder indexed under another path,
            // or the same folder: nothing is hidden.
            if (!indexed_folder(index, name, kept, sizeof kept) || same_folder(folder, kept)) continue;
            if (out && found < cap) {
                toskavel_text::copy(out[found].path, sizeof out[found].path, std::string_view(folder));
                toskavel_text::copy(out[found].kept, sizeof out[found].kept, std::string_view(kept));
            }
            ++found;
        }
        return true;
    });
    return found;
}

int32_t toskavel_menu_find_scenario(const char* data_root, const char* name, const toskavel_menu_scenario* list,
                                    int32_t count, char* out, size_t cap) {
    if (!out || cap == 0) return 0;
    out[0] = '\0';
    if (!name || !name[0]) return 0;
    const int32_t i = toskavel_menu_listed_scenario(list, std::min(count, TOSKAVEL_MENU_MAX_SCENARIOS), name);
    if (i >= 0) {
        if (toskavel_text::copy(out, cap, std::string_view(list[i].path)) == std::strlen(list[i].path)) return 1;
        out[0] = '\0';
        return 0;
    }
    bool found = false;
    each_spelling(data_root, "SCENARIO", [&](const char* folder) {
        found = toskavel_menu_find_entry(folder, name, out, cap) != 0;
        return !found;
    });
    if (!found) out[0] = '\0';
    return found ? 1 : 0;
}

int32_t toskavel_campaign_first_scenario(const char* data_root, const char* code, const toskavel_menu_scenario* list,
                                         int32_t count, char* out, size_t cap) {
    return toskavel_menu_find_scenario(data_root, code, list, count, out, cap);
}

int32_t toskavel_random_map_source(const toskavel_menu_scenario* list, int32_t count, uint32_t size, uint32_t seed) {
    if (!list || count <= 0) return -1;
    const int32_t listed = std::min(count, TOSKAVEL_MENU_MAX_SCENARIOS);
    int32_t candidates[TOSKAVEL_MENU_MAX_SCENARIOS];
    int32_t n = 0;
    for (int32_t i = 0; i < listed; ++i)
        if (in_class(list[i].map_w, size)) candidates[n++] = i;
    return n > 0 ? candidates[seed % static_cast<uint32_t>(n)]
                 : static_cast<int32_t>(seed % static_cast<uint32_t>(listed));
}

int32_t toskavel_random_map_prepare(const toskavel_menu_scenario* list, int32_t count, uint32_t size, uint32_t world,
                                    uint32_t sides, uint32_t seed, char* out, size_t cap, char* why, size_t why_cap) {
    if (why && why_cap > 0) why[0] = '\0';
    if (!list || count <= 0 || !out || cap == 0) return 0;
    const int32_t source = toskavel_random_map_source(list, count, size, seed);
    const Copy copy{world, sides, seed, why, why_cap};
    char folder[TOSKAVEL_MENU_PATH_MAX];
    int e = 0;
    if (!make_private_folder(folder, sizeof folder, &e)) {
        if (why && why_cap > 0)
            std::snprintf(why, why_cap, "cannot make a folder in '%s': %s",
                          toskavel_text::escaped(random_map_base()).c_str(), std::strerror(e));
        return 0;
    }
    if (!copy_folder(copy, list[source].path, folder) || std::strlen(folder) >= cap) {
        toskavel_random_map_remove(folder);
        return 0;
    }
    std::memcpy(out, folder, std::strlen(folder) + 1);
    return 1;
}

namespace {

// Removes what a random-map folder holds (only names directly in it: links
// are removed, never followed) and then the folder. A link in place of the
// folder is not entered.
void remove_folder_at(int parent, const char* name) {
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (DIR* d = fdopendir(fd)) {
        while (const dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            unlinkat(dirfd(d), e->d_name, 0);
        }
        closedir(d);
    } else {
        close(fd);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// The process id in a name "random-map-<pid>-XXXXXX", or 0.
pid_t random_map_owner(const char* name) {
    const size_t prefix = std::strlen(kRandomPrefix);
    if (std::strncmp(name, kRandomPrefix, prefix) != 0) return 0;
    const char* p = name + prefix;
    uint64_t pid = 0;
    size_t digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits) pid = pid * 10 + static_cast<uint64_t>(*p - '0');
    if (digits == 0 || *p != '-' || std::strlen(p + 1) != 6 || pid == 0 || pid > INT32_MAX) return 0;
    return static_cast<pid_t>(pid);
}

}  // namespace

void toskavel_random_map_remove(const char* dir) {
    if (!dir || !dir[0]) return;
    const std::string path(dir);
    const size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    remove_folder_at(fd, slash == std::string::npos ? dir : dir + slash + 1);
    close(fd);
}

int32_t toskavel_random_map_sweep() {
    const std::string base = random_map_base();
    DIR* d = opendir(base.c_str());
    if (!d) return 0;
    int32_t removed = 0;
    while (const dirent* e = readdir(d)) {
        const pid_t owner = random_map_owner(e->d_name);
        if (owner == 0 || owner == getpid()) continue;
        struct stat st {};
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        // Only a process that is gone; one we may not signal still runs.
        if (kill(owner, 0) == 0 || errno != ESRCH) continue;
        remove_folder_at(dirfd(d), e->d_name);
        ++removed;
    }
    closedir(d);
    return removed;
}
