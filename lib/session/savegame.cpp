/*
 * Writes and reads a save file: the bytes "TKSV", a version and a section count, then a directory
 * of entries (type, offset, length, SHA-256 digest of the section), then the sections themselves
 * in type order. Saving first plans every section's size from the view, lays the sections out
 * right after the directory, has each section's owner write its bytes, and only then writes the
 * header and the digested directory. Loading reads the directory, checks each section's shape,
 * settles where heroes and quests go, decodes diplomacy and seats into temporaries and loads the
 * campaign and game; the view's other records are written only after the game has loaded. The
 * check functions test a file without a game to load into, and the single-section readers fetch
 * the scenario names and records from a file whose directory reads whole.
 */
#include "lib/session/savegame.h"

#include <cstring>
#include <memory>
#include <new>

#include "lib/core/bytes.h"
#include "lib/core/text.h"
#include "lib/game/campaign_game.h"
#include "lib/mechanics/diplomacy.h"
#include "lib/game/game.h"
#include "lib/mechanics/hero_save.h"
#include "lib/session/seat_file.h"
#include "lib/session/seats.h"
#include "lib/session/session_seats.h"
#include "lib/core/sha256.h"

namespace {

using toskavel_bytes::LeReader;
using toskavel_bytes::LeWriter;

// Section types run 1..kTypes; every array indexed by type has kTypes + 1 entries, so index 0 is
// never used.
constexpr uint32_t kTypes = 15;

// A directory entry of any other type, 0 included, makes the file invalid.
bool known_type(uint32_t type) { return type >= 1 && type <= kTypes; }

// A fixed text field whose last byte counts as NUL (a short section reads
// as empty text and marks the cursor).
template <size_t N>
void rstr(LeReader& r, uint64_t width, char (&dst)[N]) {
    // The cursor always moves by the full width, so the fixed field layout holds whatever the
    // text; width 33 keeps at most 32 characters.
    toskavel_text::copy(dst, N, r.skip(width), width - 1);
}

void wstr(LeWriter& w, const char* s, uint64_t width) {
    const uint64_t len = std::strlen(s);
    // Always exactly `width` bytes: up to width - 1 bytes of s, then zeros, so the last byte is
    // always 0; a longer string is cut, e.g. a 20-character stem in width 17 keeps 16.
    for (uint64_t i = 0; i < width; ++i) w.u8(i + 1 < width && i < len ? static_cast<uint8_t>(s[i]) : 0);
}

bool hero_state_ok(const toskavel_hero* heroes, uint32_t count) {
    if (count > TOSKAVEL_SAVEGAME_MAX_HEROES) return false;
    // With count 0 the array may be null; otherwise a zero save size from the hero owner counts as
    // refusal.
    return count == 0 || (heroes && toskavel_heroes_save_size(heroes, count) != 0);
}

// A scenario name as a save records it: 1..255 bytes, none of them a
// control byte or '/'.
bool scenario_bytes_ok(const uint8_t* p, uint64_t len) {
    if (len == 0 || len > TOSKAVEL_SAVEGAME_SCENARIO_MAX) return false;
    for (uint64_t i = 0; i < len; ++i)
        if (p[i] < 32 || p[i] == 127 || p[i] == '/') return false;
    return true;
}

// A null or empty name means no scenario section, and then no alias section either.
bool has_scenario(const toskavel_savegame_view* v) { return v->scenario && v->scenario[0]; }

// The records section: the catalogue byte (0 or 1), then the rules path,
// which no control byte breaks and which only the catalogue brings.
bool records_bytes_ok(const uint8_t* p, uint64_t len) {
    if (len == 0 || len > 1 + TOSKAVEL_SAVEGAME_RULES_MAX || p[0] > 1) return false;
    // A record without the catalogue must be the single byte 0: {0} passes, {0, 'a'} does not;
    // with the catalogue an empty rules path is allowed.
    if (p[0] == 0 && len > 1) return false;
    for (uint64_t i = 1; i < len; ++i)
        if (p[i] < 32 || p[i] == 127) return false;
    return true;
}

// The digests are read only beside records that name the catalogue, the
// only ones they are written with.
void read_records(const uint8_t* p, uint64_t len, const uint8_t* digests, toskavel_save_records* out) {
    *out = toskavel_save_records{};
    out->catalogue = p[0];
    toskavel_text::copy(out->rules, sizeof out->rules, p + 1, static_cast<size_t>(len - 1));
    // A digests section beside a record whose catalogue byte is 0 is ignored and digested stays 0.
    if (!digests || !out->catalogue) return;
    out->digested = 1;
    std::memcpy(out->digests, digests, sizeof out->digests);
}

const toskavel_codepatch* switch_set(const toskavel_savegame_view* v) {
    // The view's own switches win over the game's; plan writes the switches section when either is
    // present.
    return v->switches ? v->switches : v->game->switches;
}

// Planned size of each section (0: not written), in type order.
bool plan(const toskavel_savegame_view* v, uint64_t (&sizes)[kTypes + 1]) {
    // Size 0 marks a section that is not written, so every entry starts at 0.
    for (auto& s : sizes) s = 0;
    if (!v || !v->game) return false;
    if (v->compact_count > TOSKAVEL_SAVEGAME_MAX_COMPACT || v->quest_count > TOSKAVEL_SAVEGAME_MAX_QUEST_SIDES)
        return false;
    if (!hero_state_ok(v->heroes, v->hero_count)) return false;
    sizes[TOSKAVEL_SAVE_GAME] = toskavel_game_save_size(v->game);
    // A zero size from the game owner means it cannot be saved, and the whole save fails.
    if (sizes[TOSKAVEL_SAVE_GAME] == 0) return false;
    if (switch_set(v)) sizes[TOSKAVEL_SAVE_SWITCHES] = TOSKAVEL_SAVEGAME_SWITCHES_SIZE;
    if (v->campaign) sizes[TOSKAVEL_SAVE_CAMPAIGN] = toskavel_campaign_game_progress_size();
    // A 2-byte count, then fixed-size entries: 3 heroes take 2 + 3 *
    // TOSKAVEL_SAVEGAME_COMPACT_HERO bytes.
    if (v->compact_heroes && v->compact_count > 0)
        sizes[TOSKAVEL_SAVE_COMPACT_HEROES] = 2 + TOSKAVEL_SAVEGAME_COMPACT_HERO * v->compact_count;
    if (v->quests && v->quest_count > 0)
        sizes[TOSKAVEL_SAVE_QUESTS] = 2 + TOSKAVEL_SAVEGAME_QUEST_SIDE * v->quest_count;
    if (v->diplo) {
        sizes[TOSKAVEL_SAVE_DIPLOMACY] = toskavel_diplo_save_size(v->diplo);
        // Diplomacy and seats that their owners cannot size fail the save rather than dropping the
        // section.
        if (sizes[TOSKAVEL_SAVE_DIPLOMACY] == 0) return false;
    }
    if (v->seats) {
        sizes[TOSKAVEL_SAVE_SEATS] = toskavel_seats_save_size(v->seats);
        if (sizes[TOSKAVEL_SAVE_SEATS] == 0) return false;
    }
    // A hero count of 0 writes no section even with an array given.
    if (v->heroes && v->hero_count > 0)
        sizes[TOSKAVEL_SAVE_HEROES] = toskavel_heroes_save_size(v->heroes, v->hero_count);
    if (v->ruins) sizes[TOSKAVEL_SAVE_RUINS] = TOSKAVEL_SAVEGAME_RUINS_SIZE;
    if (v->turn_begun) sizes[TOSKAVEL_SAVE_TURN] = TOSKAVEL_SAVEGAME_TURN_SIZE;
    if (v->start_stacks) {
        // Only 0 or 1 is written, the same range start_stacks_ok accepts on load.
        if (*v->start_stacks > 1) return false;
        sizes[TOSKAVEL_SAVE_START_STACKS] = TOSKAVEL_SAVEGAME_START_STACKS_SIZE;
    }
    if (has_scenario(v)) {
        if (!toskavel_savegame_scenario_name_ok(v->scenario)) return false;
        sizes[TOSKAVEL_SAVE_SCENARIO] = std::strlen(v->scenario);
        // An alias is written only beside a scenario name.
        if (v->scenario_alias && v->scenario_alias[0]) {
            if (!toskavel_savegame_scenario_name_ok(v->scenario_alias)) return false;
            sizes[TOSKAVEL_SAVE_SCENARIO_ALIAS] = std::strlen(v->scenario_alias);
        }
    }
    if (v->records) {
        if (!toskavel_savegame_records_ok(v->records)) return false;
        // One catalogue byte plus the rules text without its NUL: a catalogue with
        // "Rules/Hard.rul" gives 15 bytes.
        sizes[TOSKAVEL_SAVE_RECORDS] = 1 + std::strlen(v->records->rules);
        // Digests go only with digested records that name the catalogue, the one case read_records
        // takes them back.
        if (v->records->digested && v->records->catalogue)
            sizes[TOSKAVEL_SAVE_RECORD_DIGESTS] = TOSKAVEL_SAVEGAME_RECORD_DIGESTS_SIZE;
    }
    return true;
}

void write_ruins(LeWriter& w, const toskavel_ruin_searched* ruins) {
    for (const uint32_t word : ruins->bits) w.u32(word);
}

// Each entry holds name (33), xp (8), level (4), inventory count (4), then every inventory slot,
// empty or not, as name (33), stem (17), value (2), bonus (8), present (1); the bytes written must
// equal TOSKAVEL_SAVEGAME_COMPACT_HERO per hero, or the save fails when the written length is
// compared with the plan.
void write_compact(LeWriter& w, const toskavel_hero* heroes, uint32_t count) {
    w.u16(count);
    for (uint32_t h = 0; h < count; ++h) {
        const toskavel_hero& hero = heroes[h];
        wstr(w, hero.name, 33);
        // Signed xp and combat bonus are stored as their 64-bit pattern and read back as int64_t.
        const uint64_t xp = static_cast<uint64_t>(hero.xp);
        w.u64(xp);
        w.u32(static_cast<uint32_t>(hero.level));
        w.u32(hero.inventory.count);
        for (uint32_t i = 0; i < TOSKAVEL_INVENTORY_SLOTS; ++i) {
            const toskavel_item& it = hero.inventory.items[i];
            wstr(w, it.name, 33);
            wstr(w, it.stem, 17);
            w.u16(it.value);
            const uint64_t bonus = static_cast<uint64_t>(it.combat_bonus);
            w.u64(bonus);
            w.u8(it.present ? 1 : 0);
        }
    }
}

// A 2-byte side count, then per side two 4-byte turns and, per quest, three bytes and three 4-byte
// words; signed fields are stored as their bit pattern.
void write_quests(LeWriter& w, const toskavel_quest_side* sides, uint32_t count) {
    w.u16(count);
    for (uint32_t s = 0; s < count; ++s) {
        w.u32(static_cast<uint32_t>(sides[s].blocked_until));
        w.u32(static_cast<uint32_t>(sides[s].last_take_turn));
        for (const toskavel_quest& q : sides[s].quests) {
            w.u8(q.active);
            w.u8(q.reward_kind);
            w.u8(q.difficulty);
            w.u32(static_cast<uint32_t>(q.hero));
            w.u32(static_cast<uint32_t>(q.turn_taken));
            w.u32(q.progress);
        }
    }
}

// Writes section t at dst through its owner; the bytes written, 0 when the
// owner fails.
uint64_t write_section(const toskavel_savegame_view* view, uint32_t t, uint8_t* dst, uint64_t len) {
    // The caller compares the returned count with the planned size, so an owner failure (0) or a
    // short write fails the save.
    uint64_t wrote = 0;
    switch (t) {
    case TOSKAVEL_SAVE_GAME:
        if (toskavel_game_save(view->game, dst, len, &wrote) != TOSKAVEL_OK) return 0;
        return wrote;
    case TOSKAVEL_SAVE_SWITCHES: {
        const toskavel_codepatch* set = switch_set(view);
        // Each switch word is reduced to 0 or 1, so only whether it is set survives.
        for (uint32_t i = 0; i < TOSKAVEL_CODEPATCH_WORDS; ++i) dst[i] = set->words[i] ? 1 : 0;
        return TOSKAVEL_SAVEGAME_SWITCHES_SIZE;
    }
    case TOSKAVEL_SAVE_CAMPAIGN: {
        size_t progress_len = 0;
        if (toskavel_campaign_game_progress_save(view->campaign, dst, static_cast<size_t>(len), &progress_len) !=
            TOSKAVEL_OK)
            return 0;
        return progress_len;
    }
    case TOSKAVEL_SAVE_COMPACT_HEROES: {
        LeWriter w(dst, len);
        write_compact(w, view->compact_heroes, view->compact_count);
        return w.overflowed() ? 0 : w.pos();
    }
    case TOSKAVEL_SAVE_QUESTS: {
        LeWriter w(dst, len);
        write_quests(w, view->quests, view->quest_count);
        return w.overflowed() ? 0 : w.pos();
    }
    case TOSKAVEL_SAVE_DIPLOMACY:
        if (toskavel_diplo_save(view->diplo, dst, len, &wrote) != TOSKAVEL_OK) return 0;
        return wrote;
    case TOSKAVEL_SAVE_SEATS: return toskavel_seats_save(view->seats, dst, static_cast<size_t>(len));
    case TOSKAVEL_SAVE_HEROES: return toskavel_heroes_save(view->heroes, view->hero_count, dst, len);
    case TOSKAVEL_SAVE_RUINS: {
        LeWriter w(dst, len);
        write_ruins(w, view->ruins);
        return w.overflowed() ? 0 : w.pos();
    }
    case TOSKAVEL_SAVE_TURN: {
        LeWriter w(dst, len);
        w.u32(*view->turn_begun ? 1 : 0);
        return w.overflowed() ? 0 : w.pos();
    }
    // Name and alias are written without a NUL; len is their strlen from plan.
    case TOSKAVEL_SAVE_SCENARIO: std::memcpy(dst, view->scenario, static_cast<size_t>(len)); return len;
    case TOSKAVEL_SAVE_SCENARIO_ALIAS: std::memcpy(dst, view->scenario_alias, static_cast<size_t>(len)); return len;
    case TOSKAVEL_SAVE_START_STACKS: {
        LeWriter w(dst, len);
        w.u32(*view->start_stacks);
        return w.overflowed() ? 0 : w.pos();
    }
    case TOSKAVEL_SAVE_RECORDS:
        dst[0] = view->records->catalogue ? 1 : 0;
        // The rules text follows the catalogue byte without its NUL.
        std::memcpy(dst + 1, view->records->rules, static_cast<size_t>(len - 1));
        return len;
    case TOSKAVEL_SAVE_RECORD_DIGESTS: std::memcpy(dst, view->records->digests, static_cast<size_t>(len)); return len;
    default: return 0;
    }
}

// Reads one compact hero; false when a field is out of range. With out null
// the entry is only checked.
bool read_compact_hero(LeReader& r, toskavel_hero* out) {
    char name[TOSKAVEL_HERO_NAME_MAX + 1];
    rstr(r, 33, name);
    // A negative xp, or a stored value above INT64_MAX, fails the range check below.
    const int64_t xp = static_cast<int64_t>(r.u64());
    const uint32_t level = r.u32();
    const uint32_t inv_count = r.u32();
    // Level must lie in 1..TOSKAVEL_HERO_LEVELS and the inventory count within the slots.
    bool ok = xp >= 0 && level >= 1 && level <= TOSKAVEL_HERO_LEVELS && inv_count <= TOSKAVEL_INVENTORY_SLOTS;
    if (out) {
        toskavel_hero_init(out, name);
        out->inventory = toskavel_inventory{};
        out->xp = xp;
        out->level = static_cast<int32_t>(level);
        out->inventory.count = inv_count;
    }
    // Every slot is read even after a fault so the cursor stays on the fixed layout; ok only
    // gathers the result.
    for (uint32_t i = 0; i < TOSKAVEL_INVENTORY_SLOTS; ++i) {
        toskavel_item item{};
        rstr(r, 33, item.name);
        rstr(r, 17, item.stem);
        item.value = r.u16();
        item.combat_bonus = static_cast<int64_t>(r.u64());
        const uint8_t present = r.u8();
        ok = ok && present <= 1;
        item.present = present;
        // The record index is not stored in the save; loaded items carry -1.
        item.record_index = -1;
        if (out) out->inventory.items[i] = item;
    }
    // A truncated read fails the entry even when every range held.
    return ok && !r.truncated();
}

bool read_quest_side(LeReader& r, toskavel_quest_side* out) {
    // Read into a local and copied out only at the end; with out null the side is only checked.
    toskavel_quest_side side;
    toskavel_quest_side_init(&side);
    side.blocked_until = static_cast<int32_t>(r.u32());
    side.last_take_turn = static_cast<int32_t>(r.u32());
    bool ok = true;
    for (toskavel_quest& q : side.quests) {
        q.active = r.u8();
        q.reward_kind = r.u8();
        q.difficulty = r.u8();
        q.hero = static_cast<int32_t>(r.u32());
        q.turn_taken = static_cast<int32_t>(r.u32());
        q.progress = r.u32();
        // Only active (0..1), reward kind and difficulty (0..2) are checked; hero, turn taken and
        // progress take any value.
        ok = ok && q.active <= 1 && q.reward_kind <= 2 && q.difficulty <= 2;
    }
    if (out) *out = side;
    return ok && !r.truncated();
}

// Points into the caller's file buffer, not a copy; it stays usable only as long as that buffer.
struct Section {
    const uint8_t* p = nullptr;
    uint64_t len = 0;
    bool present = false;
};

// Reads the header and the section directory: every section in bounds,
// its digest right, each type at most once, and nothing after the last
// section: a file that holds more (a second save written after the first)
// would otherwise open at its oldest save. *part_at_fault (optional) gets
// the type of a section whose digest is wrong or that is given twice, or
// TOSKAVEL_SAVEGAME_TRAILING.
toskavel_status read_directory(const uint8_t* data, uint64_t size, Section (&sec)[kTypes + 1],
                               uint32_t* part_at_fault = nullptr) {
    if (size < TOSKAVEL_SAVEGAME_HEADER) return TOSKAVEL_TRUNCATED;
    // Any version up to this build's is read; a newer one gives TOSKAVEL_UNSUPPORTED below.
    if (std::memcmp(data, "TKSV", 4) != 0) return TOSKAVEL_INVALID;
    LeReader hr(data, size);
    hr.skip(4);
    const uint16_t version = hr.u16();
    const uint16_t count = hr.u16();
    if (version > TOSKAVEL_SAVEGAME_VERSION) return TOSKAVEL_UNSUPPORTED;
    if (count > TOSKAVEL_SAVEGAME_MAX_SECTIONS) return TOSKAVEL_INVALID;
    // Each entry is read as type (2), offset (4), length (4) and digest (32).
    const uint64_t dir_end = TOSKAVEL_SAVEGAME_HEADER + TOSKAVEL_SAVEGAME_DIR_ENTRY * count;
    if (dir_end > size) return TOSKAVEL_TRUNCATED;

    uint64_t end = dir_end;
    for (uint32_t e = 0; e < count; ++e) {
        const uint16_t type = hr.u16();
        const uint64_t offset = hr.u32();
        const uint64_t len = hr.u32();
        const uint8_t* digest = hr.skip(32);
        // A section starting inside the header or directory is refused.
        if (offset < dir_end) return TOSKAVEL_INVALID;
        // Offset and length are 32-bit values, so their sum cannot wrap in 64 bits.
        if (offset > size || len > size || offset + len > size) return TOSKAVEL_TRUNCATED;
        uint8_t actual[32];
        // The digest is checked before the type, so a bad digest on an unknown type is still
        // refused, though no part is named.
        toskavel_sha256_compute(data + offset, static_cast<size_t>(len), actual);
        if (std::memcmp(actual, digest, 32) != 0) {
            if (part_at_fault && known_type(type)) *part_at_fault = type;
            return TOSKAVEL_INVALID;
        }
        if (!known_type(type)) return TOSKAVEL_INVALID;
        // Relies on every entry starting not present, which Section's defaults give.
        if (sec[type].present) {
            // Two of one part: that part is damaged.
            if (part_at_fault) *part_at_fault = type;
            return TOSKAVEL_INVALID;
        }
        sec[type] = Section{data + offset, len, true};
        // end tracks the furthest byte of any section.
        if (offset + len > end) end = offset + len;
    }
    // Only bytes past the furthest section count: a 1000-byte file whose last section ends at 900
    // is refused as trailing.
    if (end < size) {
        if (part_at_fault) *part_at_fault = TOSKAVEL_SAVEGAME_TRAILING;
        return TOSKAVEL_INVALID;
    }
    return TOSKAVEL_OK;
}

// The switches section: one byte per switch word, each 0 or 1.
bool switches_ok(const Section& sw) {
    if (!sw.present) return true;
    if (sw.len != TOSKAVEL_SAVEGAME_SWITCHES_SIZE) return false;
    for (uint64_t i = 0; i < sw.len; ++i)
        if (sw.p[i] > 1) return false;
    return true;
}

// Any bit pattern is a set of searched ruins; only the length is checked.
bool ruins_ok(const Section& rs) { return !rs.present || rs.len == TOSKAVEL_SAVEGAME_RUINS_SIZE; }

bool turn_ok(const Section& ts) {
    // A single little-endian word, 0 or 1.
    return !ts.present || (ts.len == TOSKAVEL_SAVEGAME_TURN_SIZE && toskavel_bytes::le32(ts.p) <= 1);
}
bool start_stacks_ok(const Section& ss) {
    return !ss.present || (ss.len == TOSKAVEL_SAVEGAME_START_STACKS_SIZE && toskavel_bytes::le32(ss.p) <= 1);
}
bool scenario_ok(const Section& ss) { return !ss.present || scenario_bytes_ok(ss.p, ss.len); }
bool records_ok(const Section& rs) { return !rs.present || records_bytes_ok(rs.p, rs.len); }
// Any bytes are digests; only the length is checked.
bool record_digests_ok(const Section& ds) { return !ds.present || ds.len == TOSKAVEL_SAVEGAME_RECORD_DIGESTS_SIZE; }

void read_ruins(const Section& rs, toskavel_ruin_searched* out) {
    LeReader r(rs.p, rs.len);
    for (uint32_t& word : out->bits) word = r.u32();
}

// The compact heroes and the quest states whole in themselves: count,
// length and every entry's ranges.
bool compact_whole(const Section& cs) {
    LeReader r(cs.p, cs.len);
    const uint32_t n = r.u16();
    if (r.truncated() || n > TOSKAVEL_SAVEGAME_MAX_COMPACT) return false;
    // The exact length is checked before the entries are read, so the entry checks stay inside the
    // section.
    if (cs.len != 2 + TOSKAVEL_SAVEGAME_COMPACT_HERO * n) return false;
    for (uint32_t h = 0; h < n; ++h)
        if (!read_compact_hero(r, nullptr)) return false;
    return true;
}

bool quests_whole(const Section& qs) {
    LeReader r(qs.p, qs.len);
    const uint32_t n = r.u16();
    if (r.truncated() || n > TOSKAVEL_SAVEGAME_MAX_QUEST_SIDES) return false;
    // Same rule as the compact heroes: the exact length before any entry is read.
    if (qs.len != 2 + TOSKAVEL_SAVEGAME_QUEST_SIDE * n) return false;
    for (uint32_t s = 0; s < n; ++s)
        if (!read_quest_side(r, nullptr)) return false;
    return true;
}

// One section as its owner reads it, short of what needs the game it
// would load into.
toskavel_status section_whole(uint32_t type, const Section& s) {
    switch (type) {
    // Each section is checked by its owner alone; diplomacy and seats are decoded into throwaway
    // locals only to see that they read.
    case TOSKAVEL_SAVE_GAME: return toskavel_game_check(s.p, s.len);
    case TOSKAVEL_SAVE_SWITCHES: return switches_ok(s) ? TOSKAVEL_OK : TOSKAVEL_INVALID;
    case TOSKAVEL_SAVE_CAMPAIGN: return toskavel_campaign_game_progress_check(s.p, static_cast<size_t>(s.len));
    case TOSKAVEL_SAVE_COMPACT_HEROES: return compact_whole(s) ? TOSKAVEL_OK : TOSKAVEL_INVALID;
    case TOSKAVEL_SAVE_QUESTS: return quests_whole(s) ? TOSKAVEL_OK : TOSKAVEL_INVALID;
    case TOSKAVEL_SAVE_DIPLOMACY: {
        toskavel_diplo d{};
        return toskavel_diplo_load(&d, s.p, s.len);
    }
    case TOSKAVEL_SAVE_SEATS: {
        toskavel_seats seats{};
        return toskavel_seats_load(s.p, static_cast<size_t>(s.len), &seats);
    }
    case TOSKAVEL_SAVE_HEROES: return toskavel_heroes_check(s.p, s.len);
    case TOSKAVEL_SAVE_RUINS: return ruins_ok(s) ? TOSKAVEL_OK : TOSKAVEL_INVALID;
    case TOSKAVEL_SAVE_TURN: return turn_ok(s) ? TOSKAVEL_OK : TOSKAVEL_INVALID;
    case TOSKAVEL_SAVE_SCENARIO:
    case TOSKAVEL_SAVE_SCENARIO_ALIAS: return scenario_ok(s) ? TOSKAVEL_OK : TOSKAVEL_INVALID;
    case TOSKAVEL_SAVE_START_STACKS: return start_stacks_ok(s) ? TOSKAVEL_OK : TOSKAVEL_INVALID;
    case TOSKAVEL_SAVE_RECORDS: return records_ok(s) ? TOSKAVEL_OK : TOSKAVEL_INVALID;
    case TOSKAVEL_SAVE_RECORD_DIGESTS: return record_digests_ok(s) ? TOSKAVEL_OK : TOSKAVEL_INVALID;
    default: return TOSKAVEL_INVALID;
    }
}

// Checks the quest section against the view's room; its side count into *count.
toskavel_status check_quests(const toskavel_savegame_load_view* view, const Section& qs, uint32_t* count) {
    *count = 0;
    // An absent section leaves the count 0 and passes.
    if (!qs.present) return TOSKAVEL_OK;
    LeReader r(qs.p, qs.len);
    const uint32_t quest_n = r.u16();
    if (r.truncated() || quest_n > TOSKAVEL_SAVEGAME_MAX_QUEST_SIDES) return TOSKAVEL_INVALID;
    // OVERRUN comes before the length check, so a malformed section bound for a view without room
    // reports OVERRUN; even zero sides need a non-null quest array.
    if (!view->quests || view->quest_capacity < quest_n) return TOSKAVEL_OVERRUN;
    if (qs.len != 2 + TOSKAVEL_SAVEGAME_QUEST_SIDE * quest_n) return TOSKAVEL_INVALID;
    for (uint32_t s = 0; s < quest_n; ++s)
        if (!read_quest_side(r, nullptr)) return TOSKAVEL_INVALID;
    *count = quest_n;
    return TOSKAVEL_OK;
}

// Where the hero sections go and the record sets they are read against,
// settled while checking, before anything is written.
struct HeroPlan {
    // Null when neither a hero array nor a usable compact array is given: the heroes section is
    // then checked only.
    toskavel_hero* dest = nullptr;  // the heroes section's target; null: checked only
    uint32_t cap = 0;
    // True when the compact section is copied to the view's compact array.
    bool load_compact = false;  // the compact section is copied out
    uint32_t compact_n = 0;
    const toskavel_her* hers = nullptr;
    uint64_t her_count = 0;
    const toskavel_itm* items = nullptr;
    uint64_t item_count = 0;
};

// Checks the compact-hero section and settles where the heroes section
// goes: the hero array, or the compact array standing in for a missing one.
toskavel_status plan_compact(const toskavel_savegame_load_view* view, const Section (&sec)[kTypes + 1],
                             HeroPlan* plan) {
    const bool has_heroes = sec[TOSKAVEL_SAVE_HEROES].present;
    plan->dest = view->heroes;
    plan->cap = view->hero_capacity;
    const Section& cs = sec[TOSKAVEL_SAVE_COMPACT_HEROES];
    if (cs.present) {
        LeReader r(cs.p, cs.len);
        plan->compact_n = r.u16();
        if (r.truncated() || plan->compact_n > TOSKAVEL_SAVEGAME_MAX_COMPACT) return TOSKAVEL_INVALID;
        // The compact section is copied out when the file has no heroes section, or when the view
        // gives two distinct arrays; otherwise it is only checked.
        plan->load_compact =
            !has_heroes || (view->compact_heroes && view->heroes && view->compact_heroes != view->heroes);
        if (plan->load_compact) {
            if (!view->compact_heroes || view->compact_capacity < plan->compact_n) return TOSKAVEL_OVERRUN;
        }
        if (cs.len != 2 + TOSKAVEL_SAVEGAME_COMPACT_HERO * plan->compact_n) return TOSKAVEL_INVALID;
        for (uint32_t h = 0; h < plan->compact_n; ++h)
            if (!read_compact_hero(r, nullptr)) return TOSKAVEL_INVALID;
    }
    // With no hero array, the heroes section goes into the compact array unless compact heroes are
    // loaded there; e.g. a view with only a compact array and a file with both sections:
    // load_compact is false and dest becomes the compact array.
    if (!plan->dest && view->compact_heroes && !plan->load_compact) {
        plan->dest = view->compact_heroes;
        plan->cap = view->compact_capacity;
    }
    return TOSKAVEL_OK;
}

// Checks the heroes section against the hero classes and items it is read
// with: the view's, else the configuration's.
toskavel_status check_heroes(const toskavel_savegame_load_view* view, const Section& hs, HeroPlan* plan) {
    // Classes and items come from the view when it gives them, else from the configuration; each
    // count follows the same choice as its array.
    plan->hers = view->hers ? view->hers : view->config->hers;
    plan->her_count = view->hers ? view->her_count : view->config->her_count;
    plan->items = view->items ? view->items : view->config->items;
    plan->item_count = view->items ? view->item_count : view->config->item_count;
    if (!hs.present) return TOSKAVEL_OK;
    // The validator takes an int32_t capacity, so larger capacities are clamped to INT32_MAX.
    const int32_t cap = plan->cap > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(plan->cap);
    return toskavel_heroes_validate(hs.p, hs.len, plan->hers, plan->her_count, plan->items, plan->item_count,
                                    plan->dest ? 1 : 0, cap);
}

// The sections their owners decode whole into temporaries, so that a later
// fault leaves the view's records as they were.
struct Decoded {
    // Filled only when the matching flag is set; hand_over copies only those.
    toskavel_diplo diplo{};
    bool diplo_read = false;
    toskavel_seats seats{};
    bool seats_read = false;
};

toskavel_status decode_owned(const toskavel_savegame_load_view* view, const Section (&sec)[kTypes + 1], Decoded* out) {
    const Section& d = sec[TOSKAVEL_SAVE_DIPLOMACY];
    // Without a diplomacy target the section is not decoded at load.
    if (d.present && view->diplo) {
        const toskavel_status st = toskavel_diplo_load(&out->diplo, d.p, d.len);
        if (st != TOSKAVEL_OK) return st;
        out->diplo_read = true;
    }
    const Section& s = sec[TOSKAVEL_SAVE_SEATS];
    // Seats are decoded whenever present, even without a target, so a bad seats section fails the
    // load either way.
    if (s.present) {
        const toskavel_status st = toskavel_seats_load(s.p, static_cast<size_t>(s.len), &out->seats);
        if (st != TOSKAVEL_OK) return st;
        out->seats_read = true;
    }
    return TOSKAVEL_OK;
}

// The campaign progress is read in place and the game section last; when
// the game fails the progress noted before is put back.
toskavel_status read_game(const toskavel_savegame_load_view* view, const Section (&sec)[kTypes + 1],
                          bool* campaign_read) {
    const Section& cp = sec[TOSKAVEL_SAVE_CAMPAIGN];
    *campaign_read = cp.present && view->campaign;
    // The progress before loading, put back if the game section fails.
    toskavel_campaign_progress noted{};
    if (*campaign_read) {
        noted = view->campaign->progress;
        const toskavel_status st =
            toskavel_campaign_game_progress_load(view->campaign, cp.p, static_cast<size_t>(cp.len));
        if (st != TOSKAVEL_OK) return st;
    }
    const Section& gs = sec[TOSKAVEL_SAVE_GAME];
    // The game loads after every other check and decode, so a fault found earlier never reaches
    // it.
    const toskavel_status st = toskavel_game_load(view->game, gs.p, gs.len, view->map, view->config);
    if (st != TOSKAVEL_OK && *campaign_read) view->campaign->progress = noted;
    return st;
}

// Everything checked: the sections go to the view's records, each with its
// flag or count.
void hand_over(const toskavel_savegame_load_view* view, const Section (&sec)[kTypes + 1], const HeroPlan& plan,
               uint32_t quest_n, const Decoded& owned) {
    const Section& sw = sec[TOSKAVEL_SAVE_SWITCHES];
    if (view->switches_loaded) *view->switches_loaded = sw.present ? 1 : 0;
    // The bytes are already known to be 0 or 1.
    if (sw.present && view->switches_out)
        for (uint32_t i = 0; i < TOSKAVEL_CODEPATCH_WORDS; ++i) view->switches_out[i] = sw.p[i];
    // Counts are reset first so an absent section reports 0.
    if (view->compact_count) *view->compact_count = 0;
    if (plan.load_compact) {
        const Section& cs = sec[TOSKAVEL_SAVE_COMPACT_HEROES];
        LeReader r(cs.p, cs.len);
        r.skip(2);
        // The result is not needed: plan_compact checked every entry.
        for (uint32_t h = 0; h < plan.compact_n; ++h) read_compact_hero(r, &view->compact_heroes[h]);
        if (view->compact_count) *view->compact_count = plan.compact_n;
    }
    if (view->quest_count) *view->quest_count = 0;
    const Section& qs = sec[TOSKAVEL_SAVE_QUESTS];
    if (qs.present) {
        LeReader r(qs.p, qs.len);
        r.skip(2);
        // check_quests already checked every side and the room for them.
        for (uint32_t s = 0; s < quest_n; ++s) read_quest_side(r, &view->quests[s]);
        if (view->quest_count) *view->quest_count = quest_n;
    }
    if (view->diplo_loaded) *view->diplo_loaded = owned.diplo_read ? 1 : 0;
    if (owned.diplo_read) *view->diplo = owned.diplo;
    // Reported loaded only when the view gave somewhere to put the seats.
    if (view->seats_loaded) *view->seats_loaded = owned.seats_read && view->seats ? 1 : 0;
    if (owned.seats_read && view->seats) *view->seats = owned.seats;
    const Section& rs = sec[TOSKAVEL_SAVE_RUINS];
    if (view->ruins_loaded) *view->ruins_loaded = rs.present && view->ruins ? 1 : 0;
    if (rs.present && view->ruins) read_ruins(rs, view->ruins);
    const Section& ts = sec[TOSKAVEL_SAVE_TURN];
    if (view->turn_loaded) *view->turn_loaded = ts.present && view->turn_begun ? 1 : 0;
    if (ts.present && view->turn_begun) *view->turn_begun = toskavel_bytes::le32(ts.p);
    const Section& ss = sec[TOSKAVEL_SAVE_SCENARIO];
    const bool named = ss.present && view->scenario;
    if (view->scenario_loaded) *view->scenario_loaded = named ? 1 : 0;
    // Load refused a scenario buffer too small for the name and its NUL, so the copy fits.
    if (named) toskavel_text::copy(view->scenario, view->scenario_cap, ss.p, ss.len);
    const Section& st = sec[TOSKAVEL_SAVE_START_STACKS];
    if (view->start_stacks_loaded) *view->start_stacks_loaded = st.present && view->start_stacks ? 1 : 0;
    if (st.present && view->start_stacks) *view->start_stacks = toskavel_bytes::le32(st.p);
    const Section& rec = sec[TOSKAVEL_SAVE_RECORDS];
    if (view->records_loaded) *view->records_loaded = rec.present && view->records ? 1 : 0;
    const Section& digests = sec[TOSKAVEL_SAVE_RECORD_DIGESTS];
    if (rec.present && view->records)
        read_records(rec.p, rec.len, digests.present ? digests.p : nullptr, view->records);
}

void hand_over_heroes(const toskavel_savegame_load_view* view, const Section& hs, const HeroPlan& plan) {
    // Flags and counts start at 0, so a heroes load that fails here leaves them 0 while the save
    // itself still loads.
    if (view->heroes_loaded) *view->heroes_loaded = 0;
    if (view->hero_count) *view->hero_count = 0;
    if (!hs.present || !plan.dest) return;
    uint32_t n = 0;
    const toskavel_status st = toskavel_heroes_load(hs.p, hs.len, plan.hers, plan.her_count, plan.items,
                                                    plan.item_count, plan.dest, plan.cap, &n);
    if (st != TOSKAVEL_OK) return;
    if (view->hero_count) *view->hero_count = n;
    if (view->heroes_loaded) *view->heroes_loaded = 1;
    // When the heroes went into the compact array, its count becomes the hero count.
    if (plan.dest == view->compact_heroes && view->compact_count) *view->compact_count = n;
}

}  // namespace

uint64_t toskavel_savegame_size(const toskavel_savegame_view* view) {
    uint64_t sizes[kTypes + 1];
    // 0 when the view cannot be saved.
    if (!plan(view, sizes)) return 0;
    uint64_t n = 0, total = 0;
    for (uint32_t t = 1; t <= kTypes; ++t) {
        if (sizes[t] == 0) continue;
        ++n;
        total += sizes[t];
    }
    // Header, one directory entry per planned section, and the sections.
    return TOSKAVEL_SAVEGAME_HEADER + TOSKAVEL_SAVEGAME_DIR_ENTRY * n + total;
}

toskavel_status toskavel_savegame_save(const toskavel_savegame_view* view, uint8_t* buffer, uint64_t capacity,
                                       uint64_t* written_out) {
    // Cleared first so every failure reports 0 bytes.
    if (written_out) *written_out = 0;
    if (!view || !view->game || !buffer) return TOSKAVEL_INVALID;
    uint64_t sizes[kTypes + 1];
    if (!plan(view, sizes)) return TOSKAVEL_INVALID;
    const uint64_t total = toskavel_savegame_size(view);
    if (capacity < total) return TOSKAVEL_OVERRUN;
    uint32_t n = 0;
    for (uint32_t t = 1; t <= kTypes; ++t) n += sizes[t] ? 1 : 0;
    uint64_t offsets[kTypes + 1] = {};
    // Sections follow the directory in type order: with a game of 1000 bytes and seats of 200, the
    // game starts at HEADER + 2 * DIR_ENTRY and the seats 1000 bytes later.
    uint64_t at = TOSKAVEL_SAVEGAME_HEADER + TOSKAVEL_SAVEGAME_DIR_ENTRY * n;
    for (uint32_t t = 1; t <= kTypes; ++t) {
        if (!sizes[t]) continue;
        offsets[t] = at;
        at += sizes[t];
    }
    // Sections are written before the directory because each directory digest covers its section's
    // written bytes.
    for (uint32_t t = 1; t <= kTypes; ++t) {
        if (!sizes[t]) continue;
        if (write_section(view, t, buffer + offsets[t], sizes[t]) != sizes[t]) return TOSKAVEL_INVALID;
    }
    LeWriter w(buffer, capacity);
    w.u32(0x56534B54u);  // "TKSV"
    w.u16(TOSKAVEL_SAVEGAME_VERSION);
    w.u16(n);
    for (uint32_t t = 1; t <= kTypes; ++t) {
        if (!sizes[t]) continue;
        w.u16(t);
        w.u32(offsets[t]);
        w.u32(sizes[t]);
        uint8_t digest[32];
        toskavel_sha256_compute(buffer + offsets[t], static_cast<size_t>(sizes[t]), digest);
        for (uint8_t b : digest) w.u8(b);
    }
    // The header and directory must fit in the capacity checked above.
    if (w.overflowed()) return TOSKAVEL_INVALID;
    if (written_out) *written_out = total;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_savegame_load(const toskavel_savegame_load_view* view, const uint8_t* data, uint64_t size) {
    // The game, map and configuration are all required; every other target is optional.
    if (!view || !view->game || !view->map || !view->config || !data) return TOSKAVEL_INVALID;
    // The cap comes before anything is read.
    if (size > TOSKAVEL_SAVEGAME_MAX_SIZE) return TOSKAVEL_OVERRUN;
    Section sec[kTypes + 1];
    toskavel_status st = read_directory(data, size, sec);
    if (st != TOSKAVEL_OK) return st;
    // A save without the game section is refused.
    if (!sec[TOSKAVEL_SAVE_GAME].present) return TOSKAVEL_INVALID;
    if (!switches_ok(sec[TOSKAVEL_SAVE_SWITCHES])) return TOSKAVEL_INVALID;
    if (!ruins_ok(sec[TOSKAVEL_SAVE_RUINS])) return TOSKAVEL_INVALID;
    if (!turn_ok(sec[TOSKAVEL_SAVE_TURN])) return TOSKAVEL_INVALID;
    if (!start_stacks_ok(sec[TOSKAVEL_SAVE_START_STACKS])) return TOSKAVEL_INVALID;
    if (!records_ok(sec[TOSKAVEL_SAVE_RECORDS]) || !record_digests_ok(sec[TOSKAVEL_SAVE_RECORD_DIGESTS]))
        return TOSKAVEL_INVALID;
    const Section& ss = sec[TOSKAVEL_SAVE_SCENARIO];
    if (!scenario_ok(ss) || !scenario_ok(sec[TOSKAVEL_SAVE_SCENARIO_ALIAS])) return TOSKAVEL_INVALID;
    // The scenario buffer needs room for the NUL: a 12-byte name needs a capacity of at least 13.
    if (ss.present && view->scenario && view->scenario_cap <= ss.len) return TOSKAVEL_OVERRUN;

    // From here on, checks and plans come before any decode, and decodes before the game, so a
    // failure returns before the view's records are touched.
    HeroPlan plan;
    st = plan_compact(view, sec, &plan);
    if (st != TOSKAVEL_OK) return st;
    uint32_t quest_n = 0;
    st = check_quests(view, sec[TOSKAVEL_SAVE_QUESTS], &quest_n);
    if (st != TOSKAVEL_OK) return st;
    st = check_heroes(view, sec[TOSKAVEL_SAVE_HEROES], &plan);
    if (st != TOSKAVEL_OK) return st;
    Decoded owned;
    st = decode_owned(view, sec, &owned);
    if (st != TOSKAVEL_OK) return st;
    bool campaign_read = false;
    st = read_game(view, sec, &campaign_read);
    if (st != TOSKAVEL_OK) return st;

    if (view->campaign_loaded) *view->campaign_loaded = campaign_read ? 1 : 0;
    hand_over(view, sec, plan, quest_n, owned);
    hand_over_heroes(view, sec[TOSKAVEL_SAVE_HEROES], plan);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_savegame_check(const uint8_t* data, uint64_t size, uint32_t* section_out) {
    uint32_t bad = 0;
    // Reports 0 unless a part is at fault.
    if (section_out) *section_out = 0;
    if (!data) return TOSKAVEL_INVALID;
    if (size > TOSKAVEL_SAVEGAME_MAX_SIZE) return TOSKAVEL_OVERRUN;
    Section sec[kTypes + 1];
    // A directory fault sets bad to the damaged type or TOSKAVEL_SAVEGAME_TRAILING; a short or
    // foreign header leaves it 0.
    toskavel_status st = read_directory(data, size, sec, &bad);
    if (st == TOSKAVEL_OK && !sec[TOSKAVEL_SAVE_GAME].present) st = TOSKAVEL_INVALID;
    // Stops at the first section that does not read whole, and that section's type is reported.
    for (uint32_t t = 1; st == TOSKAVEL_OK && t <= kTypes; ++t) {
        if (!sec[t].present) continue;
        st = section_whole(t, sec[t]);
        if (st != TOSKAVEL_OK) bad = t;
    }
    // 0 on success, so a part named during a later passing step is never reported.
    if (section_out) *section_out = st == TOSKAVEL_OK ? 0 : bad;
    return st;
}

toskavel_status toskavel_savegame_check_session(const uint8_t* data, uint64_t size, uint32_t* section_out) {
    uint32_t part = 0;
    // The whole-file check comes first; its part is reported even when the file fails.
    const toskavel_status whole = toskavel_savegame_check(data, size, &part);
    if (section_out) *section_out = part;
    if (whole != TOSKAVEL_OK) return whole;
    Section sec[kTypes + 1];
    // The directory already read whole once, so this fails only if the buffer changed.
    if (read_directory(data, size, sec) != TOSKAVEL_OK) return TOSKAVEL_INVALID;
    const Section& ss = sec[TOSKAVEL_SAVE_SEATS];
    if (!ss.present) return TOSKAVEL_OK;
    // The game is built on the heap and freed when the function returns; a failed allocation
    // reports TOSKAVEL_NO_MEMORY.
    const std::unique_ptr<toskavel_game> game(new (std::nothrow) toskavel_game());
    if (!game) return TOSKAVEL_NO_MEMORY;
    toskavel_seats seats{};
    const Section& gs = sec[TOSKAVEL_SAVE_GAME];
    // Both read: the check above read them.
    if (toskavel_game_check(gs.p, gs.len, game.get()) != TOSKAVEL_OK ||
        toskavel_seats_load(ss.p, static_cast<size_t>(ss.len), &seats) != TOSKAVEL_OK)
        return TOSKAVEL_INVALID;
    // Seats that read alone but do not fit the saved game name the seats section.
    if (toskavel_seats_with_game_invariants_ok(&seats, game.get())) return TOSKAVEL_OK;
    if (section_out) *section_out = TOSKAVEL_SAVE_SEATS;
    return TOSKAVEL_INVALID;
}

int32_t toskavel_savegame_scenario_name_ok(const char* name) {
    if (!name) return 0;
    // Reading stops one byte past the maximum, so an over-long name is refused without scanning
    // its whole length.
    const uint64_t len = strnlen(name, TOSKAVEL_SAVEGAME_SCENARIO_MAX + 1);
    return scenario_bytes_ok(reinterpret_cast<const uint8_t*>(name), len) ? 1 : 0;
}

namespace {

// One section of a file whose container is whole, for the readers that
// decode that section alone: TOSKAVEL_NOT_FOUND when the file lacks it.
toskavel_status one_section(const uint8_t* data, uint64_t size, uint32_t type, Section* out) {
    // The same size cap as a full load.
    if (size > TOSKAVEL_SAVEGAME_MAX_SIZE) return TOSKAVEL_OVERRUN;
    Section sec[kTypes + 1];
    const toskavel_status st = read_directory(data, size, sec);
    if (st != TOSKAVEL_OK) return st;
    *out = sec[type];
    // present comes from the directory, so a missing section is NOT_FOUND rather than an error.
    return out->present ? TOSKAVEL_OK : TOSKAVEL_NOT_FOUND;
}

// A name section read from a file whose container is whole.
toskavel_status read_name(const uint8_t* data, uint64_t size, uint32_t type, char* out, uint64_t cap) {
    // The output is cleared first so every failure leaves an empty string.
    if (out && cap > 0) out[0] = '\0';
    if (!data || !out || cap == 0) return TOSKAVEL_INVALID;
    Section ss;
    if (const toskavel_status st = one_section(data, size, type, &ss); st != TOSKAVEL_OK) return st;
    if (!scenario_ok(ss)) return TOSKAVEL_INVALID;
    // The capacity must exceed the length to hold the NUL.
    if (cap <= ss.len) return TOSKAVEL_OVERRUN;
    toskavel_text::copy(out, static_cast<size_t>(cap), ss.p, static_cast<size_t>(ss.len));
    return TOSKAVEL_OK;
}

}  // namespace

toskavel_status toskavel_savegame_scenario(const uint8_t* data, uint64_t size, char* out, uint64_t cap) {
    return read_name(data, size, TOSKAVEL_SAVE_SCENARIO, out, cap);
}

toskavel_status toskavel_savegame_scenario_alias(const uint8_t* data, uint64_t size, char* out, uint64_t cap) {
    return read_name(data, size, TOSKAVEL_SAVE_SCENARIO_ALIAS, out, cap);
}

int32_t toskavel_savegame_records_ok(const toskavel_save_records* records) {
    if (!records || records->catalogue > 1) return 0;
    const uint64_t len = strnlen(records->rules, sizeof records->rules);
    // A rules array with no NUL inside it is refused.
    if (len == sizeof records->rules) return 0;
    uint8_t bytes[1 + TOSKAVEL_SAVEGAME_RULES_MAX];
    bytes[0] = static_cast<uint8_t>(records->catalogue);
    std::memcpy(bytes + 1, records->rules, static_cast<size_t>(len));
    // The record is rebuilt as section bytes so the same rules as a loaded section apply: a record
    // without the catalogue must have empty rules.
    return records_bytes_ok(bytes, 1 + len) ? 1 : 0;
}

toskavel_status toskavel_savegame_records(const uint8_t* data, uint64_t size, toskavel_save_records* out) {
    if (out) *out = toskavel_save_records{};
    if (!data || !out) return TOSKAVEL_INVALID;
    Section rs, ds;
    // The records section is required; its absence reports TOSKAVEL_NOT_FOUND.
    if (const toskavel_status st = one_section(data, size, TOSKAVEL_SAVE_RECORDS, &rs); st != TOSKAVEL_OK) return st;
    const toskavel_status digests = one_section(data, size, TOSKAVEL_SAVE_RECORD_DIGESTS, &ds);
    // A missing digests section reads as absent and passes its length check.
    if (!records_ok(rs) || !record_digests_ok(ds)) return TOSKAVEL_INVALID;
    // Digests are taken only when their section was found.
    read_records(rs.p, rs.len, digests == TOSKAVEL_OK ? ds.p : nullptr, out);
    return TOSKAVEL_OK;
}

int32_t toskavel_savegame_lists(const uint8_t* data, uint64_t size, uint32_t section) {
    // A quick probe: it skips the magic, version, digests and section bounds and only scans the
    // directory's types.
    if (!data || size < TOSKAVEL_SAVEGAME_HEADER) return 0;
    // The count follows the 4-byte magic and 2-byte version.
    const uint64_t count = toskavel_bytes::le16(data + 6);
    // The whole directory must lie inside the data before any entry is read.
    if (TOSKAVEL_SAVEGAME_HEADER + count * TOSKAVEL_SAVEGAME_DIR_ENTRY > size) return 0;
    for (uint64_t i = 0; i < count; ++i)
        if (toskavel_bytes::le16(data + TOSKAVEL_SAVEGAME_HEADER + i * TOSKAVEL_SAVEGAME_DIR_ENTRY) == section)
            return 1;
    return 0;
}
