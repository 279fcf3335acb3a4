/*
 * Runs a game from start to finish: it starts one from a scenario and a configuration, plays each
 * side's turn start and turn end, records city captures and answers questions about sides.
 * Start-up builds the city table, clears the record, marks the scenario's active sides alive with
 * their starting gold and mana, opens the fog, keeps the configuration and, when asked, garrisons
 * neutral cities. A unit's spec comes from the configuration's callback if one is set, otherwise
 * from the army table, otherwise it is the neutral spec. Callers normally alternate
 * toskavel_game_begin_turn and toskavel_game_end_turn, or use toskavel_game_advance, which does
 * both. turn_begun is set at a turn's start and cleared at its end.
 */
#include "lib/game/game.h"

#include <cstring>
#include <limits>

#include "lib/core/text.h"
#include "lib/game/game_internal.h"

namespace {

using namespace toskavel_game_internal;

// Fix numbers of the code patch that change the turn loop.
constexpr toskavel_codepatch_fix FIX_UPKEEP = 13;  // upkeep grows with the cities held
constexpr toskavel_codepatch_fix FIX_SITES = 17;   // site incomes by kind, stables bonus

constexpr uint32_t DEFAULT_FOG_RADIUS = 2;
// Size of the draw buffer handed to the strong-neutral fill, and so the most units one neutral
// city can be given.
constexpr uint32_t CODE_MAX_SLOT_DRAWS = 8;

// Counts the live sides 1..limit-1 and names a winner only when exactly one is left. With sides 2
// and 5 alive it returns -1; with only 5 alive it returns 5; with none alive it returns -1. Side 0
// is never counted.
int32_t default_victory(const toskavel_game* game, void* /*context*/) {
    if (!game) return -1;
    int32_t live = 0;
    int32_t last = -1;
    for (int32_t s = 1; s < toskavel_game_side_limit(game); ++s) {
        if (game->sides[s].alive) {
            ++live;
            last = s;
        }
    }
    return live == 1 ? last : -1;
}

// Context of the army-table lookup: which game, and the slot to fall back on.
struct ArmLookup {
    const toskavel_game* game;
    int32_t slot;
};

// The output is reset to the neutral spec first, so a missing context or game leaves the neutral
// spec. The lookup itself fails only when there is no army table, because an unmatched tag falls
// back to an army index.
void game_arm_lookup_cb(const char* tag, toskavel_unit_spec* out, void* context) {
    if (!out) return;
    toskavel_unit_spec_neutral(nullptr, out, nullptr);
    const auto* lookup = static_cast<const ArmLookup*>(context);
    if (!lookup || !lookup->game) return;
    const int64_t index = find_arm_index_for_tag(lookup->game, tag, lookup->slot);
    if (index < 0) return;
    toskavel_unit_spec_from_arm(&lookup->game->arms[index], lookup->game->switches, out);
}

bool has_arms(const toskavel_game* game) { return game->arms && game->arm_count > 0; }

// The unit-spec source handed to the city functions: the callback, or the
// army lookup (whose context the caller provides), or none.
struct SpecSource {
    toskavel_unit_spec_fn fn;
    void* context;
};

// The game's own callback takes precedence over the army table. The returned context points at the
// caller's lookup, so it is only valid while that local object lives.
SpecSource spec_source(const toskavel_game* game, ArmLookup* lookup) {
    if (game->unit_spec) return {game->unit_spec, game->unit_spec_ctx};
    if (has_arms(game)) return {game_arm_lookup_cb, lookup};
    return {nullptr, nullptr};
}

struct NeutralStrength {
    const toskavel_game* game;
    const toskavel_city* city;
};

// Weight of a slot in the neutral draw: the matched army's stats[1], raised from 0 to 1, so that
// every slot keeps a weight of at least 1. A slot outside the city's slots searches with no tag
// and relies on the index fallback alone.
int32_t default_neutral_slot_strength(int32_t slot, void* context) {
    const auto* ns = static_cast<const NeutralStrength*>(context);
    if (!ns || !ns->game || !has_arms(ns->game) || !ns->city) return 1;
    const bool own_slot = slot >= 0 && static_cast<uint32_t>(slot) < ns->city->slot_count &&
                          static_cast<uint32_t>(slot) < TOSKAVEL_CITY_SLOTS;
    const int64_t index = find_arm_index_for_tag(ns->game, own_slot ? ns->city->slot_tags[slot] : nullptr, slot);
    if (index < 0) return 1;
    const uint8_t strength = ns->game->arms[index].stats[1];
    return strength == 0 ? 1 : strength;
}

int32_t lowest_live_side(const toskavel_game* game) {
    for (int32_t s = 1; s < toskavel_game_side_limit(game); ++s)
        if (game->sides[s].alive) return s;
    return -1;
}

}  // namespace

namespace toskavel_game_internal {

// Saturating addition. For example, 2147483600 + 100 gives INT32_MAX instead of wrapping, and the
// same happens at the negative end.
int32_t gold_add(int32_t gold, int64_t delta) {
    const int64_t sum = static_cast<int64_t>(gold) + delta;  // |delta| stays far below 2^62 in every caller
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

// A non-empty tag is matched against each army's id, then its name, using equal_fold. Without a
// match, fallback is used when it indexes the table, otherwise 0. With 5 armies, an unmatched tag
// and fallback 7, the result is 0. It returns -1 only for a null game or an empty army table.
int64_t find_arm_index_for_tag(const toskavel_game* game, const char* tag, int32_t fallback) {
    if (!game || !has_arms(game)) return -1;
    if (tag && tag[0] != '\0') {
        for (uint64_t i = 0; i < game->arm_count; ++i) {
            if (toskavel_text::equal_fold(game->arms[i].id, tag) || toskavel_text::equal_fold(game->arms[i].name, tag))
                return static_cast<int64_t>(i);
        }
    }
    if (fallback >= 0 && static_cast<uint64_t>(fallback) < game->arm_count) return fallback;
    return 0;
}

// With the army table driving specs, the unit kind is the army index. In every other case it is
// the slot number itself: a callback, no army table, a slot outside the city's tags, or an index
// of 128 or more. A negative slot gives kind 0.
uint8_t resolve_unit_kind_for_city_slot(const toskavel_game* game, const toskavel_city* city, int32_t slot) {
    if (slot < 0) return 0;
    if (!game || game->unit_spec || !has_arms(game) || !city) return static_cast<uint8_t>(slot);
    if (static_cast<uint32_t>(slot) >= city->slot_count || static_cast<uint32_t>(slot) >= TOSKAVEL_CITY_SLOTS)
        return static_cast<uint8_t>(slot);
    const int64_t index = find_arm_index_for_tag(game, city->slot_tags[slot], slot);
    return index >= 0 && index < 128 ? static_cast<uint8_t>(index) : static_cast<uint8_t>(slot);
}

// First tries to top up an existing stack with the same owner, tile and move class that still has
// room. Only when none takes the unit is a new stack spawned. Returns the pool slot, or -1.
int32_t spawn_unit_on_tile(toskavel_stack_pool* pool, uint32_t owner, uint16_t x, uint16_t y, uint32_t move_class,
                           toskavel_unit unit) {
    if (!pool) return -1;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        toskavel_stack* s = toskavel_stack_at(pool, i);
        if (!s || s->owner != owner || s->x != x || s->y != y || s->move_class != move_class) continue;
        if (s->unit_count >= TOSKAVEL_STACK_UNITS) continue;
        if (toskavel_stack_add_unit(s, unit) == TOSKAVEL_OK) return static_cast<int32_t>(i);
    }
    const int32_t fresh = toskavel_stack_spawn(pool, owner, x, y, move_class);
    if (fresh < 0) return -1;
    toskavel_stack_add_unit(toskavel_stack_at(pool, static_cast<uint32_t>(fresh)), unit);
    return fresh;
}

// With no owner table, or a hero index past hero_count, the hero counts as side 1's.
uint32_t hero_owner(const toskavel_game* game, uint64_t hero) {
    if (!game || !game->hero_owners || hero >= game->hero_count) return 1;
    return game->hero_owners[hero];
}

// Each table's count is stored as 0 when its pointer is null, so loops may trust the count alone.
// A zero fog radius and a null victory function are replaced by their defaults. The seed and the
// starting gold and mana are used by toskavel_game_init and are not kept here.
void keep_config(toskavel_game* game, const toskavel_game_config* config) {
    game->unit_spec = config->unit_spec;
    game->unit_spec_ctx = config->unit_spec_ctx;
    game->fog_radius = config->fog_radius != 0 ? config->fog_radius : DEFAULT_FOG_RADIUS;
    game->victory = config->victory ? config->victory : default_victory;
    game->victory_ctx = config->victory_ctx;
    game->switches = config->switches;
    game->upkeep = config->upkeep;
    game->upkeep_ctx = config->upkeep_ctx;
    game->sites = config->sites;
    game->site_count = config->sites ? config->site_count : 0;
    game->rules = config->rules;
    game->arms = config->arms;
    game->arm_count = config->arms ? config->arm_count : 0;
    game->hers = config->hers;
    game->her_count = config->hers ? config->her_count : 0;
    game->items = config->items;
    game->item_count = config->items ? config->item_count : 0;
    game->combat_unit = config->combat_unit;
    game->combat_unit_ctx = config->combat_unit_ctx;
    game->strong_neutrals = config->strong_neutrals;
    game->slot_strength = config->slot_strength;
    game->slot_strength_ctx = config->slot_strength_ctx;
    game->heroes = config->heroes;
    game->hero_count = config->heroes ? config->hero_count : 0;
    game->hero_owners = config->hero_owners;
    game->hero_moves = config->hero_moves;
    game->hero_warding = config->hero_warding;
    game->min_skill_weight = config->min_skill_weight;
    game->spells = config->spells;
    game->spell_stems = config->spell_stems;
    game->spell_count = config->spells ? config->spell_count : 0;
}

}  // namespace toskavel_game_internal

toskavel_status toskavel_game_init(toskavel_game* game, const toskavel_scenario* scenario,
                                   const toskavel_game_config* config) {
    if (!game || !scenario || !config) return TOSKAVEL_INVALID;
    const toskavel_map* map = toskavel_scenario_map(scenario);
    const toskavel_placement_table* placements = toskavel_scenario_cities(scenario);
    const toskavel_sides* sides = toskavel_scenario_sides(scenario);
    if (!map || !map->cells || map->width == 0 || map->height == 0 || !placements || !sides) return TOSKAVEL_INVALID;

    toskavel_city_table cities;
    // The table is built into a local first because the record is wiped below; it is copied in
    // only after the fog has opened.
    const toskavel_status built = toskavel_city_table_build(&cities, placements);
    if (built != TOSKAVEL_OK) return built;
    // CITY.DAT may name an owner no side table holds. Such a city belongs to
    // nobody who can play it, so it starts neutral; kept as read, it would
    // make every save of this game one that the loader refuses.
    for (int32_t i = 0; i < cities.count; ++i)
        if (cities.cities[i].owner >= static_cast<uint32_t>(TOSKAVEL_GAME_SIDES)) cities.cities[i].owner = 0;

    // The wipe drops whatever the record held, including an earlier fog allocation, which is why a
    // game must be freed before it is started again.
    std::memset(static_cast<void*>(game), 0, sizeof *game);
    game->side_count = TOSKAVEL_GAME_SIDES;
    bool any_alive = false;
    for (int32_t s = 1; s < TOSKAVEL_GAME_SIDES; ++s) {
        if (toskavel_sides_active(sides, static_cast<uint32_t>(s))) {
            game->sides[s].alive = 1;
            // Starting gold is unsigned, so gold_add holds a value above INT32_MAX at INT32_MAX.
            game->sides[s].gold = gold_add(0, config->start_gold);
            game->sides[s].mana = gold_add(0, config->start_mana);
            any_alive = true;
        }
    }
    for (auto& q : game->quests) toskavel_quest_side_init(&q);
    // No active side among 1..7 fails before any fog is allocated, so nothing needs freeing here.
    if (!any_alive) return TOSKAVEL_INVALID;

    const toskavel_status fog = toskavel_fog_init(&game->fog, TOSKAVEL_GAME_SIDES, map->width, map->height);
    if (fog != TOSKAVEL_OK) {
        // A failed fog leaves the record fully cleared rather than half started.
        std::memset(static_cast<void*>(game), 0, sizeof *game);
        return fog;
    }
    game->cities = cities;
    toskavel_stack_pool_init(&game->stacks);
    toskavel_rng_seed(&game->rng, config->seed);
    game->map = map;
    keep_config(game, config);
    game->turn = 1;
    game->current_side = lowest_live_side(game);
    // The fill must come after keep_config and the seeding above, since it reads the switches, the
    // armies, the strength callback and the random state.
    if (game->strong_neutrals != 0) toskavel_game_fill_strong_neutrals(game);
    return TOSKAVEL_OK;
}

void toskavel_game_free(toskavel_game* game) {
    if (!game) return;
    toskavel_fog_free(&game->fog);
    std::memset(static_cast<void*>(game), 0, sizeof *game);
}

// build_turns is raised from 0 to 1 whichever source filled the spec, so production always waits
// at least one turn.
void toskavel_game_unit_spec(const toskavel_game* game, const char* tag, int32_t slot, toskavel_unit_spec* out) {
    if (!out) return;
    toskavel_unit_spec_neutral(nullptr, out, nullptr);
    if (!game) return;
    if (game->unit_spec) {
        game->unit_spec(tag, out, game->unit_spec_ctx);
    } else if (has_arms(game)) {
        ArmLookup lookup{game, slot};
        game_arm_lookup_cb(tag, out, &lookup);
    }
    if (out->build_turns == 0) out->build_turns = 1;
}

// Only neutral cities (owner 0) that have slots and a positive target under the switches get a
// garrison. Their slot indices 0..slots-1 form the draw pool, the fill picks up to 8 slots, and
// each picked slot becomes one owner-0 unit on the city's tile. Returns how many units were
// actually placed.
int32_t toskavel_game_fill_strong_neutrals(toskavel_game* game) {
    if (!game || game->strong_neutrals == 0) return 0;
    const auto setting =
        static_cast<int32_t>(game->strong_neutrals > 0x7fffffffu ? 0x7fffffffu : game->strong_neutrals);
    int32_t placed = 0;
    for (int32_t c = 0; c < game->cities.count && c < TOSKAVEL_CITY_MAX; ++c) {
        toskavel_city* city = &game->cities.cities[c];
        const uint32_t slots = city->slot_count < TOSKAVEL_CITY_SLOTS ? city->slot_count : TOSKAVEL_CITY_SLOTS;
        if (city->owner != 0 || slots == 0) continue;
        if (toskavel_codepatch_strong_neutral_target(game->switches, city->level, setting) <= 0) continue;
        int32_t pool[TOSKAVEL_CITY_SLOTS];
        for (uint32_t i = 0; i < slots; ++i) pool[i] = static_cast<int32_t>(i);
        NeutralStrength ns{game, city};
        toskavel_slot_strength_fn strength = game->slot_strength ? game->slot_strength : default_neutral_slot_strength;
        void* ctx = game->slot_strength ? game->slot_strength_ctx : &ns;
        int32_t drawn[CODE_MAX_SLOT_DRAWS];
        const uint32_t n = toskavel_codepatch_strong_neutral_fill(
            game->switches, city->level, setting, pool, slots, strength, ctx, &game->rng, drawn, CODE_MAX_SLOT_DRAWS);
        uint16_t bonus = 0;
        // The city level's production bonus is added to each unit's move points.
        toskavel_city_prod_bonus(city->level, game->switches, &bonus, nullptr);
        for (uint32_t i = 0; i < n && i < CODE_MAX_SLOT_DRAWS; ++i) {
            const int32_t slot = drawn[i];
            const bool own = slot >= 0 && static_cast<uint32_t>(slot) < slots;
            toskavel_unit_spec spec;
            toskavel_game_unit_spec(game, own ? city->slot_tags[slot] : nullptr, slot, &spec);
            const auto moves = static_cast<uint16_t>(spec.moves_per_turn + bonus);
            const toskavel_unit unit{moves, moves, resolve_unit_kind_for_city_slot(game, city, slot), 0};
            if (spawn_unit_on_tile(&game->stacks, 0, city->x, city->y, spec.move_class, unit) >= 0) ++placed;
        }
    }
    return placed;
}

uint32_t toskavel_upkeep_neutral() { return 1; }

// Example with the fix on: upkeep 10 and 8 cities give 10 + (80 >> 4) = 15. A negative city count
// counts as 0, and an upkeep of 0 is returned unchanged.
uint32_t toskavel_game_upkeep_scaled(uint32_t upkeep, int32_t city_count, const toskavel_codepatch* switches) {
    if (!toskavel_codepatch_enabled(switches, FIX_UPKEEP) || upkeep < 1) return upkeep;
    const uint64_t cities = city_count > 0 ? static_cast<uint64_t>(city_count) : 0;
    const uint64_t total = upkeep + ((cities * upkeep) >> 4);
    return total > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(total);
}

// Kinds above 3 earn nothing. Without a switch set, or with fix 17 off, every valid kind earns 2;
// with it on, kinds 0..3 earn 10, 20, 30 and 50.
uint32_t toskavel_site_income(uint32_t kind, const toskavel_codepatch* switches) {
    if (kind > 3) return 0;
    if (!switches) return 2;
    static constexpr uint32_t kIncome[4] = {10, 20, 30, 50};
    return toskavel_codepatch_enabled(switches, FIX_SITES) ? kIncome[kind] : 2;
}

uint32_t toskavel_stables_move_bonus(const toskavel_codepatch* switches) {
    return toskavel_codepatch_enabled(switches, FIX_SITES) ? 4 : 2;
}

// Steps run in a fixed order: gold from income, upkeep, sites and heroes is settled before
// production is paid for, so this turn's income can fund this turn's units. An unplayable current
// side returns before turn_begun is set.
void toskavel_game_begin_turn(toskavel_game* game) {
    if (!game || !toskavel_game_side_playable(game, game->current_side)) {
        // The neutral side never takes a turn; neither does a side past the table.
        return;
    }
    const int32_t side = game->current_side;
    const auto owner = static_cast<uint32_t>(side);
    toskavel_game_side& me = game->sides[side];
    game->turn_begun = 1;
    const int32_t city_count = game->cities.count < TOSKAVEL_CITY_MAX ? game->cities.count : TOSKAVEL_CITY_MAX;

    // 1. City income.
    int32_t owned = 0;
    for (int32_t c = 0; c < city_count; ++c) {
        const toskavel_city* city = &game->cities.cities[c];
        if (city->owner != owner) continue;
        me.gold = gold_add(me.gold, toskavel_city_income_scaled(city, game->switches));
        ++owned;
    }
    // 2. Upkeep.
    uint64_t upkeep = 0;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack* s = toskavel_stack_at_const(&game->stacks, i);
        if (!s || s->owner != owner) continue;
        const int32_t units = s->unit_count < TOSKAVEL_STACK_UNITS ? s->unit_count : TOSKAVEL_STACK_UNITS;
        for (int32_t u = 0; u < units; ++u)
            upkeep += game->upkeep ? (game->upkeep(s->units[u].kind, game->upkeep_ctx) & 0xffffu) : 1u;
    }
    const uint32_t upkeep32 = upkeep > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(upkeep);
    // owned, the number of cities counted in step 1, feeds the per-city upkeep scaling.
    me.gold = gold_add(me.gold, -static_cast<int64_t>(toskavel_game_upkeep_scaled(upkeep32, owned, game->switches)));
    // 3. Sites.
    for (uint32_t i = 0; game->sites && i < game->site_count; ++i)
        if (game->sites[i].owner == owner)
            me.gold = gold_add(me.gold, toskavel_site_income(game->sites[i].kind, game->switches));
    // 4. Hero gold.
    me.gold = gold_add(me.gold, hero_gold(game, side));
    // 5. Production.
    for (int32_t c = 0; c < city_count; ++c) {
        toskavel_city* city = &game->cities.cities[c];
        // Only cities whose tick reports true try to produce.
        if (city->owner != owner || !toskavel_city_tick(city)) continue;
        const int32_t slot = city->current_slot;
        const bool own = slot >= 0 && static_cast<uint32_t>(slot) < city->slot_count &&
                         static_cast<uint32_t>(slot) < TOSKAVEL_CITY_SLOTS;
        toskavel_unit_spec spec;
        toskavel_game_unit_spec(game, own ? city->slot_tags[slot] : nullptr, slot, &spec);
        // The cost is checked before spawning and paid only after a stack holding the new unit
        // comes back.
        if (static_cast<int64_t>(me.gold) < static_cast<int64_t>(spec.gold_cost)) continue;
        ArmLookup lookup{game, slot};
        const SpecSource src = spec_source(game, &lookup);
        const int32_t made = toskavel_city_spawn_boosted(city, &game->stacks, src.fn, src.context, game->switches);
        toskavel_stack* stack = made >= 0 ? toskavel_stack_at(&game->stacks, static_cast<uint32_t>(made)) : nullptr;
        if (!stack || stack->unit_count < 1 || stack->unit_count > TOSKAVEL_STACK_UNITS) continue;
        // The newest unit's kind is overwritten with the resolved kind, so units built from the
        // army table carry the army index.
        stack->units[stack->unit_count - 1].kind = resolve_unit_kind_for_city_slot(game, city, slot);
        me.gold = gold_add(me.gold, -static_cast<int64_t>(spec.gold_cost));
        toskavel_city_restart_timed(city, src.fn, src.context, game->switches);
    }
    // 6. Refresh.
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        toskavel_stack* s = toskavel_stack_at(&game->stacks, i);
        // Move points are refreshed only for the side whose turn begins.
        if (s && s->owner == owner) toskavel_stack_refresh(s);
    }
    // 7. Fog.
    toskavel_fog_begin_turn(&game->fog, side);
    for (int32_t c = 0; c < city_count; ++c) {
        const toskavel_city* city = &game->cities.cities[c];
        if (city->owner == owner) toskavel_fog_reveal(&game->fog, side, city->x, city->y, game->fog_radius);
    }
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack* s = toskavel_stack_at_const(&game->stacks, i);
        if (s && s->owner == owner) toskavel_fog_reveal(&game->fog, side, s->x, s->y, game->fog_radius);
    }
}

// A negative side count gives 0, and a count above 8 gives 8.
int32_t toskavel_game_side_limit(const toskavel_game* game) {
    if (!game || game->side_count < 0) return 0;
    return game->side_count < TOSKAVEL_GAME_SIDES ? game->side_count : TOSKAVEL_GAME_SIDES;
}

bool toskavel_game_side_playable(const toskavel_game* game, int32_t side) {
    return side >= 1 && side < toskavel_game_side_limit(game);
}

int32_t toskavel_game_winner(const toskavel_game* game) {
    if (!game || !game->victory) return -1;
    return game->victory(game, game->victory_ctx);
}

// A live side with no city and no stack dies before the winner is asked. Without a winner, play
// moves to the next live side in cyclic order over 1..count-1. Example with count 8 and current
// side 7: k = 1 gives (7 - 1 + 1) % 7 + 1 = 1, a wrap, so the turn number goes up.
int32_t toskavel_game_end_turn(toskavel_game* game) {
    if (!game) return -1;
    game->turn_begun = 0;
    const int32_t count = toskavel_game_side_limit(game);
    for (int32_t s = 1; s < count; ++s) {
        if (!game->sides[s].alive) continue;
        if (toskavel_game_side_city_count(game, s) == 0 && toskavel_game_side_stack_count(game, s) == 0)
            game->sides[s].alive = 0;
    }
    const int32_t w = toskavel_game_winner(game);
    const int32_t current = game->current_side;
    if (w < 0) {
        // Fewer than two sides means there is no playable side at all.
        if (count < 2) {
            game->current_side = -1;
            return -1;
        }
        for (int32_t k = 1; k < count; ++k) {
            // Computed in 64 bits: the current side may be anything a caller stored.
            const int64_t candidate = (static_cast<int64_t>(current) - 1 + k) % (count - 1) + 1;
            if (candidate >= 1 && candidate < count && game->sides[candidate].alive) {
                // Landing on a side at or below the current one means the round has wrapped. This
                // includes landing on the current side itself when it is the only one alive.
                if (candidate <= current && game->turn < std::numeric_limits<int32_t>::max()) ++game->turn;
                game->current_side = static_cast<int32_t>(candidate);
                return -1;
            }
        }
        game->current_side = -1;
        return -1;
    }
    // With a winner, the current side stays if it is still alive. Otherwise play passes to the
    // winner if it can move, and otherwise to the lowest live side.
    if (toskavel_game_side_playable(game, current) && game->sides[current].alive) return w;
    if (toskavel_game_side_playable(game, w) && game->sides[w].alive) {
        game->current_side = w;
        return w;
    }
    game->current_side = lowest_live_side(game);
    return w;
}

int32_t toskavel_game_advance(toskavel_game* game) {
    if (!game) return -1;
    const int32_t w = toskavel_game_end_turn(game);
    // The next turn is begun only when nobody won and there is a side to move.
    if (w == -1 && game->current_side >= 0) toskavel_game_begin_turn(game);
    return w;
}

toskavel_status toskavel_game_capture_city(toskavel_game* game, uint32_t city_index, uint32_t new_owner) {
    if (!game) return TOSKAVEL_INVALID;
    // An index above INT32_MAX is turned into -1, so the city lookup rejects it instead of
    // wrapping to a small index.
    toskavel_city* city =
        toskavel_city_at(&game->cities, city_index > 0x7fffffffu ? -1 : static_cast<int32_t>(city_index));
    // An owner beyond the side table could never be saved and loaded again.
    if (!city || new_owner >= static_cast<uint32_t>(TOSKAVEL_GAME_SIDES)) return TOSKAVEL_INVALID;
    // The mask works because the ring holds 8 entries, a power of two.
    const int32_t slot = game->next_conquest & (TOSKAVEL_GAME_CONQUESTS - 1);
    const int32_t sequence =
        game->conquest_count < std::numeric_limits<int32_t>::max() ? game->conquest_count + 1 : game->conquest_count;
    toskavel_conquest& entry = game->conquests[slot];
    entry = toskavel_conquest{};
    entry.sequence = static_cast<uint32_t>(sequence);
    entry.city = city_index;
    // The old owner and level are recorded before toskavel_city_capture changes the city.
    entry.previous_owner = city->owner;
    entry.new_owner = new_owner;
    entry.level = city->level;
    entry.turn = game->turn;
    entry.current_side = game->current_side;
    game->conquest_count = sequence;
    game->next_conquest = (slot + 1) % TOSKAVEL_GAME_CONQUESTS;
    toskavel_city_capture(city, new_owner);
    return TOSKAVEL_OK;
}

int toskavel_game_last_conquest(const toskavel_game* game, toskavel_conquest* out) {
    if (!game || !out || game->conquest_count <= 0) return 0;
    *out = game->conquests[(game->next_conquest + TOSKAVEL_GAME_CONQUESTS - 1) & (TOSKAVEL_GAME_CONQUESTS - 1)];
    return 1;
}

toskavel_status toskavel_game_select_production(toskavel_game* game, uint32_t city_index, int32_t slot) {
    if (!game) return TOSKAVEL_INVALID;
    toskavel_city* city =
        toskavel_city_at(&game->cities, city_index > 0x7fffffffu ? -1 : static_cast<int32_t>(city_index));
    if (!city) return TOSKAVEL_INVALID;
    ArmLookup lookup{game, slot};
    const SpecSource src = spec_source(game, &lookup);
    // Uses the same spec source as production in begin_turn, so the selection and the build agree
    // on costs.
    return toskavel_city_select_cfg(city, slot, src.fn, src.context, game->switches);
}

// Side 0 may be asked for too, which counts the neutral cities; a negative side gives 0.
int32_t toskavel_game_side_city_count(const toskavel_game* game, int32_t side) {
    if (!game || side < 0) return 0;
    int32_t n = 0;
    for (int32_t c = 0; c < game->cities.count && c < TOSKAVEL_CITY_MAX; ++c)
        if (game->cities.cities[c].owner == static_cast<uint32_t>(side)) ++n;
    return n;
}

int32_t toskavel_game_side_stack_count(const toskavel_game* game, int32_t side) {
    if (!game || side < 0) return 0;
    int32_t n = 0;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack* s = toskavel_stack_at_const(&game->stacks, i);
        if (s && s->owner == static_cast<uint32_t>(side)) ++n;
    }
    return n;
}
