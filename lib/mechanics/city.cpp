/*
 * Decodes CITY.DAT records into the city table and runs each city's unit production.
 * toskavel_city_table_build passes every placement to toskavel_city_from_record, which tries the
 * packed slot-tag layout first and falls back to the fixed one. Production starts with select or
 * select_cfg, and toskavel_city_tick counts the turns down at each turn start. When a unit is due,
 * spawn or spawn_boosted makes it, and restart or restart_timed reloads the counter. Unit specs
 * come from the caller's callback on top of the neutral defaults, and the code patch switches add
 * a minimum build time and level bonuses.
 */
#include "lib/mechanics/city.h"

#include <cstring>

#include "lib/core/text.h"
#include "lib/formats/codepatch_misc.h"

namespace {

// Fix numbers of the code patch that change cities.
constexpr toskavel_codepatch_fix FIX_CITY = 12;  // level bonuses to income and production

// Byte offsets of the single-byte city fields inside a CITY.DAT record, each read as it stands by
// toskavel_city_from_record.
constexpr uint32_t OFF_DEFENCE = 160;
constexpr uint32_t OFF_LEVEL = 166;
constexpr uint32_t OFF_INCOME = 167;
constexpr uint32_t OFF_FOURTH = 168;
constexpr uint32_t OFF_OWNER = 169;
constexpr uint32_t OFF_TAGS = 170;
constexpr uint32_t TAGS_END = 206;   // the slot tag field is bytes 170..205
constexpr uint32_t FIXED_FIELD = 9;  // second layout: four 9-byte fields
// Longest tag kept; each slot_tags row holds TAG_MAX + 1 bytes, so a copied tag always has room
// for its NUL.
constexpr uint32_t TAG_MAX = 15;

// The number of slots a city really has: a count read from elsewhere (a
// save) is trusted only up to the four tag fields.
uint32_t slots_of(const toskavel_city* c) {
    return c->slot_count < TOSKAVEL_CITY_SLOTS ? c->slot_count : TOSKAVEL_CITY_SLOTS;
}

// Rejects -1 (nothing built) as well as slots past the city's own count.
bool slot_valid(const toskavel_city* c, int32_t slot) { return slot >= 0 && static_cast<uint32_t>(slot) < slots_of(c); }

// First layout: tags packed, each ended by one NUL, the list by an empty tag.
// Returns 1 accepted, 0 not this layout, -1 well formed but with more than
// four tags.
int read_packed(const uint8_t* rec, toskavel_city* out) {
    // Walks the tags from offset 170, one NUL-ended tag per pass. starts and lens have 36 entries,
    // more than the field can fill since every tag takes at least two bytes.
    uint32_t pos = OFF_TAGS;
    uint32_t tags = 0;
    uint32_t starts[TAGS_END - OFF_TAGS];
    uint32_t lens[TAGS_END - OFF_TAGS];
    for (;;) {
        uint32_t q = pos;
        while (q < TAGS_END && rec[q] != 0) ++q;
        if (q >= TAGS_END) return 0;  // no terminating NUL inside the field
        if (q == pos) break;          // the empty tag ends the list
        starts[tags] = pos;
        lens[tags] = q - pos;
        ++tags;
        pos = q + 1;
    }
    // After the empty tag every remaining byte of the field must be zero, otherwise the bytes
    // belong to the other layout. Example: "ab\0cd\0\0" followed by zeros gives two tags; any
    // nonzero byte after the double NUL returns 0.
    for (uint32_t i = pos + 1; i < TAGS_END; ++i)
        if (rec[i] != 0) return 0;
    // Returned before anything is copied, so out keeps no tags from this layout.
    if (tags > TOSKAVEL_CITY_SLOTS) return -1;
    for (uint32_t i = 0; i < tags; ++i) toskavel_text::copy(out->slot_tags[i], TAG_MAX + 1, rec + starts[i], lens[i]);
    out->slot_count = tags;
    return 1;
}

// Second layout: four fixed 9-byte fields; reading stops at an empty field
// or one without a NUL.
void read_fixed(const uint8_t* rec, toskavel_city* out) {
    // Field f starts at 170 + 9f, so the four fields cover bytes 170..205. The first field that is
    // empty or has no NUL in its nine bytes ends the list, and the fields after it are not read
    // even when filled.
    uint32_t tags = 0;
    for (uint32_t f = 0; f < TOSKAVEL_CITY_SLOTS; ++f) {
        const uint8_t* field = rec + OFF_TAGS + f * FIXED_FIELD;
        const void* nul = std::memchr(field, 0, FIXED_FIELD);
        if (field[0] == 0 || !nul) break;
        const size_t len = static_cast<size_t>(static_cast<const uint8_t*>(nul) - field);
        toskavel_text::copy(out->slot_tags[tags], TAG_MAX + 1, field, len);
        ++tags;
    }
    out->slot_count = tags;
}

void spec_from(const toskavel_city* city, int32_t slot, toskavel_unit_spec_fn source, void* context,
               toskavel_unit_spec* spec) {
    // Neutral defaults come first, so a callback that fills only some fields leaves the rest at
    // cost 10, 2 turns, 2 moves, land. A zero build time from the callback is raised to 1.
    toskavel_unit_spec_neutral(nullptr, spec, nullptr);
    if (!source) return;
    source(city->slot_tags[slot], spec, context);
    if (spec->build_turns == 0) spec->build_turns = 1;
}

// Applies the code patch's minimum production time: a time of 1 with a minimum of 3 gives 3, and a
// time of 5 stays 5.
int32_t raise_to(int32_t turns, int32_t least) { return turns < least ? least : turns; }

int32_t spawn_impl(toskavel_city* city, toskavel_stack_pool* pool, toskavel_unit_spec_fn source, void* context,
                   uint16_t bonus_moves, uint8_t flag) {
    // -1 when no valid slot is being built.
    if (!city || !pool || !slot_valid(city, city->current_slot)) return -1;
    toskavel_unit_spec spec;
    spec_from(city, city->current_slot, source, context, &spec);
    // The level bonus is added to the spec's moves, and the sum is stored in 16 bits. The unit
    // carries these moves twice, then the slot index and the flag.
    const auto moves = static_cast<uint16_t>(bonus_moves + spec.moves_per_turn);
    const toskavel_unit unit{moves, moves, static_cast<uint8_t>(city->current_slot), flag};
    // Joins the first pool stack that belongs to the city's owner, stands on the city tile, has
    // the same move class and has room for one more unit. Only when no such stack takes the unit
    // is a new stack spawned there.
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        toskavel_stack* s = toskavel_stack_at(pool, i);
        if (!s || s->owner != city->owner || s->x != city->x || s->y != city->y || s->move_class != spec.move_class)
            continue;
        if (s->unit_count >= TOSKAVEL_STACK_UNITS) continue;
        if (toskavel_stack_add_unit(s, unit) == TOSKAVEL_OK) return static_cast<int32_t>(i);
    }
    const int32_t fresh = toskavel_stack_spawn(pool, city->owner, city->x, city->y, spec.move_class);
    if (fresh < 0) return -1;
    toskavel_stack_add_unit(toskavel_stack_at(pool, static_cast<uint32_t>(fresh)), unit);
    return fresh;
}

}  // namespace

toskavel_status toskavel_city_from_record(const uint8_t* record, const char* name, uint16_t x, uint16_t y,
                                          toskavel_city* out) {
    // out is zeroed and current_slot set to -1 before any check, so a null record still leaves a
    // city that builds nothing.
    if (!out) return TOSKAVEL_INVALID;
    *out = toskavel_city{};
    out->current_slot = -1;
    if (!record) return TOSKAVEL_INVALID;
    // The packed layout is tried first. A result of -1 (more than four well-formed packed tags) is
    // rejected when the second fixed field starts with a zero byte. Otherwise, as after a result
    // of 0, the fixed layout is read, but only if the 36-byte tag field holds at least one NUL.
    const int packed = read_packed(record, out);
    if (packed != 1) {
        if (packed == -1 && record[OFF_TAGS + FIXED_FIELD] == 0) {
            *out = toskavel_city{};
            return TOSKAVEL_INVALID;
        }
        if (!std::memchr(record + OFF_TAGS, 0, TAGS_END - OFF_TAGS)) {
            *out = toskavel_city{};
            return TOSKAVEL_INVALID;
        }
        read_fixed(record, out);
    }
    // The fourth byte must be 0..3; any other value rejects the whole record, whatever the tags
    // held.
    if (record[OFF_FOURTH] > 3) {
        *out = toskavel_city{};
        return TOSKAVEL_INVALID;
    }
    // At most 16 characters of the name go into the 17-byte field; with a null name the field
    // stays empty.
    if (name) toskavel_text::copy(out->name, sizeof out->name, name, 16);
    out->x = x;
    out->y = y;
    out->level = record[OFF_LEVEL];
    out->defence = record[OFF_DEFENCE];
    out->income = record[OFF_INCOME];
    out->fourth = record[OFF_FOURTH];
    out->owner = record[OFF_OWNER];
    out->current_slot = -1;
    out->turns_left = 0;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_city_table_build(toskavel_city_table* table, const toskavel_placement_table* cities) {
    if (!table || !cities) return TOSKAVEL_INVALID;
    // count is zeroed first, so a failed build leaves an empty table even though cities decoded
    // before the failure remain in the array.
    table->count = 0;
    if (cities->count > TOSKAVEL_CITY_MAX) return TOSKAVEL_OVERRUN;
    for (uint32_t i = 0; i < cities->count; ++i) {
        toskavel_placement p{};
        const toskavel_status st = toskavel_placement_get(cities, i, &p);
        if (st != TOSKAVEL_OK) return st;
        // A record that does not decode fails the whole build with TOSKAVEL_INVALID, whatever
        // status the decoder returned.
        if (toskavel_city_from_record(p.record, p.name, p.x, p.y, &table->cities[i]) != TOSKAVEL_OK)
            return TOSKAVEL_INVALID;
    }
    table->count = cities->count;
    return TOSKAVEL_OK;
}

toskavel_city* toskavel_city_at(toskavel_city_table* table, int32_t index) {
    // index must lie below both count and the array size, so a count set by a caller cannot reach
    // past the array.
    if (!table || index < 0 || index >= table->count || index >= TOSKAVEL_CITY_MAX) return nullptr;
    return &table->cities[index];
}

const toskavel_city* toskavel_city_at_const(const toskavel_city_table* table, int32_t index) {
    if (!table || index < 0 || index >= table->count || index >= TOSKAVEL_CITY_MAX) return nullptr;
    return &table->cities[index];
}

void toskavel_city_capture(toskavel_city* city, uint32_t owner) {
    if (!city) return;
    city->owner = owner;
    // Capture clears the build, so the new owner must select a slot again.
    city->current_slot = -1;
    city->turns_left = 0;
}

toskavel_status toskavel_city_select(toskavel_city* city, int32_t slot, toskavel_unit_spec_fn source, void* context) {
    if (!city) return TOSKAVEL_INVALID;
    // A negative slot stops production and always succeeds.
    if (slot < 0) {
        city->current_slot = -1;
        city->turns_left = 0;
        return TOSKAVEL_OK;
    }
    if (!slot_valid(city, slot)) return TOSKAVEL_INVALID;
    toskavel_unit_spec spec;
    spec_from(city, slot, source, context, &spec);
    city->current_slot = slot;
    // Without a callback the build takes two turns; with one it takes the spec's build_turns,
    // which spec_from keeps at 1 or more.
    city->turns_left = source ? spec.build_turns : 2;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_city_select_cfg(toskavel_city* city, int32_t slot, toskavel_unit_spec_fn source, void* context,
                                         const toskavel_codepatch* switches) {
    const toskavel_status st = toskavel_city_select(city, slot, source, context);
    // The minimum is applied only when a slot was chosen, so stopping production leaves turns_left
    // at 0.
    if (st == TOSKAVEL_OK && city->current_slot >= 0)
        city->turns_left = raise_to(city->turns_left, toskavel_codepatch_min_production_time(switches));
    return st;
}

int32_t toskavel_city_tick(toskavel_city* city) {
    if (!city || city->current_slot < 0) return 0;
    // A counter already at 0 keeps reporting a unit due without going below 0, and a negative
    // counter never reports one. Example: turns_left 2 gives 0 on the first tick, then 1 on the
    // second and on every later tick until restart.
    if (city->turns_left < 1) return city->turns_left == 0 ? 1 : 0;
    --city->turns_left;
    return city->turns_left == 0 ? 1 : 0;
}

void toskavel_city_restart(toskavel_city* city, toskavel_unit_spec_fn source, void* context) {
    // Reloads the counter for the slot still selected after its unit was made; nothing happens
    // when no valid slot is selected.
    if (!city || !slot_valid(city, city->current_slot)) return;
    toskavel_unit_spec spec;
    spec_from(city, city->current_slot, source, context, &spec);
    city->turns_left = source ? spec.build_turns : 2;
}

void toskavel_city_restart_timed(toskavel_city* city, toskavel_unit_spec_fn source, void* context,
                                 const toskavel_codepatch* switches) {
    if (!city || !slot_valid(city, city->current_slot)) return;
    toskavel_city_restart(city, source, context);
    // The restart comes first and then the raise to the minimum, so a 1-turn unit with a minimum
    // of 2 waits 2 turns.
    city->turns_left = raise_to(city->turns_left, toskavel_codepatch_min_production_time(switches));
}

int32_t toskavel_city_spawn(toskavel_city* city, toskavel_stack_pool* pool, toskavel_unit_spec_fn source,
                            void* context) {
    // No bonus moves and flag 0.
    return spawn_impl(city, pool, source, context, 0, 0);
}

int32_t toskavel_city_spawn_boosted(toskavel_city* city, toskavel_stack_pool* pool, toskavel_unit_spec_fn source,
                                    void* context, const toskavel_codepatch* switches) {
    if (!city) return -1;
    uint16_t moves = 0;
    uint16_t flag = 0;
    // The flag is read into 16 bits and narrowed to the unit's 8-bit flag;
    // toskavel_city_prod_bonus only ever sets it to 0 or 1.
    toskavel_city_prod_bonus(city->level, switches, &moves, &flag);
    return spawn_impl(city, pool, source, context, moves, static_cast<uint8_t>(flag));
}

uint32_t toskavel_city_income_scaled(const toskavel_city* city, const toskavel_codepatch* switches) {
    if (!city) return 0;
    // With the city fix, levels 0 to 3 scale the income by level / 2, multiplying before dividing:
    // an income of 10 gives 0, 5, 10 and 15. From level 4 on the raw income is paid.
    if (toskavel_codepatch_enabled(switches, FIX_CITY) && city->level < 4)
        return static_cast<uint32_t>(city->income) * city->level / 2;
    return city->income;
}

void toskavel_city_prod_bonus(uint8_t level, const toskavel_codepatch* switches, uint16_t* moves_out,
                              uint16_t* flag_out) {
    const bool bonus = toskavel_codepatch_enabled(switches, FIX_CITY) && (level == 2 || level == 3);
    if (moves_out) *moves_out = bonus ? 4 : 0;
    if (flag_out) *flag_out = bonus && level == 3 ? 1 : 0;
}

void toskavel_unit_spec_neutral(const char* /*tag*/, toskavel_unit_spec* out, void* /*context*/) {
    if (!out) return;
    out->gold_cost = 10;
    out->build_turns = 2;
    out->moves_per_turn = 2;
    out->move_class = 0;
}

void toskavel_unit_spec_from_arm(const toskavel_arm* arm, const toskavel_codepatch* switches, toskavel_unit_spec* out) {
    if (!out) return;
    toskavel_unit_spec_neutral(nullptr, out, nullptr);
    if (!arm || arm->size < TOSKAVEL_ARM_SIZE) return;
    // The cost is a little-endian 16-bit value at TOSKAVEL_ARM_OFF_COST, and a cost of 0 keeps the
    // default of 10. Moves come from stats[2] when it is nonzero.
    const uint32_t cost = arm->raw[TOSKAVEL_ARM_OFF_COST] | static_cast<uint32_t>(arm->raw[TOSKAVEL_ARM_OFF_COST + 1])
                                                                << 8;
    if (cost != 0) out->gold_cost = static_cast<uint16_t>(cost);
    if (arm->stats[2] != 0) out->moves_per_turn = arm->stats[2];
    // The build time is stats[4], or 2 when that is zero. The code patch's army build-time change
    // is applied only to records not already patched, then the minimum production time, then a cap
    // at 65535 for the 16-bit field. move_class stays 0 from the neutral defaults.
    int32_t turns = arm->stats[4] != 0 ? arm->stats[4] : 2;
    if (!arm->build_turns_patched) turns = toskavel_codepatch_arm_build_turns(switches, turns);
    turns = raise_to(turns, toskavel_codepatch_min_production_time(switches));
    out->build_turns = static_cast<uint16_t>(turns > 65535 ? 65535 : turns);
}
