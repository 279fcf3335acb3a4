// The game-state blob "TKGS". The writer refuses a game the reader would
// refuse, so every blob it writes loads again.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "lib/core/bytes.h"
#include "lib/core/text.h"
#include "lib/game/game.h"
#include "lib/game/game_internal.h"

namespace {

using namespace toskavel_game_internal;
using toskavel_bytes::LeReader;
using toskavel_bytes::LeWriter;

constexpr uint16_t BLOB_VERSION = 3;
constexpr uint64_t CITY_BYTES = 102;
constexpr uint64_t CITY_NAME_BYTES = 17;
constexpr uint64_t CITY_TAG_BYTES = TOSKAVEL_CITY_SLOTS * 16;
constexpr uint64_t STACK_HEAD_BYTES = 13;
constexpr uint64_t STACK_SLOT_BYTES = 2;  // from version 3 on
constexpr uint32_t MOVE_CLASS_MAX = 2;    // land, naval, flying

uint64_t in_use_units(const toskavel_stack* s) {
    return s->unit_count < 0
               ? 0
               : static_cast<uint64_t>(s->unit_count < TOSKAVEL_STACK_UNITS ? s->unit_count : TOSKAVEL_STACK_UNITS);
}

bool tag_terminated(const char* tag) { return std::memchr(tag, 0, 16) != nullptr; }

// Whether a game of this side table can have played side s: a plain start
// plays the active records 1..7; a setup whose slot 0 is open puts the open
// (active) records, record 0 first, onto sides 1, 2, ... in order.
bool side_may_have_played(const toskavel_sides* sides, int32_t s) {
    if (!sides) return false;
    if (toskavel_sides_active(sides, static_cast<uint32_t>(s))) return true;
    return toskavel_sides_active(sides, 0) && s <= toskavel_sides_active_count(sides);
}

// The same bounds the reader holds a blob to, asked of a game in memory.
bool game_savable(const toskavel_game* g) {
    if (g->side_count != TOSKAVEL_GAME_SIDES) return false;
    if (!g->fog.planes || g->fog.sides != TOSKAVEL_GAME_SIDES || g->fog.width == 0 || g->fog.height == 0) return false;
    if (g->map && (g->fog.width != g->map->width || g->fog.height != g->map->height)) return false;
    const int32_t cur = g->current_side;
    if (cur < -1 || cur == 0 || cur >= TOSKAVEL_GAME_SIDES) return false;
    if (g->sides[0].alive) return false;
    bool any_alive = false;
    for (int32_t s = 1; s < TOSKAVEL_GAME_SIDES; ++s) any_alive = any_alive || g->sides[s].alive != 0;
    if (cur == -1 && any_alive) return false;
    if (cur > 0 && !g->sides[cur].alive && any_alive) return false;
    if (g->cities.count < 0 || g->cities.count > TOSKAVEL_CITY_MAX) return false;
    for (int32_t i = 0; i < g->cities.count; ++i) {
        const toskavel_city& c = g->cities.cities[i];
        if (c.owner >= static_cast<uint32_t>(TOSKAVEL_GAME_SIDES) || c.x >= g->fog.width || c.y >= g->fog.height)
            return false;
        if (c.slot_count > TOSKAVEL_CITY_SLOTS) return false;
        if (c.current_slot < -1 || c.current_slot >= static_cast<int32_t>(c.slot_count)) return false;
        for (const auto& tag : c.slot_tags)
            if (!tag_terminated(tag)) return false;
    }
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack* s = toskavel_stack_at_const(&g->stacks, i);
        if (!s) continue;
        if (s->unit_count < 0 || s->unit_count > TOSKAVEL_STACK_UNITS) return false;
        if (s->owner >= static_cast<uint32_t>(TOSKAVEL_GAME_SIDES) || s->x >= g->fog.width || s->y >= g->fog.height)
            return false;
        if (s->move_class > MOVE_CLASS_MAX) return false;
    }
    return true;
}

// Turn, current side and the sides' purses; the quest states start empty.
toskavel_status read_sides(LeReader& r, bool v2, const toskavel_game_config* config, toskavel_game* t) {
    t->turn = static_cast<int32_t>(r.u32());
    t->current_side = static_cast<int32_t>(r.u32());
    if (r.truncated()) return TOSKAVEL_TRUNCATED;
    if (t->current_side < -1 || t->current_side == 0 || t->current_side >= TOSKAVEL_GAME_SIDES) return TOSKAVEL_INVALID;
    for (auto& side : t->sides) {
        side.alive = r.u8() != 0 ? 1 : 0;
        side.gold = static_cast<int32_t>(r.u32());
        side.mana = v2 ? static_cast<int32_t>(r.u32()) : (side.alive ? gold_add(0, config->start_mana) : 0);
    }
    for (auto& q : t->quests) toskavel_quest_side_init(&q);
    if (r.truncated()) return TOSKAVEL_TRUNCATED;
    if (t->sides[0].alive) return TOSKAVEL_INVALID;
    bool any_alive = false;
    for (int32_t s = 1; s < TOSKAVEL_GAME_SIDES; ++s) any_alive = any_alive || t->sides[s].alive != 0;
    if (t->current_side == -1 && any_alive) return TOSKAVEL_INVALID;
    if (t->current_side > 0 && !t->sides[t->current_side].alive && any_alive) return TOSKAVEL_INVALID;
    // With no side alive the game is over and nobody is to move. A blob
    // that still names a side is read as such a game, so that seats made
    // for it (which hold the same) and its next save agree with it.
    if (!any_alive) t->current_side = -1;
    return TOSKAVEL_OK;
}

// Steps over the fog planes of a blob checked without a map: any size is
// taken, nothing is allocated.
toskavel_status skip_fog(LeReader& r, uint32_t width, uint32_t height, toskavel_game* t) {
    if (width == 0 || height == 0) return TOSKAVEL_INVALID;
    const uint64_t tiles = static_cast<uint64_t>(width) * height;
    const uint64_t per_plane = tiles / 8 + (tiles % 8 != 0);
    const uint64_t planes = 2 * static_cast<uint64_t>(TOSKAVEL_GAME_SIDES);
    if (per_plane > r.left() / planes) return TOSKAVEL_TRUNCATED;
    r.skip(planes * per_plane);
    t->fog.width = width;
    t->fog.height = height;
    return TOSKAVEL_OK;
}

// The generator's state and the fog planes of a map of the scenario's size
// (without a map: of the size the blob gives, only checked).
toskavel_status read_rng_and_fog(LeReader& r, const toskavel_map* map, toskavel_game* t) {
    uint8_t rng_state[32];
    r.bytes(rng_state, sizeof rng_state);
    if (r.truncated()) return TOSKAVEL_TRUNCATED;
    toskavel_rng_restore(&t->rng, rng_state);

    const uint32_t width = r.u32();
    const uint32_t height = r.u32();
    if (r.truncated()) return TOSKAVEL_TRUNCATED;
    if (!map) return skip_fog(r, width, height, t);
    if (width != map->width || height != map->height) return TOSKAVEL_INVALID;
    const toskavel_status fog = toskavel_fog_init(&t->fog, TOSKAVEL_GAME_SIDES, width, height);
    if (fog != TOSKAVEL_OK) return fog;
    const uint64_t plane_bytes = 2 * static_cast<uint64_t>(TOSKAVEL_GAME_SIDES) * t->fog.bytes_per_plane;
    if (r.left() < plane_bytes) return TOSKAVEL_TRUNCATED;
    r.bytes(t->fog.planes, plane_bytes);
    return TOSKAVEL_OK;
}

toskavel_status read_cities(LeReader& r, toskavel_game* t) {
    const uint32_t width = t->fog.width;
    const uint32_t height = t->fog.height;
    const uint32_t city_count = r.u16();
    if (r.truncated()) return TOSKAVEL_TRUNCATED;
    if (city_count > static_cast<uint32_t>(TOSKAVEL_CITY_MAX)) return TOSKAVEL_INVALID;
    for (uint32_t i = 0; i < city_count; ++i) {
        toskavel_city& c = t->cities.cities[i];
        c.owner = r.u32();
        c.x = static_cast<uint16_t>(r.u16());
        c.y = static_cast<uint16_t>(r.u16());
        c.level = static_cast<uint8_t>(r.u8());
        c.defence = static_cast<uint8_t>(r.u8());
        c.income = static_cast<uint8_t>(r.u8());
        c.fourth = static_cast<uint8_t>(r.u8());
        if (r.truncated()) return TOSKAVEL_TRUNCATED;
        if (c.owner >= static_cast<uint32_t>(TOSKAVEL_GAME_SIDES) || c.x >= width || c.y >= height)
            return TOSKAVEL_INVALID;
        c.slot_count = r.u8();
        c.current_slot = static_cast<int32_t>(r.u32());
        c.turns_left = static_cast<int32_t>(r.u32());
        r.bytes(c.name, CITY_NAME_BYTES);
        c.name[CITY_NAME_BYTES - 1] = '\0';
        r.bytes(c.slot_tags, CITY_TAG_BYTES);
        if (r.truncated()) return TOSKAVEL_TRUNCATED;
        // Production reads the slot's tag, so the slot must be one the city has.
        if (c.slot_count > TOSKAVEL_CITY_SLOTS) return TOSKAVEL_INVALID;
        if (c.current_slot < -1 || c.current_slot >= static_cast<int32_t>(c.slot_count)) return TOSKAVEL_INVALID;
        for (const auto& tag : c.slot_tags)
            if (!tag_terminated(tag)) return TOSKAVEL_INVALID;
    }
    t->cities.count = static_cast<int32_t>(city_count);
    return TOSKAVEL_OK;
}

// A stack of a blob that names its slot takes that slot: the computer walks
// the pool in slot order and new stacks fill the lowest free slot, so a game
// goes on from a save as it would have without one only when every stack
// stands where it stood. Null for a slot out of range or named twice.
toskavel_stack* take_slot(toskavel_stack_pool* pool, uint32_t slot, uint32_t owner, uint32_t x, uint32_t y,
                          uint32_t move_class) {
    if (slot >= TOSKAVEL_STACK_SLOTS || pool->slots[slot].in_use) return nullptr;
    toskavel_stack& s = pool->slots[slot];
    s.owner = owner;
    s.x = static_cast<uint16_t>(x);
    s.y = static_cast<uint16_t>(y);
    s.move_class = move_class;
    s.unit_count = 0;
    s.in_use = 1;
    return &s;
}

// The stacks into a fresh pool: from version 3 on each into the slot it
// names, before that into the lowest free slots in the order given; unit
// flags from version 2 on.
toskavel_status read_stacks(LeReader& r, uint32_t version, toskavel_game* t) {
    const uint32_t width = t->fog.width;
    const uint32_t height = t->fog.height;
    const bool slotted = version >= 3;
    const uint32_t stack_count = r.u16();
    if (r.truncated()) return TOSKAVEL_TRUNCATED;
    if (stack_count > TOSKAVEL_STACK_SLOTS) return TOSKAVEL_INVALID;
    toskavel_stack_pool_init(&t->stacks);
    for (uint32_t i = 0; i < stack_count; ++i) {
        const uint32_t slot = slotted ? r.u16() : 0;
        const uint32_t owner = r.u32();
        const uint32_t x = r.u16();
        const uint32_t y = r.u16();
        const uint32_t move_class = r.u32();
        const uint32_t units = r.u8();
        if (r.truncated()) return TOSKAVEL_TRUNCATED;
        if (units > static_cast<uint32_t>(TOSKAVEL_STACK_UNITS) ||
            owner >= static_cast<uint32_t>(TOSKAVEL_GAME_SIDES) || x >= width || y >= height ||
            move_class > MOVE_CLASS_MAX)
            return TOSKAVEL_INVALID;
        toskavel_stack* s = nullptr;
        if (slotted) {
            s = take_slot(&t->stacks, slot, owner, x, y, move_class);
            if (!s) return TOSKAVEL_INVALID;
        } else {
            const int32_t index =
                toskavel_stack_spawn(&t->stacks, owner, static_cast<uint16_t>(x), static_cast<uint16_t>(y), move_class);
            s = index >= 0 ? toskavel_stack_at(&t->stacks, static_cast<uint32_t>(index)) : nullptr;
            if (!s) return TOSKAVEL_OVERRUN;
        }
        for (uint32_t u = 0; u < units; ++u) {
            toskavel_unit unit{};
            unit.move_left = static_cast<uint16_t>(r.u16());
            unit.move_per_turn = static_cast<uint16_t>(r.u16());
            unit.kind = static_cast<uint8_t>(r.u8());
            unit.flag = version >= 2 ? static_cast<uint8_t>(r.u8()) : 0;
            toskavel_stack_add_unit(s, unit);
        }
        if (r.truncated()) return TOSKAVEL_TRUNCATED;
    }
    return TOSKAVEL_OK;
}

toskavel_status read_body(LeReader& r, uint32_t version, const toskavel_map* map, const toskavel_game_config* config,
                          toskavel_game* t) {
    const bool v2 = version >= 2;
    toskavel_status st = read_sides(r, v2, config, t);
    if (st == TOSKAVEL_OK) st = read_rng_and_fog(r, map, t);
    if (st == TOSKAVEL_OK) st = read_cities(r, t);
    if (st == TOSKAVEL_OK) st = read_stacks(r, version, t);
    // The stack count says where the game ends: bytes after it are stacks
    // the count left out, which a load would silently drop.
    if (st == TOSKAVEL_OK && r.left() != 0) st = TOSKAVEL_INVALID;
    return st;
}

// The whole blob into a cleared game; without a map only checked (no fog
// planes are allocated then).
toskavel_status read_blob(const uint8_t* data, uint64_t size, const toskavel_map* map,
                          const toskavel_game_config* config, toskavel_game* temp) {
    if (size < 4 || std::memcmp(data, "TKGS", 4) != 0) return TOSKAVEL_INVALID;
    LeReader r(data + 4, size - 4);
    const uint32_t version = r.u16();
    if (r.truncated()) return TOSKAVEL_TRUNCATED;
    if (version > BLOB_VERSION) return TOSKAVEL_UNSUPPORTED;
    const uint32_t side_count = r.u16();
    if (r.truncated() || side_count != static_cast<uint32_t>(TOSKAVEL_GAME_SIDES)) return TOSKAVEL_INVALID;
    std::memset(static_cast<void*>(temp), 0, sizeof *temp);
    temp->side_count = TOSKAVEL_GAME_SIDES;
    return read_body(r, version, map, config, temp);
}

}  // namespace

uint64_t toskavel_game_save_size(const toskavel_game* game) {
    if (!game) return 0;
    const uint64_t sides = game->side_count > 0 ? static_cast<uint64_t>(game->side_count) : 0;
    const uint64_t cities = game->cities.count > 0 ? static_cast<uint64_t>(game->cities.count) : 0;
    uint64_t size = 60 + CITY_BYTES * cities + sides * (2 * game->fog.bytes_per_plane + 9);
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack* s = toskavel_stack_at_const(&game->stacks, i);
        if (s) size += STACK_SLOT_BYTES + STACK_HEAD_BYTES + 6 * in_use_units(s);
    }
    return size;
}

toskavel_status toskavel_game_save(const toskavel_game* game, uint8_t* buffer, uint64_t capacity,
                                   uint64_t* written_out) {
    if (written_out) *written_out = 0;
    if (!game || !buffer || !game_savable(game)) return TOSKAVEL_INVALID;
    const uint64_t size = toskavel_game_save_size(game);
    if (capacity < size) return TOSKAVEL_OVERRUN;

    LeWriter w(buffer, size);
    w.bytes("TKGS", 4);
    w.u16(BLOB_VERSION);
    w.u16(static_cast<uint32_t>(game->side_count));
    w.u32(static_cast<uint32_t>(game->turn));
    w.u32(static_cast<uint32_t>(game->current_side));
    for (const auto& side : game->sides) {
        w.u8(side.alive ? 1 : 0);
        w.u32(static_cast<uint32_t>(side.gold));
        w.u32(static_cast<uint32_t>(side.mana));
    }
    uint8_t rng_state[32];
    toskavel_rng_save(&game->rng, rng_state);
    w.bytes(rng_state, sizeof rng_state);
    w.u32(game->fog.width);
    w.u32(game->fog.height);
    w.bytes(game->fog.planes, 2 * static_cast<uint64_t>(TOSKAVEL_GAME_SIDES) * game->fog.bytes_per_plane);

    w.u16(static_cast<uint32_t>(game->cities.count));
    for (int32_t i = 0; i < game->cities.count; ++i) {
        const toskavel_city& c = game->cities.cities[i];
        w.u32(c.owner);
        w.u16(c.x);
        w.u16(c.y);
        w.u8(c.level);
        w.u8(c.defence);
        w.u8(c.income);
        w.u8(c.fourth);
        w.u8(c.slot_count);
        w.u32(static_cast<uint32_t>(c.current_slot));
        w.u32(static_cast<uint32_t>(c.turns_left));
        const uint64_t name_len = strnlen(c.name, CITY_NAME_BYTES - 1);
        for (uint64_t k = 0; k < CITY_NAME_BYTES; ++k) w.u8(k < name_len ? static_cast<uint8_t>(c.name[k]) : 0);
        w.bytes(c.slot_tags, CITY_TAG_BYTES);
    }

    uint32_t stacks = 0;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) stacks += toskavel_stack_at_const(&game->stacks, i) ? 1 : 0;
    w.u16(stacks);
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack* s = toskavel_stack_at_const(&game->stacks, i);
        if (!s) continue;
        w.u16(i);
        w.u32(s->owner);
        w.u16(s->x);
        w.u16(s->y);
        w.u32(s->move_class);
        const uint64_t units = in_use_units(s);
        w.u8(static_cast<uint32_t>(units));
        for (uint64_t u = 0; u < units; ++u) {
            w.u16(s->units[u].move_left);
            w.u16(s->units[u].move_per_turn);
            w.u8(s->units[u].kind);
            w.u8(s->units[u].flag);
        }
    }
    if (w.overflowed()) return TOSKAVEL_INVALID;
    if (written_out) *written_out = w.pos();
    return TOSKAVEL_OK;
}

toskavel_status toskavel_game_load(toskavel_game* game, const uint8_t* data, uint64_t size, const toskavel_map* map,
                                   const toskavel_game_config* config) {
    if (!game || !data || !map || !config) return TOSKAVEL_INVALID;
    toskavel_game temp;
    std::memset(static_cast<void*>(&temp), 0, sizeof temp);
    const toskavel_status st = read_blob(data, size, map, config, &temp);
    if (st != TOSKAVEL_OK) {
        toskavel_fog_free(&temp.fog);
        return st;
    }
    temp.map = map;
    keep_config(&temp, config);
    temp.setup_locked = 1;
    toskavel_game_free(game);
    std::memcpy(static_cast<void*>(game), &temp, sizeof temp);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_game_check(const uint8_t* data, uint64_t size, toskavel_game* read_out) {
    if (!data) return TOSKAVEL_INVALID;
    // Version 0 and 1 blobs take the start mana from a configuration;
    // for a check any value does.
    const toskavel_game_config none{};
    const std::unique_ptr<toskavel_game> temp(new (std::nothrow) toskavel_game);
    if (!temp) return TOSKAVEL_NO_MEMORY;
    const toskavel_status st = read_blob(data, size, nullptr, &none, temp.get());
    if (st == TOSKAVEL_OK && read_out) std::memcpy(static_cast<void*>(read_out), temp.get(), sizeof *read_out);
    return st;
}

toskavel_scenario_fit toskavel_game_fits_scenario(const toskavel_game* game, const toskavel_scenario* scenario,
                                                  int32_t* side_out) {
    if (side_out) *side_out = 0;
    if (!game || !scenario) return TOSKAVEL_FIT_INVALID;
    const toskavel_placement_table* placements = toskavel_scenario_cities(scenario);
    const uint64_t city_count = placements ? placements->count : 0;
    if (game->cities.count < 0 || static_cast<uint64_t>(game->cities.count) != city_count) return TOSKAVEL_FIT_CITIES;
    for (int32_t i = 0; i < game->cities.count; ++i) {
        toskavel_placement p{};
        if (toskavel_placement_get(placements, static_cast<uint32_t>(i), &p) != TOSKAVEL_OK) return TOSKAVEL_FIT_CITIES;
        const toskavel_city& c = game->cities.cities[i];
        if (c.x != p.x || c.y != p.y || std::strncmp(c.name, p.name, sizeof c.name) != 0) return TOSKAVEL_FIT_CITIES;
    }
    const toskavel_sides* sides = toskavel_scenario_sides(scenario);
    for (int32_t s = 1; s < TOSKAVEL_GAME_SIDES; ++s) {
        if (game->sides[s].alive && !side_may_have_played(sides, s)) {
            if (side_out) *side_out = s;
            return TOSKAVEL_FIT_SIDES;
        }
    }
    return TOSKAVEL_FIT_OK;
}

void toskavel_scenario_fit_text(toskavel_scenario_fit fit, int32_t side, char* out, uint64_t cap, const char* named) {
    if (!out || cap == 0) return;
    const char* base = "made from another scenario";
    if (fit == TOSKAVEL_FIT_NAMED && named) {
        std::snprintf(out, cap, "made from scenario '%s'", toskavel_text::escaped(named).c_str());
        return;
    }
    switch (fit) {
    case TOSKAVEL_FIT_OK: std::snprintf(out, cap, "%s", ""); return;
    case TOSKAVEL_FIT_SIDES: std::snprintf(out, cap, "%s (side %d is not in this one)", base, side); return;
    case TOSKAVEL_FIT_CITIES: std::snprintf(out, cap, "%s (its cities differ)", base); return;
    default: std::snprintf(out, cap, "%s", base); return;
    }
}
