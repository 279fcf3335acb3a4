#include "engine/menus/scenario_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/menus/menu_draw.h"
#include "lib/core/bytes.h"
#include "lib/core/file_read.h"
#include "lib/core/text.h"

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
constexpr size_t kCopyChunk = 4096;
constexpr const char* kWorldNames[] = {"Random Continents", "Random Archipelago", "Random Pangaea", "Random Highlands"};

// The first bytes of a regular file, up to n, or -1 when it is not one or
// cannot be read. Never blocks on a pipe.
ssize_t read_prefix(const char* path, uint8_t* buf, size_t n) {
    size_t got = 0;
    if (toskavel_read_file_prefix(path, buf, n, &got, nullptr) != TOSKAVEL_OK) return -1;
    return static_cast<ssize_t>(got);
}

bool write_prefix(const char* path, const uint8_t* buf, size_t n) {
    const int fd = open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = pwrite(fd, buf, n, 0) == static_cast<ssize_t>(n);
    return close(fd) == 0 && ok;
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

bool read_scenario(const char* folder_path, const char* name, toskavel_menu_scenario* s) {
    std::array<uint8_t, kScenarioHead> head{};
    const size_t got = read_entry(folder_path, "SCENARIO.DAT", head.data(), head.size());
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

bool read_campaign(const char* folder_path, toskavel_menu_campaign* c, const char* name) {
    std::array<uint8_t, kCampaignRead> bytes{};
    const size_t got = read_entry(folder_path, "CAMPAIGN.DAT", bytes.data(), bytes.size());
    if (!toskavel_menu_campaign_from_bytes(bytes.data(), got, name, c)) return false;
    toskavel_text::copy(c->path, sizeof c->path, std::string_view(folder_path));
    if (!toskavel_menu_find_entry(folder_path, "CAMPAIGN.PCX", c->picture_path, sizeof c->picture_path))
        c->picture_path[0] = '\0';
    return true;
}

// Calls visit(path, name) for each entry of data_root's folder `sub` (found
// ignoring letter case) not starting with '.', until it returns false.
template <typename Visit>
void each_entry(const char* data_root, const char* sub, Visit visit) {
    char dir[TOSKAVEL_MENU_PATH_MAX];
    if (!data_root || !toskavel_menu_find_entry(data_root, sub, dir, sizeof dir)) return;
    DIR* d = opendir(dir);
    if (!d) return;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        char path[TOSKAVEL_MENU_PATH_MAX];
        if (!join(path, sizeof path, dir, e->d_name)) continue;
        if (!visit(path, e->d_name)) break;
    }
    closedir(d);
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

bool make_private_folder(char* out, size_t cap) {
    std::string base;
    if (!cache_folder(&base)) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    }
    std::string pattern = base + "/random-map-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    if (pattern.size() >= cap) {
        rmdir(pattern.c_str());
        return false;
    }
    std::memcpy(out, pattern.c_str(), pattern.size() + 1);
    return true;
}

// Copies one regular file whole into the folder `to` under the same name.
bool copy_file(int from_dir, int to_dir, const char* name) {
    const int in = openat(from_dir, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    const int out = openat(to_dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = out >= 0;
    std::array<uint8_t, kCopyChunk> chunk{};
    while (ok) {
        const ssize_t got = read(in, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = write(out, chunk.data(), static_cast<size_t>(got)) == got;
    }
    close(in);
    if (out >= 0 && close(out) != 0) ok = false;
    return ok;
}

bool is_regular_at(int dir, const char* name) {
    struct stat st {};
    return fstatat(dir, name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

bool copy_folder(const char* source, const char* target) {
    DIR* d = opendir(source);
    if (!d) return false;
    const int to = open(target, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = to >= 0;
    while (ok) {
        const dirent* e = readdir(d);
        if (!e) break;
        // Sub-folders are no part of a scenario; every file must copy whole.
        if (e->d_name[0] == '.' || !is_regular_at(dirfd(d), e->d_name)) continue;
        ok = copy_file(dirfd(d), to, e->d_name);
    }
    if (to >= 0) close(to);
    closedir(d);
    return ok;
}

void rename_copy(const char* folder, uint32_t world, uint32_t seed) {
    char dat[TOSKAVEL_MENU_PATH_MAX];
    if (!toskavel_menu_find_entry(folder, "SCENARIO.DAT", dat, sizeof dat)) return;
    std::array<uint8_t, kScenarioHead> head{};
    if (read_prefix(dat, head.data(), head.size()) != static_cast<ssize_t>(head.size())) return;
    char name[33] = {};
    std::snprintf(name, sizeof name, "%s #%u", kWorldNames[world % 4], seed % 1000);
    std::memset(head.data() + 56, 0, 32);
    std::memcpy(head.data() + 56, name, strnlen(name, 32));
    write_prefix(dat, head.data(), head.size());
}

void limit_sides(const char* folder, uint32_t sides) {
    if (sides < 2 || sides > 7) return;
    char path[TOSKAVEL_MENU_PATH_MAX];
    if (!toskavel_menu_find_entry(folder, "SIDES.DAT", path, sizeof path)) return;
    std::array<uint8_t, kSidesBytes> bytes{};
    if (read_prefix(path, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return;
    uint32_t active = 0;
    for (size_t r = 0; r < kSideRecords; ++r) {
        uint8_t& flag = bytes[r * kSideRecord];
        if (flag == 0) continue;
        if (++active > sides) flag = 0;
    }
    write_prefix(path, bytes.data(), bytes.size());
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
    printable_run(bytes, size, 46, 8, out->first_code, sizeof out->first_code);
    return 1;
}

int32_t toskavel_menu_scan_scenarios(const char* data_root, toskavel_menu_scenario* out, int32_t cap) {
    if (!out || cap <= 0) return 0;
    const int32_t limit = std::min(cap, TOSKAVEL_MENU_MAX_SCENARIOS);
    int32_t count = 0;
    each_entry(data_root, "SCENARIO", [&](const char* path, const char* name) {
        if (read_scenario(path, name, &out[count])) ++count;
        return count < limit;
    });
    std::sort(out, out + count, title_before);
    return count;
}

int32_t toskavel_menu_scan_campaigns(const char* data_root, toskavel_menu_campaign* out, int32_t cap) {
    if (!out || cap <= 0) return 0;
    const int32_t limit = std::min(cap, TOSKAVEL_MENU_MAX_CAMPAIGNS);
    int32_t count = 0;
    each_entry(data_root, "CAMPAIGN", [&](const char* path, const char* name) {
        if (read_campaign(path, &out[count], name)) ++count;
        return count < limit;
    });
    return count;
}

int32_t toskavel_campaign_first_scenario(const char* data_root, const char* code, const toskavel_menu_scenario* list,
                                         int32_t count, char* out, size_t cap) {
    if (!out || cap == 0) return 0;
    char scenarios[TOSKAVEL_MENU_PATH_MAX];
    if (data_root && code && code[0] && toskavel_menu_find_entry(data_root, "SCENARIO", scenarios, sizeof scenarios) &&
        toskavel_menu_find_entry(scenarios, code, out, cap)) {
        struct stat st {};
        if (stat(out, &st) == 0 && S_ISDIR(st.st_mode)) return 1;
    }
    if (list && count > 0 && list[0].path[0] &&
        toskavel_text::copy(out, cap, std::string_view(list[0].path)) == std::strlen(list[0].path))
        return 1;
    out[0] = '\0';
    return 0;
}

int32_t toskavel_random_map_prepare(const toskavel_menu_scenario* list, int32_t count, uint32_t size, uint32_t world,
                                    uint32_t sides, uint32_t seed, char* out, size_t cap) {
    if (!list || count <= 0 || !out || cap == 0) return 0;
    const int32_t listed = std::min(count, TOSKAVEL_MENU_MAX_SCENARIOS);
    int32_t candidates[TOSKAVEL_MENU_MAX_SCENARIOS];
    int32_t n = 0;
    for (int32_t i = 0; i < listed; ++i)
        if (in_class(list[i].map_w, size)) candidates[n++] = i;
    const int32_t source = n > 0 ? candidates[seed % static_cast<uint32_t>(n)]
                                 : static_cast<int32_t>(seed % static_cast<uint32_t>(listed));
    char folder[TOSKAVEL_MENU_PATH_MAX];
    if (!make_private_folder(folder, sizeof folder)) return 0;
    if (!copy_folder(list[source].path, folder) || std::strlen(folder) >= cap) {
        toskavel_random_map_remove(folder);
        return 0;
    }
    rename_copy(folder, world, seed);
    limit_sides(folder, sides);
    std::memcpy(out, folder, std::strlen(folder) + 1);
    return 1;
}

void toskavel_random_map_remove(const char* dir) {
    if (!dir || !dir[0]) return;
    if (DIR* d = opendir(dir)) {
        while (const dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            unlinkat(dirfd(d), e->d_name, 0);
        }
        closedir(d);
    }
    rmdir(dir);
}
