#include "lib/game/gamedata.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "lib/core/sha256.h"
#include "lib/game/game.h"
#include "lib/formats/rul.h"
#include "lib/formats/vfs.h"

namespace {

// Record files hold a few records; files far above that are refused before
// they are read.
constexpr uint64_t kMaxRecordFile = uint64_t{16} << 20;

// Longest relative path the catalogue looks at; a longer one would have to
// be cut, and a cut path names another file, so it is skipped.
constexpr size_t kMaxPath = 255;

// Fix 11 ("neutrals") switches the strong neutral garrisons on.
constexpr toskavel_codepatch_fix kFixStrongNeutrals = 11;

// True when path lies below the top-level directory dir (at any depth).
bool under_dir(std::string_view path, std::string_view dir) {
    return path.size() > dir.size() && path.substr(0, dir.size()) == dir && path[dir.size()] == '/';
}

// True when the file name ends in '.' + ext with at least one character
// before the dot.
bool has_ext(std::string_view path, std::string_view ext) {
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.size() > ext.size() + 1 && name[name.size() - ext.size() - 1] == '.' &&
           name.substr(name.size() - ext.size()) == ext;
}

// The file's base name up to its last dot (a leading dot does not count),
// cut to fit out.
void stem_of(std::string_view path, char (&out)[TOSKAVEL_GAMEDATA_STEM]) {
    const size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    const size_t n = name.size() < TOSKAVEL_GAMEDATA_STEM - 1 ? name.size() : TOSKAVEL_GAMEDATA_STEM - 1;
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

// A record as it goes into its kind's digest: its stem (which binds items
// and spells), its size and its bytes.
void digest_record(toskavel_sha256* ctx, const char* stem, const uint8_t* bytes, size_t size) {
    toskavel_sha256_update(ctx, stem, std::strlen(stem) + 1);
    uint8_t le[8];
    for (int i = 0; i < 8; ++i) le[i] = static_cast<uint8_t>(static_cast<uint64_t>(size) >> (8 * i));
    toskavel_sha256_update(ctx, le, sizeof le);
    toskavel_sha256_update(ctx, bytes, size);
}

template <typename Record, typename Reader>
void load_kind(const toskavel_vfs* vfs, std::string_view dir, std::string_view ext, Record* table,
               char (*stems)[TOSKAVEL_GAMEDATA_STEM], uint64_t capacity, uint64_t& count, uint64_t& rejected,
               uint8_t (&digest)[32], Reader reader) {
    toskavel_sha256 ctx;
    toskavel_sha256_init(&ctx);
    // With an overlay a path can be listed twice (base and overlay); the read
    // goes to the overlay file either way, so the second listing is skipped.
    std::unordered_set<std::string> seen;
    const uint64_t entries = toskavel_vfs_entry_count(vfs);
    char path[kMaxPath + 2];
    for (uint64_t i = 0; i < entries; ++i) {
        if (toskavel_vfs_entry(vfs, i, path, sizeof path) != TOSKAVEL_OK) continue;
        const std::string_view p(path);
        if (p.size() > kMaxPath) continue;
        if (!under_dir(p, dir) || !has_ext(p, ext)) continue;
        if (!seen.emplace(p).second) continue;
        if (count >= capacity) {
            ++rejected;
            continue;
        }
        uint8_t* bytes = nullptr;
        size_t size = 0;
        if (toskavel_vfs_read_file_max(vfs, path, kMaxRecordFile, &bytes, &size) != TOSKAVEL_OK) {
            ++rejected;
            continue;
        }
        const toskavel_status st = reader(bytes, static_cast<uint64_t>(size), &table[count]);
        if (st != TOSKAVEL_OK) {
            std::free(bytes);
            table[count] = Record{};
            ++rejected;
            continue;
        }
        stem_of(p, stems[count]);
        digest_record(&ctx, stems[count], bytes, size);
        std::free(bytes);
        ++count;
    }
    toskavel_sha256_final(&ctx, digest);
}

template <typename T, size_t N>
void clear_all(T (&a)[N]) {
    for (auto& x : a) x = T{};
}

void clear(toskavel_gamedata* d) {
    clear_all(d->arms);
    clear_all(d->hers);
    clear_all(d->spells);
    clear_all(d->items);
    std::memset(d->arm_stems, 0, sizeof d->arm_stems);
    std::memset(d->her_stems, 0, sizeof d->her_stems);
    std::memset(d->spell_stems, 0, sizeof d->spell_stems);
    std::memset(d->item_stems, 0, sizeof d->item_stems);
    for (auto& p : d->spell_stem_ptrs) p = nullptr;
    d->arm_count = d->arm_rejected = 0;
    d->her_count = d->her_rejected = 0;
    d->spell_count = d->spell_rejected = 0;
    d->item_count = d->item_rejected = 0;
    d->rules_loaded = 0;
    d->rules = toskavel_rules{};
    d->rules_read_status = TOSKAVEL_OK;
    d->rules_status = TOSKAVEL_OK;
    d->rules_line = 0;
    std::memset(d->digests, 0, sizeof d->digests);
    d->loaded = 0;
}

void load_rules(toskavel_gamedata* d, const toskavel_vfs* vfs, const char* rules_path) {
    if (!rules_path || rules_path[0] == '\0') return;
    uint8_t* bytes = nullptr;
    size_t size = 0;
    d->rules_read_status = toskavel_vfs_read_file_max(vfs, rules_path, TOSKAVEL_GAMEDATA_MAX_RULES, &bytes, &size);
    if (d->rules_read_status != TOSKAVEL_OK) return;
    toskavel_rul doc{};
    d->rules_status = toskavel_rul_parse(reinterpret_cast<const char*>(bytes), size, &doc, &d->rules_line);
    if (d->rules_status == TOSKAVEL_OK) d->rules_status = toskavel_rules_load(&doc, &d->rules);
    if (d->rules_status == TOSKAVEL_OK) {
        d->rules_loaded = 1;
        toskavel_sha256_compute(bytes, size, d->digests[TOSKAVEL_GAMEDATA_DIGESTS - 1]);
    }
    std::free(bytes);
    // The model copies what it needs; the document is not kept.
    toskavel_rul_free(&doc);
    if (!d->rules_loaded) d->rules = toskavel_rules{};
}

}  // namespace

toskavel_status toskavel_gamedata_load(toskavel_gamedata* data, const toskavel_vfs* vfs, const char* rules_path) {
    if (!data || !vfs) return TOSKAVEL_INVALID;
    clear(data);
    load_kind(vfs, "army", "arm", data->arms, data->arm_stems, TOSKAVEL_GAMEDATA_ARMS, data->arm_count,
              data->arm_rejected, data->digests[0], toskavel_arm_read);
    load_kind(vfs, "hero", "her", data->hers, data->her_stems, TOSKAVEL_GAMEDATA_HERS, data->her_count,
              data->her_rejected, data->digests[1], toskavel_her_read);
    load_kind(vfs, "spell", "spl", data->spells, data->spell_stems, TOSKAVEL_GAMEDATA_SPELLS, data->spell_count,
              data->spell_rejected, data->digests[2], toskavel_spl_read_lenient);
    load_kind(vfs, "items", "itm", data->items, data->item_stems, TOSKAVEL_GAMEDATA_ITEMS, data->item_count,
              data->item_rejected, data->digests[3], toskavel_itm_read);
    load_rules(data, vfs, rules_path);
    for (uint64_t i = 0; i < data->spell_count; ++i) data->spell_stem_ptrs[i] = data->spell_stems[i];
    data->loaded = 1;
    return TOSKAVEL_OK;
}

void toskavel_gamedata_cfg(const toskavel_gamedata* data, toskavel_game_config* cfg, const toskavel_codepatch* set) {
    if (!cfg) return;
    if (!data || !data->loaded) {
        cfg->strong_neutrals = 0;
        return;
    }
    cfg->strong_neutrals = set && toskavel_codepatch_enabled(set, kFixStrongNeutrals) ? 1 : 0;
    cfg->rules = data->rules_loaded ? &data->rules : nullptr;
    cfg->arms = data->arms;
    cfg->arm_count = data->arm_count;
    cfg->hers = data->hers;
    cfg->her_count = data->her_count;
    cfg->items = data->items;
    cfg->item_count = data->item_count;
    cfg->spells = data->spells;
    cfg->spell_stems = data->spell_stem_ptrs;
    cfg->spell_count = data->spell_count;
}

const char* toskavel_gamedata_spl_stem(const toskavel_gamedata* data, uint64_t i) {
    if (!data || i >= data->spell_count) return "";
    return data->spell_stems[i];
}
