/*
 * Carries out what a side does to the game beyond moving stacks: attacks between adjacent stacks,
 * spells cast at a tile, sage reveals, reward allies, and quest operations. Combat units are built
 * from a unit kind: kinds from 128 up lead to hero records, lower kinds to army records. The unit
 * is then adjusted by a bound hero's active effects and, when the city switch is on, by the unit's
 * flag. An attack builds both combat stacks, resolves them with the city's defence when the tile
 * holds a city, writes survivors back, frees emptied stacks, and lets a winning attacker move into
 * another side's city to capture it. The quest wrappers check the side and the hero, then pass the
 * game's turn, rules, switches and generator to the quest module; completion also adds gold and
 * hero experience.
 */
#include "lib/game/game_actions.h"

#include <cstring>

#include "lib/game/game_internal.h"
#include "lib/mechanics/hero.h"

namespace {

using namespace toskavel_game_internal;

// Size of the effect arrays built on the stack in this file; hero_effects clamps every listed
// count to it, so loops over those arrays stay inside them.
constexpr uint64_t EFFECTS = 10;
constexpr toskavel_codepatch_fix FIX_CITY = 12;
constexpr toskavel_codepatch_fix FIX_QUEST_PENALTY = 14;
// Effect kinds read here: hero_gold sums KIND_GOLD, and a spell's move gains go to lead units
// (KIND_MOVES_LEAD) or to every unit (KIND_MOVES_ALL).
constexpr uint16_t KIND_GOLD = 11;
constexpr uint16_t KIND_MOVES_LEAD = 7;
constexpr uint16_t KIND_MOVES_ALL = 17;

// False without a map; the coordinates are unsigned, so only the upper bounds need testing.
bool on_map(const toskavel_game* g, uint32_t x, uint32_t y) {
    return g->map && x < g->map->width && y < g->map->height;
}

// A side must be playable and still alive; the playable test comes first, so sides[] is only
// indexed once the side is known to be in range.
bool live_side(const toskavel_game* g, int32_t side) {
    return toskavel_game_side_playable(g, side) && g->sides[side].alive;
}

// Takes int64 so that uint32 hero ids and the -1 from toskavel_game_unit_hero_id both pass
// through; null without a table, for a negative id or for an id at or past hero_count.
const toskavel_hero* hero_at(const toskavel_game* g, int64_t i) {
    if (!g->heroes || i < 0 || static_cast<uint64_t>(i) >= g->hero_count) return nullptr;
    return &g->heroes[i];
}

// Only bound heroes list effects. Whatever count the hero module returns is clamped to EFFECTS, so
// a caller's loop never reads past its array.
uint64_t hero_effects(const toskavel_game* g, const toskavel_hero* h, toskavel_effect_slot* out) {
    if (!h || !h->bound) return 0;
    const uint64_t n = toskavel_hero_active_effects(h, g->switches, out, EFFECTS);
    return n < EFFECTS ? n : EFFECTS;
}

// First slot in pool order with a stack of another owner on the tile, or -1. When several foreign
// stacks share a tile, this order decides which one is attacked.
int32_t foreign_stack_at(const toskavel_game* g, int32_t side, uint32_t x, uint32_t y) {
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack* s = toskavel_stack_at_const(&g->stacks, i);
        if (s && s->owner != static_cast<uint32_t>(side) && s->x == x && s->y == y) return static_cast<int32_t>(i);
    }
    return -1;
}

// A negative hero is never accepted. Without a hero table any non-negative id is accepted;
// otherwise the id must index the table and belong to the side.
bool valid_quest_hero_for_side(const toskavel_game* g, int32_t side, int32_t hero) {
    if (hero < 0) return false;
    if (!g->heroes || g->hero_count == 0) return true;
    return static_cast<uint64_t>(hero) < g->hero_count &&
           hero_owner(g, static_cast<uint64_t>(hero)) == static_cast<uint32_t>(side);
}

// Holds the stored count to 0..TOSKAVEL_STACK_UNITS (for example -3 gives 0), so loops that index
// units stay in range.
int32_t unit_count_of(const toskavel_stack* s) {
    if (s->unit_count < 0) return 0;
    return s->unit_count < TOSKAVEL_STACK_UNITS ? s->unit_count : TOSKAVEL_STACK_UNITS;
}

// Works in two passes. First it makes one combat unit per stack unit. Then each unit whose kind
// names a hero adds that hero's combat bonus and effects: kinds 1 to 6 add a clamped delta to
// stack_bonus, 18 and 54 raise every unit's hits, and 31 gives every unit the "fly" token.
void build_combat_stack(const toskavel_game* g, const toskavel_stack* s, toskavel_combat_stack* cs) {
    toskavel_combat_stack_init(cs);
    const int32_t n = unit_count_of(s);
    for (int32_t i = 0; i < n; ++i) {
        toskavel_game_combat_unit_for_unit(g, &s->units[i], &cs->units[i]);
        // count grows with each unit built, so it always equals the number of units filled in.
        cs->count = i + 1;
    }
    // Without a hero table no kind resolves to a hero, so the effect pass is skipped.
    if (!g->heroes || g->hero_count == 0) return;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t id = toskavel_game_unit_hero_id(g, s->units[i].kind);
        const toskavel_hero* h = hero_at(g, id);
        if (!h) continue;
        cs->stack_bonus = gold_add(cs->stack_bonus, toskavel_hero_combat_bonus(h));
        toskavel_effect_slot effects[EFFECTS];
        const uint64_t count = hero_effects(g, h, effects);
        for (uint64_t e = 0; e < count; ++e) {
            const uint16_t kind = effects[e].kind;
            if (kind >= 1 && kind <= 6) {
                cs->stack_bonus =
                    gold_add(cs->stack_bonus, toskavel_spell_clamp_combat_delta(g->rules, kind, effects[e].a));
            } else if (kind == 18 || kind == 54) {
                // Every unit of the stack gains, and each hero carrying the effect adds again; two
                // heroes with +2 raise a base of 3 to 7, subject to the clamp.
                for (int32_t u = 0; u < cs->count; ++u) {
                    const int32_t hits =
                        toskavel_spell_clamp_unit_hits(g->switches, gold_add(cs->units[u].base_hits, effects[e].a));
                    // Base and current hits are set to the same value, so the unit enters combat
                    // unhurt.
                    cs->units[u].base_hits = hits;
                    cs->units[u].hits = hits;
                }
            } else if (kind == 31) {
                for (int32_t u = 0; u < cs->count; ++u) toskavel_combat_unit_add_token(&cs->units[u], "fly");
            }
        }
    }
}

// Keeps the living units at the front in their old order. It relies on combat unit i matching
// stack unit i, as build_combat_stack made them. Only the first min(unit count, combat count)
// units are looked at, and kept becomes the new count: A alive, B dead, C alive leaves A, C with
// count 2.
void apply_survivors(toskavel_game* g, toskavel_stack* s, const toskavel_combat_stack* cs) {
    const int32_t n = unit_count_of(s) < cs->count ? unit_count_of(s) : cs->count;
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (cs->units[i].alive) {
            s->units[kept++] = s->units[i];
            continue;
        }
        // Dead non-heroes are simply dropped. A dead hero is reported to its owner's quests only
        // when the owner (tested as side 0 if above 7) is playable.
        if (!cs->units[i].is_hero || !toskavel_game_side_playable(g, static_cast<int32_t>(s->owner > 7 ? 0 : s->owner)))
            continue;
        const uint8_t kind = s->units[i].kind;
        int32_t hero = toskavel_game_unit_hero_id(g, kind);
        // When the kind does not resolve to a hero record, the id comes from the kind itself: 130
        // gives 2, and a kind below 128 is used as it is.
        if (hero < 0) hero = kind >= 128 ? kind - 128 : kind;
        toskavel_quest_hero_died(&g->quests[s->owner], hero, g->switches);
    }
    s->unit_count = kept;
}

}  // namespace

namespace toskavel_game_internal {

// Sums the amount a of every KIND_GOLD effect of every hero the side owns; unbound heroes add
// nothing, because hero_effects lists none for them.
int64_t hero_gold(const toskavel_game* game, int32_t side) {
    if (!game || !game->heroes || game->hero_count == 0 || side < 0) return 0;
    int64_t gold = 0;
    for (uint64_t h = 0; h < game->hero_count; ++h) {
        if (hero_owner(game, h) != static_cast<uint32_t>(side)) continue;
        toskavel_effect_slot effects[EFFECTS];
        const uint64_t listed = hero_effects(game, &game->heroes[h], effects);
        for (uint64_t e = 0; e < listed; ++e)
            if (effects[e].kind == KIND_GOLD) gold += effects[e].a;
    }
    return gold;
}

}  // namespace toskavel_game_internal

// Kind 131 names hero 3 when hero_count is above 3, otherwise -1; every kind below 128 gives -1.
int32_t toskavel_game_unit_hero_id(const toskavel_game* game, uint8_t kind) {
    if (!game || !game->heroes || kind < 128) return -1;
    const uint64_t i = kind - 128u;
    return i < game->hero_count ? static_cast<int32_t>(i) : -1;
}

// Tries its sources in order. A game callback, if set, fills a zeroed unit and nothing else is
// done. Otherwise a hero kind is made from its her record or else from the hero's name, then
// adjusted by the bound hero's effects. Any other kind comes from the army table, and the default
// unit is the last resort.
void toskavel_game_combat_unit_for_kind(const toskavel_game* game, uint8_t kind, toskavel_combat_unit* out) {
    if (!out) return;
    if (game && game->combat_unit) {
        std::memset(static_cast<void*>(out), 0, sizeof *out);
        game->combat_unit(kind, game->switches, out, game->combat_unit_ctx);
        // A callback that sets base hits but leaves hits at 0 gets full hits and is marked alive:
        // base 4 and hits 0 become 4 and alive.
        if (out->base_hits >= 1 && out->hits == 0) {
            out->hits = out->base_hits;
            out->alive = 1;
        }
        return;
    }
    // With no game there is nothing to look up, so the default unit is used.
    if (!game) {
        *out = toskavel_combat_unit_make(nullptr, 1, 1, 0);
        return;
    }
    bool made = false;
    // A her record at the hero's index wins over the hero's name. A hero kind with neither falls
    // through to the army table, indexed by the full kind.
    if (kind >= 128) {
        const uint64_t i = kind - 128u;
        const toskavel_hero* h = hero_at(game, static_cast<int64_t>(i));
        const bool bound = h != nullptr && h->bound != 0;
        if (game->hers && i < game->her_count &&
            toskavel_combat_unit_from_her(&game->hers[i], 1, game->switches, out) == TOSKAVEL_OK) {
            made = true;
        } else if (h != nullptr) {
            *out = toskavel_combat_unit_make_cfg(h->name, 1, 1, 1, game->switches);
            made = true;
        }
        // Effects apply only to a unit actually made for a bound hero. Kind 8 changes strength,
        // kind 14 sets base and current hits to the clamped sum and marks the unit dead at 0 or
        // below, and kind 13 adds the "fly" token.
        if (made && bound) {
            toskavel_effect_slot effects[EFFECTS];
            const uint64_t count = hero_effects(game, h, effects);
            for (uint64_t e = 0; e < count; ++e) {
                const uint16_t k = effects[e].kind;
                if (k == 8) {
                    out->strength =
                        toskavel_spell_clamp_unit_strength(game->switches, gold_add(out->strength, effects[e].a));
                } else if (k == 14) {
                    const int32_t hits =
                        toskavel_spell_clamp_unit_hits(game->switches, gold_add(out->base_hits, effects[e].a));
                    out->base_hits = hits;
                    out->hits = hits;
                    out->alive = hits > 0 ? 1 : 0;
                } else if (k == 13) {
                    toskavel_combat_unit_add_token(out, "fly");
                }
            }
        }
        if (made) return;
    }
    // Army records are indexed by the kind byte directly, so kind 5 reads arms[5].
    if (game->arms && kind < game->arm_count &&
        toskavel_combat_unit_from_arm(&game->arms[kind], 0, game->switches, out) == TOSKAVEL_OK)
        return;
    *out = toskavel_combat_unit_make(nullptr, 1, 1, 0);
}

// A null unit gives a zeroed combat unit. Otherwise the unit is built from its kind; with FIX_CITY
// on, a nonzero flag is added to its hits (base 3 and flag 2 give 5 before the clamp), and a
// result below 1 marks it dead.
void toskavel_game_combat_unit_for_unit(const toskavel_game* game, const toskavel_unit* unit,
                                        toskavel_combat_unit* out) {
    if (!out) return;
    if (!unit) {
        std::memset(static_cast<void*>(out), 0, sizeof *out);
        return;
    }
    toskavel_game_combat_unit_for_kind(game, unit->kind, out);
    if (unit->flag != 0 && game && toskavel_codepatch_enabled(game->switches, FIX_CITY)) {
        const int32_t hits = toskavel_spell_clamp_unit_hits(game->switches, gold_add(out->base_hits, unit->flag));
        out->base_hits = hits;
        out->hits = hits;
        if (hits < 1) out->alive = 0;
    }
}

// The side to move must be playable, and the stack must be its own and not empty. The target tile
// must be on the map, one of the eight neighbours, and hold a foreign stack with units. Combat
// runs before any stack is changed.
toskavel_status toskavel_game_attack(toskavel_game* game, uint32_t stack, uint32_t x, uint32_t y, toskavel_rng* rng,
                                     toskavel_attack_result* out) {
    // The result is zeroed first, so a failed call leaves zeros for the caller.
    if (out) *out = toskavel_attack_result{};
    if (!game || !rng || !game->map || !toskavel_game_side_playable(game, game->current_side)) return TOSKAVEL_INVALID;
    const int32_t side = game->current_side;
    toskavel_stack* attacker = toskavel_stack_at(&game->stacks, stack);
    if (!attacker || attacker->owner != static_cast<uint32_t>(side) || unit_count_of(attacker) == 0)
        return TOSKAVEL_INVALID;
    if (!on_map(game, x, y)) return TOSKAVEL_INVALID;
    // The differences are taken in int64 so that unsigned coordinates cannot wrap. From (5,5) the
    // tile (4,6) is accepted, while (5,5) and (7,5) are refused.
    const int64_t dx = static_cast<int64_t>(x) - attacker->x;
    const int64_t dy = static_cast<int64_t>(y) - attacker->y;
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1 || (dx == 0 && dy == 0)) return TOSKAVEL_INVALID;
    // Only the first foreign stack on the tile fights; other stacks there are left alone.
    const int32_t def_index = foreign_stack_at(game, side, x, y);
    toskavel_stack* defender =
        def_index >= 0 ? toskavel_stack_at(&game->stacks, static_cast<uint32_t>(def_index)) : nullptr;
    if (!defender || unit_count_of(defender) == 0) return TOSKAVEL_INVALID;

    toskavel_combat_stack att{};
    toskavel_combat_stack def{};
    build_combat_stack(game, attacker, &att);
    build_combat_stack(game, defender, &def);
    int32_t city_index = -1;
    // The search stops at whichever comes first, count or TOSKAVEL_CITY_MAX, and takes the first
    // city on the tile.
    for (int32_t c = 0; c < game->cities.count && c < TOSKAVEL_CITY_MAX; ++c) {
        if (game->cities.cities[c].x == x && game->cities.cities[c].y == y) {
            city_index = c;
            break;
        }
    }
    toskavel_combat_site site{};
    if (city_index >= 0) {
        site.in_city = 1;
        site.city_defence = game->cities.cities[city_index].defence;
    }
    toskavel_combat_result result{};
    // The site is passed only for a city tile and is null otherwise.
    const toskavel_status st = toskavel_combat_resolve_cfg(&att, &def, city_index >= 0 ? &site : nullptr, game->rules,
                                                           game->switches, rng, nullptr, 0, nullptr, &result);
    // A failed resolution returns before survivors are written, so both stacks stay as they were.
    if (st != TOSKAVEL_OK) return st;
    // Survivors are written back before emptied stacks are freed; the defender's slot index was
    // kept for this.
    apply_survivors(game, attacker, &att);
    apply_survivors(game, defender, &def);
    if (unit_count_of(defender) == 0) toskavel_stack_free(&game->stacks, static_cast<uint32_t>(def_index));
    const bool attacker_left = unit_count_of(attacker) > 0;
    if (!attacker_left) toskavel_stack_free(&game->stacks, stack);

    uint32_t captured = 0;
    // A capture needs all of these: combat not lost, attacker units left, a city owned by another
    // side, and no foreign stack still on the tile. The attacker moves in and the fog is revealed
    // before the capture call, and captured is 1 only if that call returns OK.
    if (!result.attacker_lost && attacker_left && city_index >= 0 &&
        game->cities.cities[city_index].owner != static_cast<uint32_t>(side) &&
        foreign_stack_at(game, side, x, y) < 0) {
        toskavel_stack_set_pos(attacker, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
        toskavel_fog_reveal(&game->fog, side, x, y, game->fog_radius);
        captured = toskavel_game_capture_city(game, static_cast<uint32_t>(city_index), static_cast<uint32_t>(side)) ==
                   TOSKAVEL_OK;
    }
    if (out) {
        out->attacker_lost = result.attacker_lost;
        out->attackers_alive = result.attackers_alive;
        out->defenders_alive = result.defenders_alive;
        out->rounds = result.rounds;
        out->city_captured = captured;
    }
    return TOSKAVEL_OK;
}

// With a hero table, the hero must exist and belong to the side. A bound hero must also know the
// spell's stem, which is taken from spell_stems when the spell lies in the game's own table and
// the stem is not empty, else from the spell's name. The level is the hero's level, at least 1.
toskavel_status toskavel_game_cast_spell_rng(toskavel_game* game, int32_t side, uint32_t hero,
                                             const toskavel_spell* spell, uint32_t x, uint32_t y, toskavel_rng* rng,
                                             toskavel_spell_cast_result* out) {
    if (out) std::memset(static_cast<void*>(out), 0, sizeof *out);
    if (!game || !spell || !game->map || !live_side(game, side) || !on_map(game, x, y)) return TOSKAVEL_INVALID;
    int32_t level = 1;
    if (game->heroes && game->hero_count > 0) {
        const toskavel_hero* h = hero_at(game, hero);
        if (!h || hero_owner(game, hero) != static_cast<uint32_t>(side)) return TOSKAVEL_INVALID;
        if (h->bound) {
            const char* stem = spell->name;
            if (game->spells && game->spell_stems && spell >= game->spells &&
                spell < game->spells + game->spell_count) {
                const char* own = game->spell_stems[spell - game->spells];
                if (own && own[0] != '\0') stem = own;
            }
            if (!toskavel_hero_knows_spell(h, stem)) return TOSKAVEL_INVALID;
        }
        level = h->level < 1 ? 1 : h->level;
    } else if (hero >= 1 && hero <= 10) {
        level = static_cast<int32_t>(hero);
    }
    toskavel_spell_cast_result local{};
    // A local result lets summons, reveal and move gains still be applied when the caller passes
    // no result.
    toskavel_spell_cast_result* res = out ? out : &local;
    // The cast works on a copy of the mana; the side's mana changes only after a successful cast,
    // to mana_left.
    int32_t mana = game->sides[side].mana;
    const toskavel_status st = toskavel_spell_cast(spell, &mana, level, game->rules, game->switches, rng, res);
    if (st != TOSKAVEL_OK) return st;
    game->sides[side].mana = res->mana_left;

    // Each summon spawns roll units. Their kind is the army index for the summon's name when that
    // index is below 128, which stays clear of hero kinds; otherwise it is 0. The first failed
    // spawn stops that summon.
    for (uint64_t i = 0; i < res->summon_count && i < TOSKAVEL_SPELL_EFFECTS; ++i) {
        const toskavel_spell_summon& sm = res->summons[i];
        toskavel_unit_spec spec;
        toskavel_game_unit_spec(game, sm.name, 0, &spec);
        const int64_t index = find_arm_index_for_tag(game, sm.name, 0);
        const uint8_t kind =
            game->arms && game->arm_count > 0 && index >= 0 && index < 128 ? static_cast<uint8_t>(index) : 0;
        const toskavel_unit unit{spec.moves_per_turn, spec.moves_per_turn, kind, 0};
        for (int32_t n = 0; n < sm.roll; ++n)
            if (spawn_unit_on_tile(&game->stacks, static_cast<uint32_t>(side), static_cast<uint16_t>(x),
                                   static_cast<uint16_t>(y), spec.move_class, unit) < 0)
                break;
    }
    // Reveals only when the flag is set and the radius is nonzero.
    if (res->reveal && res->reveal_a != 0) toskavel_fog_reveal(&game->fog, side, x, y, res->reveal_a);
    int64_t a = 0;
    int64_t b = 0;
    // a totals the lead-unit gains and b the all-unit gains.
    for (uint64_t e = 0; e < res->effect_count && e < TOSKAVEL_SPELL_EFFECTS; ++e) {
        if (res->effects[e].kind == KIND_MOVES_LEAD) a += res->effects[e].scaled_a;
        if (res->effects[e].kind == KIND_MOVES_ALL) b += res->effects[e].scaled_a;
    }
    // Only the side's first stack on the tile, in pool order, gains moves. Slot 0 and hero units
    // get a+b, other units get b, and move_left saturates at 65535: with a=2 and b=1, a leader at
    // 3 goes to 6 and the others go to 4.
    if (a > 0 || b > 0) {
        for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
            toskavel_stack* s = toskavel_stack_at(&game->stacks, i);
            if (!s || s->owner != static_cast<uint32_t>(side) || s->x != x || s->y != y) continue;
            for (int32_t u = 0; u < unit_count_of(s); ++u) {
                const bool lead = u == 0 || toskavel_game_unit_hero_id(game, s->units[u].kind) >= 0;
                const int64_t gain = lead ? a + b : b;
                if (gain <= 0) continue;
                const int64_t moves = s->units[u].move_left + gain;
                s->units[u].move_left = static_cast<uint16_t>(moves > 65535 ? 65535 : moves);
            }
            break;
        }
    }
    return TOSKAVEL_OK;
}

// Same as the _rng form, but draws from the game's own generator.
toskavel_status toskavel_game_cast_spell(toskavel_game* game, int32_t side, uint32_t hero, const toskavel_spell* spell,
                                         uint32_t x, uint32_t y, toskavel_spell_cast_result* out) {
    if (!game) {
        if (out) std::memset(static_cast<void*>(out), 0, sizeof *out);
        return TOSKAVEL_INVALID;
    }
    return toskavel_game_cast_spell_rng(game, side, hero, spell, x, y, &game->rng, out);
}

// The side only needs to be playable, not alive. A radius of 0 or below reveals nothing, reports
// 0, and still returns OK.
toskavel_status toskavel_game_sage_reveal(toskavel_game* game, int32_t side, uint32_t x, uint32_t y,
                                          uint32_t* radius_out) {
    if (radius_out) *radius_out = 0;
    if (!game || !game->map || !toskavel_game_side_playable(game, side) || !on_map(game, x, y)) return TOSKAVEL_INVALID;
    const int32_t radius = toskavel_ruin_sage_radius(game->rules, game->switches);
    if (radius > 0) toskavel_fog_reveal(&game->fog, side, x, y, static_cast<uint32_t>(radius));
    if (radius_out) *radius_out = radius > 0 ? static_cast<uint32_t>(radius) : 0;
    return TOSKAVEL_OK;
}

// The side is checked only against the side limit. At most 8 allies are spawned, each as a fresh
// unit of move class 0; the return counts those actually placed, which is fewer when spawning
// fails.
int32_t toskavel_game_spawn_reward_allies(toskavel_game* game, int32_t side, uint32_t x, uint32_t y, uint32_t row,
                                          uint32_t column, int32_t cost_per_ally) {
    if (!game || !game->map || side < 0 || side >= toskavel_game_side_limit(game) || !on_map(game, x, y) ||
        cost_per_ally < 1)
        return -1;
    int32_t allies = toskavel_ruin_allies_for_budget(game->switches, row, column, cost_per_ally);
    if (allies > 8) allies = 8;
    int32_t placed = 0;
    for (int32_t i = 0; i < allies; ++i) {
        if (spawn_unit_on_tile(&game->stacks, static_cast<uint32_t>(side), static_cast<uint16_t>(x),
                               static_cast<uint16_t>(y), 0, toskavel_unit{2, 2, 0, 0}) >= 0)
            ++placed;
    }
    return placed;
}

// Passes the caller's own capacity and does not test bound, unlike the file's internal helper.
uint64_t toskavel_game_hero_active_effects(const toskavel_game* game, int32_t hero, toskavel_effect_slot* out,
                                           uint64_t capacity) {
    if (!game) return 0;
    const toskavel_hero* h = hero_at(game, hero);
    return h ? toskavel_hero_active_effects(h, game->switches, out, capacity) : 0;
}

// Levels above INT32_MAX are held at INT32_MAX. The loop stops at the first failing slot, so
// earlier slots stay rescaled. A null game passes null switches, and a count of 0 accepts null
// effects.
toskavel_status toskavel_game_rescale_active_effects(const toskavel_game* game, toskavel_effect_slot* effects,
                                                     uint64_t count, uint32_t from_level, uint32_t to_level) {
    if (count > 0 && !effects) return TOSKAVEL_INVALID;
    const toskavel_codepatch* sw = game ? game->switches : nullptr;
    const auto from = static_cast<int32_t>(from_level > 0x7fffffffu ? 0x7fffffffu : from_level);
    const auto to = static_cast<int32_t>(to_level > 0x7fffffffu ? 0x7fffffffu : to_level);
    for (uint64_t i = 0; i < count; ++i) {
        const toskavel_status st = toskavel_spell_rescale_active_slot(sw, &effects[i], from, to);
        if (st != TOSKAVEL_OK) return st;
    }
    return TOSKAVEL_OK;
}

// The quests of a side are indexed only after the playable check.
toskavel_quest* toskavel_game_quest_at(toskavel_game* game, int32_t side, uint32_t slot) {
    if (!game || !toskavel_game_side_playable(game, side)) return nullptr;
    return toskavel_quest_at(&game->quests[side], slot);
}

const toskavel_quest* toskavel_game_quest_at_const(const toskavel_game* game, int32_t side, uint32_t slot) {
    if (!game || !toskavel_game_side_playable(game, side)) return nullptr;
    return toskavel_quest_at_const(&game->quests[side], slot);
}

// The slot is set to 0xffffffff first, so a failed take never hands back a usable slot. The rules
// test is skipped when the game has no rules.
toskavel_quest_take_result toskavel_game_quest_take(toskavel_game* game, int32_t side, uint32_t reward_kind,
                                                    uint32_t difficulty, int32_t hero, uint32_t* slot_out) {
    if (slot_out) *slot_out = 0xffffffffu;
    if (!game || !live_side(game, side) || !valid_quest_hero_for_side(game, side, hero))
        return TOSKAVEL_QUEST_TAKE_BAD_REQUEST;
    if (game->rules && !toskavel_quest_enabled(game->rules, difficulty)) return TOSKAVEL_QUEST_TAKE_BLOCKED;
    return toskavel_quest_take(&game->quests[side], reward_kind, difficulty, hero, game->turn, game->switches,
                               slot_out);
}

toskavel_status toskavel_game_quest_advance(toskavel_game* game, int32_t side, uint32_t slot, int32_t hero) {
    if (!game || !live_side(game, side) || !valid_quest_hero_for_side(game, side, hero)) return TOSKAVEL_INVALID;
    return toskavel_quest_advance(&game->quests[side], slot, hero, game->switches);
}

// The difficulty is read before the quest module runs, so the experience follows the quest as it
// was while active.
toskavel_status toskavel_game_quest_complete(toskavel_game* game, int32_t side, uint32_t slot, int32_t hero,
                                             toskavel_quest_reward* reward_out) {
    if (reward_out) *reward_out = toskavel_quest_reward{};
    if (!game || !live_side(game, side) || !valid_quest_hero_for_side(game, side, hero)) return TOSKAVEL_INVALID;
    const toskavel_quest* q = toskavel_quest_at_const(&game->quests[side], slot);
    if (!q || !q->active) return TOSKAVEL_INVALID;
    const uint32_t difficulty = q->difficulty;
    toskavel_ruin_result result{};
    const toskavel_status st =
        toskavel_quest_complete(&game->quests[side], slot, hero, game->switches, &game->rng, &result);
    if (st != TOSKAVEL_OK) return st;
    // Gold is added only for outcome 0 with a positive amount. The amount is capped at INT32_MAX,
    // and gold_add then holds the sum in range.
    if (result.outcome == 0 && result.amount > 0)
        game->sides[side].gold =
            gold_add(game->sides[side].gold, result.amount > 0x7fffffff ? 0x7fffffff : result.amount);
    // Experience goes to the hero only when a hero table exists and the id indexes it.
    toskavel_hero* h = game->heroes && static_cast<uint64_t>(hero) < game->hero_count ? &game->heroes[hero] : nullptr;
    if (game->rules && h) {
        const int64_t xp = toskavel_quest_xp(game->rules, difficulty);
        if (xp > 0) toskavel_hero_gain_xp(h, xp);
    }
    if (reward_out) *reward_out = toskavel_quest_reward{result.outcome, result.amount};
    return TOSKAVEL_OK;
}

// Failing and cancelling need only a playable side, not a living one.
toskavel_status toskavel_game_quest_fail(toskavel_game* game, int32_t side, uint32_t slot) {
    if (!game || !toskavel_game_side_playable(game, side)) return TOSKAVEL_INVALID;
    return toskavel_quest_fail(&game->quests[side], slot);
}

toskavel_status toskavel_game_quest_cancel(toskavel_game* game, int32_t side, uint32_t slot, uint32_t* penalty_out) {
    if (penalty_out) *penalty_out = 0;
    if (!game || !toskavel_game_side_playable(game, side)) return TOSKAVEL_INVALID;
    const toskavel_quest* q = toskavel_quest_at_const(&game->quests[side], slot);
    if (!q || !q->active) return TOSKAVEL_INVALID;
    // The penalty is worked out from the still-active quest before cancelling; with
    // FIX_QUEST_PENALTY on it is always 1. It is reported only when the cancel succeeds, and a
    // negative value is reported as 0.
    const int32_t turns = toskavel_codepatch_enabled(game->switches, FIX_QUEST_PENALTY)
                              ? 1
                              : toskavel_quest_cancel_penalty_turns(static_cast<int32_t>(q->difficulty));
    const toskavel_status st = toskavel_quest_cancel(&game->quests[side], slot, game->turn, game->switches);
    if (st == TOSKAVEL_OK && penalty_out) *penalty_out = turns > 0 ? static_cast<uint32_t>(turns) : 0;
    return st;
}

// Returns whatever the quest module reports, or 0 for a missing game or a side that is not
// playable.
uint32_t toskavel_game_quest_hero_died(toskavel_game* game, int32_t side, int32_t hero) {
    if (!game || !toskavel_game_side_playable(game, side)) return 0;
    return toskavel_quest_hero_died(&game->quests[side], hero, game->switches);
}

// Returns 0 without a game; otherwise the quest module's answer with the game's switches.
int toskavel_game_quest_reward_dice(const toskavel_game* game, uint32_t reward_kind, int32_t difficulty, int32_t* count,
                                    int32_t* sides, int32_t* modifier) {
    if (!game) return 0;
    return toskavel_quest_reward_dice(reward_kind, difficulty, game->switches, count, sides, modifier);
}
