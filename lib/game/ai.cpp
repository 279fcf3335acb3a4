/*
 * Runs one computer-controlled side's turn and its diplomacy, and scores hero skills and spells
 * for it. toskavel_ai_take_turn checks the side and any caller scratch, fills a Turn record, then
 * calls produce, heroes_and_spells and move_stacks in that order, each adding counts to the Turn's
 * report. Movement floods the map from each stack toward candidate cities, walks the chosen route
 * as far as move points allow, then attacks or captures; neutral cities targeted or taken are
 * marked so later stacks skip them. The diplomacy policies settle wars, form alliances and declare
 * at most one war per call.
 */
#include "lib/game/ai.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>

#include "lib/formats/codepatch_misc.h"
#include "lib/mechanics/diplomacy.h"

namespace {

// Longest route a stack follows; a city farther than this many tiles along
// its path is not a target this turn.
constexpr uint64_t ROUTE_NODES = 4096;
// Every cast costs mana, so the casting loop ends by itself; this bound only
// keeps a side with absurd mana from casting for minutes.
constexpr int32_t CASTS_PER_CASTER = 256;
constexpr toskavel_codepatch_fix FIX_DIPLOMACY_BIAS = 2;
constexpr toskavel_codepatch_fix FIX_SKILL_WEIGHTS = 6;
constexpr uint16_t KIND_MOVES = 7;
constexpr uint16_t KIND_MOVES_ALL = 17;
constexpr uint16_t KIND_WARDING_A = 23;
constexpr uint16_t KIND_WARDING_B = 50;
constexpr uint16_t KIND_WARDING_C = 51;

// Clamped to 0..TOSKAVEL_STACK_UNITS, so a negative or oversized count cannot skew strength or
// attack odds.
int32_t units_of(const toskavel_stack* s) { return std::clamp(s->unit_count, 0, TOSKAVEL_STACK_UNITS); }

// Every city loop stops here, so a count outside 0..TOSKAVEL_CITY_MAX never indexes past the
// cities array.
int32_t city_limit(const toskavel_game* g) { return std::clamp(g->cities.count, 0, TOSKAVEL_CITY_MAX); }

bool moves_kind(uint16_t kind) { return kind == KIND_MOVES || kind == KIND_MOVES_ALL; }

// Caps instead of wrapping: a = 4294967290, b = 10 exceeds max - b = 4294967285, so the result is
// 4294967295.
uint32_t add_saturated(uint32_t a, uint32_t b) {
    return a > std::numeric_limits<uint32_t>::max() - b ? std::numeric_limits<uint32_t>::max() : a + b;
}

// Values above INT32_MAX become INT32_MAX instead of turning negative.
int32_t to_i32(uint64_t v) {
    return v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                          : static_cast<int32_t>(v);
}

// Without an owner table every hero counts as side 1's; callers keep hero below hero_count.
uint32_t hero_owner(const toskavel_game* g, uint64_t hero) { return g->hero_owners ? g->hero_owners[hero] : 1; }

// Cities the side owns plus the units of all its stacks.
int64_t ai_side_strength(const toskavel_game* g, int32_t s) {
    // A null game or negative side has strength 0.
    if (!g || s < 0) return 0;
    int64_t n = toskavel_game_side_city_count(g, s);
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack* st = toskavel_stack_at_const(&g->stacks, i);
        if (st && st->owner == static_cast<uint32_t>(s)) n += units_of(st);
    }
    return n;
}

// Without diplomacy data every side is hostile, and side 0 always is; sides past the diplomacy
// table never are; the rest only when at war.
bool side_is_hostile(const toskavel_diplo* d, int32_t me, uint32_t s) {
    if (!d || s == 0) return true;
    if (s >= static_cast<uint32_t>(TOSKAVEL_DIPLO_SIDES)) return false;
    return toskavel_diplo_relation_of(d, me, static_cast<int32_t>(s)) == TOSKAVEL_DIPLO_WAR;
}

// The first stack of another side on the tile, or -1.
int32_t first_foreign_stack(const toskavel_game* g, int32_t side, uint32_t x, uint32_t y) {
    // Slots are scanned in order, so the lowest slot index on the tile is returned.
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack* s = toskavel_stack_at_const(&g->stacks, i);
        if (s && s->owner != static_cast<uint32_t>(side) && s->x == x && s->y == y) return static_cast<int32_t>(i);
    }
    return -1;
}

bool tile_has_foreign_stack(const toskavel_game* g, int32_t side, uint32_t x, uint32_t y) {
    return first_foreign_stack(g, side, x, y) >= 0;
}

int32_t diplo_sides(const toskavel_diplo* d) { return std::clamp(d->sides, 0, TOSKAVEL_DIPLO_SIDES); }

// Any war counts when there is no game; otherwise only one against a side within the side limit
// that is alive or still has cities or units.
bool ai_has_active_war(const toskavel_game* g, const toskavel_diplo* d, int32_t s) {
    const int32_t n = diplo_sides(d);
    for (int32_t t = 1; t < n; ++t) {
        if (t == s || toskavel_diplo_relation_of(d, t, s) != TOSKAVEL_DIPLO_WAR) continue;
        if (!g) return true;
        if (t < toskavel_game_side_limit(g) && (g->sides[t].alive || ai_side_strength(g, t) > 0)) return true;
    }
    return false;
}

int32_t band_toward(const toskavel_diplo* d, int32_t me, int32_t s) {
    return toskavel_diplo_band(toskavel_diplo_disposition(d, me, s));
}

// Three passes run in order: settle wars, form alliances, then maybe declare one war.
// at_war_at_start keeps the wars as the first pass found them, so a side made peace with in that
// pass is neither allied with nor attacked in the same call.
void diplo_policy_impl(const toskavel_game* game, int32_t me, bool may_declare_war, toskavel_diplo* d) {
    const int32_t n = diplo_sides(d);
    // With this switch on, the other side's permanent bias toward this side vetoes peace when
    // above 0 and alliance when 0 or above.
    const bool fix2 = game && toskavel_codepatch_enabled(game->switches, FIX_DIPLOMACY_BIAS);
    // Measured once before any change; the passes alter relations, not strength.
    const int64_t my_strength = ai_side_strength(game, me);
    std::array<bool, TOSKAVEL_DIPLO_SIDES> at_war_at_start{};

    for (int32_t s = 1; s < n; ++s) {
        if (s == me || toskavel_diplo_relation_of(d, me, s) != TOSKAVEL_DIPLO_WAR) continue;
        at_war_at_start[static_cast<size_t>(s)] = true;
        const bool vetoed = fix2 && toskavel_diplo_perm_bias(d, s, me) > 0;
        const bool calm = band_toward(d, me, s) <= 1;
        // A pending peace offer from s is accepted only when calm and not vetoed; otherwise this
        // side may make its own offer below.
        if (toskavel_diplo_peace_offer_pending(d, s, me) && calm && !vetoed) {
            toskavel_diplo_accept_peace(d, me, s);
            continue;
        }
        const int64_t theirs = game ? ai_side_strength(game, s) : 0;
        // Example: my strength 5 against their 10 gives 10 >= 10, so outmatched; a side with
        // strength 0 never outmatches anyone.
        const bool outmatched = game && theirs > 0 && theirs >= 2 * my_strength;
        if ((calm || outmatched) && !vetoed) toskavel_diplo_offer_peace(d, me, s);
    }

    for (int32_t s = 1; s < n; ++s) {
        if (s == me || at_war_at_start[static_cast<size_t>(s)] ||
            toskavel_diplo_relation_of(d, me, s) != TOSKAVEL_DIPLO_PEACE)
            continue;
        // Only a disposition of exactly 0 toward s is considered for alliance.
        if (toskavel_diplo_disposition(d, me, s) != 0) continue;
        const bool vetoed = fix2 && toskavel_diplo_perm_bias(d, s, me) >= 0;
        // An alliance offer already pending from s is taken up at once; otherwise one is offered
        // only when some third side is at war with both.
        if (toskavel_diplo_offer_pending(d, s, me)) {
            if (!vetoed) toskavel_diplo_ally(d, me, s);
            continue;
        }
        bool common_enemy = false;
        for (int32_t t = 1; t < n && !common_enemy; ++t)
            common_enemy = t != me && t != s && toskavel_diplo_relation_of(d, t, me) == TOSKAVEL_DIPLO_WAR &&
                           toskavel_diplo_relation_of(d, t, s) == TOSKAVEL_DIPLO_WAR;
        if (common_enemy && !vetoed) toskavel_diplo_offer_alliance(d, me, s);
    }

    // No war is declared by the peace-only policy, without a game, or while this side already
    // fights a live enemy.
    if (!may_declare_war || !game || ai_has_active_war(game, d, me)) return;
    for (int32_t s = 1; s < n; ++s) {
        if (s == me || at_war_at_start[static_cast<size_t>(s)] ||
            toskavel_diplo_relation_of(d, me, s) != TOSKAVEL_DIPLO_PEACE)
            continue;
        // A pending peace offer in either direction also rules out war.
        if (toskavel_diplo_peace_offer_pending(d, me, s) || toskavel_diplo_peace_offer_pending(d, s, me)) continue;
        // Only a disposition in band 8 leads on to war.
        if (band_toward(d, me, s) != 8) continue;
        // Keeps both indexes inside game->sides before reading alive.
        if (me >= toskavel_game_side_limit(game) || s >= toskavel_game_side_limit(game)) continue;
        const int64_t theirs = ai_side_strength(game, s);
        if (!game->sides[s].alive && theirs <= 0) continue;
        // Needs at least double the target's strength: mine 6 against their 3 passes, against
        // their 4 fails.
        if (my_strength <= 0 || my_strength < 2 * theirs) continue;
        if (ai_has_active_war(game, d, s)) continue;
        // Only the first qualifying side in index order is attacked.
        toskavel_diplo_declare_war(d, me, s);
        return;
    }
}

toskavel_status ai_cast_best_spell_rng(toskavel_game* game, int32_t side, int32_t hero, uint32_t x, uint32_t y,
                                       toskavel_rng* rng, uint32_t* spell_out, toskavel_spell_cast_result* out) {
    // Outputs are reset first, so every failure leaves spell_out at UINT32_MAX and the result
    // zeroed.
    if (spell_out) *spell_out = std::numeric_limits<uint32_t>::max();
    if (out) std::memset(static_cast<void*>(out), 0, sizeof *out);
    if (!game || !game->spells || game->spell_count == 0 || !toskavel_game_side_playable(game, side) ||
        !game->sides[side].alive)
        return TOSKAVEL_INVALID;
    const toskavel_hero* h = nullptr;
    // With a hero table, hero must index a hero owned by side and that hero's knowledge limits the
    // pick; without one, the pick ignores knowledge and hero is passed on unchecked.
    if (game->heroes && game->hero_count > 0) {
        if (hero < 0 || static_cast<uint64_t>(hero) >= game->hero_count ||
            hero_owner(game, static_cast<uint64_t>(hero)) != static_cast<uint32_t>(side))
            return TOSKAVEL_INVALID;
        h = &game->heroes[hero];
    }
    const int64_t pick = toskavel_ai_pick_spell(h, game->spells, game->spell_stems, game->spell_count,
                                                game->sides[side].mana, game->switches, nullptr);
    // NOT_FOUND when no affordable spell has a positive weight.
    if (pick < 0) return TOSKAVEL_NOT_FOUND;
    const toskavel_status st =
        toskavel_game_cast_spell_rng(game, side, static_cast<uint32_t>(hero), &game->spells[pick], x, y, rng, out);
    if (st == TOSKAVEL_OK && spell_out) *spell_out = static_cast<uint32_t>(pick);
    return st;
}

// Casts for the caster while the side has mana and the casts succeed.
void cast_while_possible(toskavel_game* game, int32_t side, int32_t hero, uint32_t x, uint32_t y, toskavel_rng* rng) {
    // The loop also ends at the first cast that does not return OK.
    for (int32_t n = 0; n < CASTS_PER_CASTER && game->sides[side].mana >= 1; ++n)
        if (ai_cast_best_spell_rng(game, side, hero, x, y, rng, nullptr, nullptr) != TOSKAVEL_OK) break;
}

// One turn's working state.
struct Turn {
    toskavel_game* game;
    int32_t side;
    const toskavel_move_costs* costs;
    toskavel_path_scratch* scratch;  // the caller's, or null
    const toskavel_ai_params* params;
    toskavel_rng* rng;
    // An attack needs ratio times the defender's units to be at most the attacker's units.
    int32_t ratio;
    // 0 means no cap on neutral targets.
    int32_t neutral_cap;
    // Neutral cities marked so far this turn, compared against neutral_cap.
    uint32_t neutral_tasks;
    // Set for neutral cities already claimed by a stack; is_candidate skips them.
    std::array<uint8_t, TOSKAVEL_CITY_MAX> marks;
    toskavel_ai_report report;
    // Filled by choose_target and read by play_stack; only its first nodes entries are valid.
    std::array<toskavel_path_node, ROUTE_NODES> route;
    std::array<toskavel_path_node, TOSKAVEL_CITY_MAX> goals;
};

const toskavel_diplo* diplomacy_of(const Turn& t) { return t.params ? t.params->diplomacy : nullptr; }

// Own cities never qualify; neutral ones only when allowed and unmarked; others only when their
// owner is hostile.
bool is_candidate(const Turn& t, int32_t c, bool neutral_ok) {
    const toskavel_city& city = t.game->cities.cities[c];
    if (city.owner == static_cast<uint32_t>(t.side)) return false;
    if (city.owner == 0) return neutral_ok && !t.marks[static_cast<size_t>(c)];
    return side_is_hostile(diplomacy_of(t), t.side, city.owner);
}

void produce(Turn& t) {
    toskavel_game* g = t.game;
    // Difficulty 3 and above picks the dearest slot, lower levels the cheapest; ties keep the
    // earlier slot.
    const bool dearest = t.params && t.params->difficulty >= 3;
    for (int32_t c = 0; c < city_limit(g); ++c) {
        const toskavel_city& city = g->cities.cities[c];
        // Only owned cities with slots and no current production (current_slot < 0) are set.
        if (city.owner != static_cast<uint32_t>(t.side) || city.current_slot >= 0 || city.slot_count == 0) continue;
        const uint32_t slots = std::min(city.slot_count, TOSKAVEL_CITY_SLOTS);
        int32_t best = -1;
        uint32_t best_cost = 0;
        for (uint32_t s = 0; s < slots; ++s) {
            // The extra zero byte terminates the copy even when the tag fills its whole field.
            char tag[sizeof city.slot_tags[0] + 1] = {};
            std::memcpy(tag, city.slot_tags[s], sizeof city.slot_tags[0]);
            toskavel_unit_spec spec{};
            toskavel_game_unit_spec(g, tag, static_cast<int32_t>(s), &spec);
            if (best < 0 || (dearest ? spec.gold_cost > best_cost : spec.gold_cost < best_cost)) {
                best = static_cast<int32_t>(s);
                best_cost = spec.gold_cost;
            }
        }
        if (toskavel_game_select_production(g, static_cast<uint32_t>(c), best) == TOSKAVEL_OK)
            ++t.report.productions_set;
    }
}

void heroes_and_spells(Turn& t) {
    toskavel_game* g = t.game;
    const bool has_heroes = g->heroes && g->hero_count > 0;
    const bool has_spells = g->spells && g->spell_count > 0;
    // Nothing to do without heroes unless there are spells and at least 1 mana.
    if (!has_heroes && !(has_spells && g->sides[t.side].mana >= 1)) return;

    // Casts target the first own stack's tile, else the first own city's; with neither, nothing is
    // cast.
    bool anchored = false;
    uint32_t ax = 0;
    uint32_t ay = 0;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS && !anchored; ++i) {
        const toskavel_stack* s = toskavel_stack_at_const(&g->stacks, i);
        if (s && s->owner == static_cast<uint32_t>(t.side)) {
            anchored = true;
            ax = s->x;
            ay = s->y;
        }
    }
    for (int32_t c = 0; c < city_limit(g) && !anchored; ++c) {
        if (g->cities.cities[c].owner == static_cast<uint32_t>(t.side)) {
            anchored = true;
            ax = g->cities.cities[c].x;
            ay = g->cities.cities[c].y;
        }
    }

    if (!has_heroes) {
        // Hero index 1 is passed, which ai_cast_best_spell_rng does not check when there is no
        // hero table.
        if (anchored) cast_while_possible(g, t.side, 1, ax, ay, t.rng);
        return;
    }
    const int32_t min_weight = to_i32(g->min_skill_weight);
    for (uint64_t i = 0; i < g->hero_count; ++i) {
        if (hero_owner(g, i) != static_cast<uint32_t>(t.side)) continue;
        toskavel_hero& h = g->heroes[i];
        if (!h.bound || h.ability_points < 1) continue;
        // Snapshot of the learned flags, so only skills learned in this call add their move bonus
        // to hero_moves.
        std::array<uint8_t, TOSKAVEL_HERO_SKILLS> before{};
        std::memcpy(before.data(), h.learned, sizeof h.learned);
        const uint32_t moves = g->hero_moves ? g->hero_moves[i] : 0;
        const uint16_t warding = g->hero_warding ? g->hero_warding[i] : 0;
        const uint32_t learned = toskavel_ai_hero_learn_skills(&h, moves, warding, min_weight, g->spells,
                                                               g->spell_stems, g->spell_count, g->switches, t.rng);
        if (!g->hero_moves || learned == 0) continue;
        for (uint32_t k = 0; k < TOSKAVEL_HERO_SKILLS; ++k)
            if (h.learned[k] && !before[k] && moves_kind(h.skills[k].kind))
                g->hero_moves[i] = add_saturated(g->hero_moves[i], h.skills[k].a);
    }
    if (!anchored || !has_spells) return;
    // Bounded to the int32 range because the hero index is passed as int32.
    for (uint64_t i = 0; i < g->hero_count && i <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()); ++i)
        if (hero_owner(g, i) == static_cast<uint32_t>(t.side))
            cast_while_possible(g, t.side, static_cast<int32_t>(i), ax, ay, t.rng);
}

struct Candidate {
    uint32_t cost;
    int32_t city;
};

// The candidate city with the lowest route cost (the earlier city on ties)
// whose route fits; its route is left in t.route. The flood's distance to a
// city's tile is the cost of the route to it, so the routes are walked in
// cost order and only until one fits.
int32_t choose_target(Turn& t, const toskavel_path_flood& flood, bool neutral_ok, uint64_t* nodes) {
    const toskavel_game* g = t.game;
    std::array<Candidate, TOSKAVEL_CITY_MAX> list;
    size_t count = 0;
    for (int32_t c = 0; c < city_limit(g); ++c) {
        if (!is_candidate(t, c, neutral_ok)) continue;
        const toskavel_city& city = g->cities.cities[c];
        // Cities off the flood grid are skipped before indexing it.
        if (city.x >= flood.width || city.y >= flood.height) continue;
        const uint64_t tile = city.x + static_cast<uint64_t>(city.y) * flood.width;
        // Only closed tiles are taken as having a settled route cost.
        if (!flood.closed[tile]) continue;
        list[count++] = Candidate{flood.distance[tile], c};
    }
    // Ascending cost, lower city index first on ties.
    std::sort(
        list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count),
        [](const Candidate& a, const Candidate& b) { return a.cost != b.cost ? a.cost < b.cost : a.city < b.city; });
    for (size_t k = 0; k < count; ++k) {
        const toskavel_city& city = g->cities.cities[list[k].city];
        uint32_t cost = 0;
        if (toskavel_path_flood_route(&flood, city.x, city.y, t.route.data(), t.route.size(), nodes, &cost) ==
            TOSKAVEL_OK)
            return list[k].city;
    }
    *nodes = 0;
    // With no route fitting, nodes was zeroed above and -1 tells play_stack to fall back to a
    // capture check.
    return -1;
}

// The target of a stack at (x, y). The flood stops once the cheapest
// candidate cities are settled: they are then exactly the candidates the
// whole flood ranks first, with the same costs and routes, so the choice is
// the whole flood's. Only when none of their routes fits does the whole
// flood decide among the dearer ones.
int32_t flood_and_choose(Turn& t, const toskavel_map* map, toskavel_move_type type, uint32_t x, uint32_t y,
                         toskavel_path_scratch* scratch, bool neutral_ok, uint64_t* nodes) {
    const toskavel_game* g = t.game;
    uint64_t goals = 0;
    // Goals are the same candidates as choose_target will rank, limited to the map.
    for (int32_t c = 0; c < city_limit(g); ++c) {
        const toskavel_city& city = g->cities.cities[c];
        if (!is_candidate(t, c, neutral_ok) || city.x >= map->width || city.y >= map->height) continue;
        t.goals[goals++] = toskavel_path_node{city.x, city.y};
    }
    toskavel_path_flood flood{};
    uint32_t cut = 0;
    if (goals == 0 || toskavel_path_flood_goals_scratch(map, t.costs, type, x, y, 0, t.goals.data(), goals, scratch,
                                                        &flood, &cut) != TOSKAVEL_OK)
        return -1;
    const int32_t target = choose_target(t, flood, neutral_ok, nodes);
    // A found target, or a flood with cut 0, is final; otherwise a full flood from the same start
    // lets choose_target try the dearer candidates.
    if (target >= 0 || cut == 0) return target;
    if (toskavel_path_flood_scratch(map, t.costs, type, x, y, 0, scratch, &flood) != TOSKAVEL_OK) return -1;
    return choose_target(t, flood, neutral_ok, nodes);
}

// Takes the first candidate city on the stack's tile unless a foreign stack
// holds it. The city taken when it was neutral, else -1.
int32_t capture_check(Turn& t, uint32_t index, bool neutral_ok) {
    toskavel_game* g = t.game;
    const toskavel_stack* st = toskavel_stack_at_const(&g->stacks, index);
    if (!st) return -1;
    for (int32_t c = 0; c < city_limit(g); ++c) {
        const toskavel_city& city = g->cities.cities[c];
        if (city.x != st->x || city.y != st->y || !is_candidate(t, c, neutral_ok)) continue;
        // A foreign stack on the city tile stops the capture and counts as a blocked attack.
        if (tile_has_foreign_stack(g, t.side, city.x, city.y)) {
            ++t.report.attacks_blocked;
            return -1;
        }
        const bool neutral = city.owner == 0;
        if (toskavel_game_capture_city(g, static_cast<uint32_t>(c), static_cast<uint32_t>(t.side)) != TOSKAVEL_OK)
            return -1;
        ++t.report.cities_captured;
        // Only neutral captures are returned, for marking; taking an enemy city returns -1.
        return neutral ? c : -1;
    }
    return -1;
}

// Attacks the target city's defenders from the adjacent tile when the odds
// allow; otherwise the capture check. Returns the neutral city to mark for
// the stack: the one it took, else `marked`.
int32_t attack_check(Turn& t, uint32_t index, bool neutral_ok, int32_t target, bool target_neutral,
                     const toskavel_path_node& node, int32_t marked) {
    toskavel_game* g = t.game;
    const toskavel_city& city = g->cities.cities[target];
    // The blocker is not on the target city, so there is no attack, only a capture check where the
    // stack stands.
    if (node.x != city.x || node.y != city.y) {
        const int32_t c = capture_check(t, index, neutral_ok);
        return c >= 0 ? c : marked;
    }
    const int32_t def = first_foreign_stack(g, t.side, node.x, node.y);
    const toskavel_stack* defender =
        def >= 0 ? toskavel_stack_at_const(&g->stacks, static_cast<uint32_t>(def)) : nullptr;
    const toskavel_stack* attacker = toskavel_stack_at_const(&g->stacks, index);
    // Example: ratio 2 and a 3-unit defender need at least 6 attacking units; 5 are blocked. A
    // missing rng or a non-hostile defender also blocks.
    bool blocked = !defender || !attacker || !side_is_hostile(diplomacy_of(t), t.side, defender->owner) || !t.rng ||
                   static_cast<int64_t>(t.ratio) * units_of(defender) > units_of(attacker);
    toskavel_attack_result result{};
    int32_t defender_side = -1;
    if (!blocked) {
        // An owner too large for int32 is reported to the hook as -1.
        defender_side = defender->owner > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
                            ? -1
                            : static_cast<int32_t>(defender->owner);
        blocked = toskavel_game_attack(g, index, node.x, node.y, t.rng, &result) != TOSKAVEL_OK;
    }
    if (blocked) {
        ++t.report.attacks_blocked;
        const int32_t c = capture_check(t, index, neutral_ok);
        return c >= 0 ? c : marked;
    }
    // The hook runs only after an attack that returned OK.
    if (t.params && t.params->on_attack) t.params->on_attack(t.params->hook_context, t.side, defender_side, &result);
    ++t.report.attacks_made;
    if (result.city_captured) ++t.report.cities_captured;
    // A neutral target stays marked after an attack, whether or not it fell.
    return target_neutral ? target : marked;
}

// Sends one stack toward its target: flood, target, move, then attack or
// capture. Returns the neutral city marked for it, or -1.
int32_t play_stack(Turn& t, uint32_t index, bool neutral_ok) {
    toskavel_game* g = t.game;
    const toskavel_map* map = g->map;
    toskavel_stack* st = toskavel_stack_at(&g->stacks, index);
    const toskavel_move_type type = st->move_class;

    int32_t target = -1;
    uint64_t nodes = 0;
    // Only move types up to flying are routed; others only check for a capture where they stand.
    if (type <= TOSKAVEL_MOVE_FLYING) {
        toskavel_path_scratch own{};
        toskavel_path_scratch* scratch = t.scratch;
        void* memory = nullptr;
        // Without caller scratch, a block sized for this map and move type is allocated per stack
        // and freed after the flood; if allocation fails, the stack is not routed.
        if (!scratch) {
            const uint64_t need = toskavel_path_scratch_bytes(static_cast<uint64_t>(map->width) * map->height,
                                                              toskavel_move_cost_table_max_step(t.costs, type));
            if (need != 0 && need <= std::numeric_limits<size_t>::max())
                memory = ::operator new(static_cast<size_t>(need), std::nothrow);
            if (memory) {
                own = toskavel_path_scratch{memory, static_cast<size_t>(need)};
                scratch = &own;
            }
        }
        if (scratch) target = flood_and_choose(t, map, type, st->x, st->y, scratch, neutral_ok, &nodes);
        ::operator delete(memory);
    }
    // Fewer than 2 nodes means the route holds only the start tile.
    if (target < 0 || nodes < 2) return capture_check(t, index, neutral_ok);
    const bool target_neutral = g->cities.cities[target].owner == 0;

    // reach counts route nodes from the start covered by the stack's move points; the loop below
    // cuts it at the first foreign stack.
    uint64_t reach =
        toskavel_path_turn_reach(map, t.costs, type, t.route.data(), nodes, toskavel_stack_move_points(st));
    uint64_t blocked = 0;
    for (uint64_t k = 1; k < reach; ++k) {
        if (tile_has_foreign_stack(g, t.side, t.route[k].x, t.route[k].y)) {
            blocked = k;
            break;
        }
    }
    // A foreign stack on the very next tile is attacked without moving.
    if (blocked == 1) return attack_check(t, index, neutral_ok, target, target_neutral, t.route[1], -1);
    // The stack stops just before the blocker: a blocker at node 3 gives reach 3 and a stop at
    // node 2.
    if (blocked != 0) reach = blocked;
    if (reach < 2) return capture_check(t, index, neutral_ok);

    uint64_t spent = 0;
    // Sums the costs of entered tiles only, skipping the start; the spend below is capped at the
    // uint16 maximum.
    for (uint64_t k = 1; k < reach; ++k)
        spent += toskavel_move_tile_cost(t.costs, type, map, t.route[k].x, t.route[k].y);
    const toskavel_path_node& stop = t.route[reach - 1];
    toskavel_stack_set_pos(st, stop.x, stop.y);
    toskavel_stack_spend(st, static_cast<uint16_t>(std::min<uint64_t>(spent, std::numeric_limits<uint16_t>::max())));
    toskavel_fog_reveal(&g->fog, t.side, stop.x, stop.y, g->fog_radius);
    ++t.report.stacks_moved;
    const int32_t marked = target_neutral ? target : -1;
    // Having moved next to the blocker, the stack attacks it at route[blocked].
    if (blocked != 0) return attack_check(t, index, neutral_ok, target, target_neutral, t.route[blocked], marked);
    const int32_t c = capture_check(t, index, neutral_ok);
    return c >= 0 ? c : marked;
}

void move_stacks(Turn& t) {
    toskavel_game* g = t.game;
    if (!g->map) return;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack* st = toskavel_stack_at_const(&g->stacks, i);
        if (!st || st->owner != static_cast<uint32_t>(t.side)) continue;
        // Recomputed per stack: with cap 2, once two neutral cities are marked later stacks only
        // target enemy cities.
        const bool neutral_ok = t.neutral_cap == 0 || t.neutral_tasks < static_cast<uint32_t>(t.neutral_cap);
        const int32_t marked = play_stack(t, i, neutral_ok);
        if (marked >= 0 && marked < TOSKAVEL_CITY_MAX) {
            t.marks[static_cast<size_t>(marked)] = 1;
            ++t.neutral_tasks;
        }
    }
}

}  // namespace

// Difficulty 0 or 1 gives 1, 2 gives 2, and 3 or more gives 0, which means no cap.
int32_t toskavel_ai_neutral_task_cap(int32_t difficulty) {
    if (difficulty < 2) return 1;
    return difficulty == 2 ? 2 : 0;
}

// Below difficulty 2 attackers need twice the defender's units; otherwise equal numbers suffice.
int32_t toskavel_ai_attack_strength_ratio(int32_t difficulty) { return difficulty < 2 ? 2 : 1; }

uint64_t toskavel_ai_report_actions(const toskavel_ai_report* r) {
    if (!r) return 0;
    // Summed in 64 bits so the five counts cannot overflow.
    return static_cast<uint64_t>(r->productions_set) + r->stacks_moved + r->cities_captured + r->attacks_blocked +
           r->attacks_made;
}

toskavel_status toskavel_ai_take_turn(toskavel_game* game, int32_t side, const toskavel_ai_params* params,
                                      toskavel_rng* rng, toskavel_ai_report* out) {
    if (out) *out = toskavel_ai_report{};
    if (!game || !toskavel_game_side_playable(game, side)) return TOSKAVEL_INVALID;
    const int32_t difficulty = params ? params->difficulty : 1;
    toskavel_move_costs neutral{};
    toskavel_move_cost_table_neutral(&neutral);
    // Without caller costs, a neutral cost table built on the stack is used.
    const toskavel_move_costs* costs = params && params->move_costs ? params->move_costs : &neutral;
    toskavel_path_scratch* scratch = params ? params->path_scratch : nullptr;
    // Caller scratch is checked against this map's need up front, so a too-small buffer fails the
    // whole turn with NO_MEMORY before anything changes.
    if (scratch && game->map) {
        const uint64_t need = toskavel_path_scratch_bytes_for_map(game->map, costs);
        if (!scratch->memory || need == 0 || need > scratch->size) return TOSKAVEL_NO_MEMORY;
    }
    // A dead side succeeds with an empty report.
    if (!game->sides[side].alive) return TOSKAVEL_OK;

    Turn t{};
    t.game = game;
    t.side = side;
    t.costs = costs;
    t.scratch = scratch;
    t.params = params;
    t.rng = rng;
    t.ratio = toskavel_ai_attack_strength_ratio(difficulty);
    // Clamped to 1..3, so difficulty 0 caps neutral targets at 1 and values above 3 leave them
    // uncapped.
    t.neutral_cap = toskavel_ai_neutral_task_cap(std::clamp(difficulty, 1, 3));
    t.neutral_tasks = 0;
    t.marks.fill(0);
    t.report = toskavel_ai_report{};

    // Each phase reads the game as the previous one left it, so heroes learn and cast before
    // stacks move.
    produce(t);
    heroes_and_spells(t);
    move_stacks(t);
    if (out) *out = t.report;
    return TOSKAVEL_OK;
}

void toskavel_ai_diplo_policy(const toskavel_game* game, int32_t side, int32_t difficulty, toskavel_diplo* diplomacy) {
    (void)difficulty;
    // Side must be in 1..sides-1; side 0 never runs a policy.
    if (!diplomacy || side < 1 || side >= diplo_sides(diplomacy)) return;
    diplo_policy_impl(game, side, true, diplomacy);
}

void toskavel_ai_peace_policy(const toskavel_game* game, int32_t side, toskavel_diplo* diplomacy) {
    if (!diplomacy || side < 1 || side >= diplo_sides(diplomacy)) return;
    // Same passes as the diplomacy policy except that no war is declared.
    diplo_policy_impl(game, side, false, diplomacy);
}

// The first level in 1..TOSKAVEL_HERO_LEVELS whose skill slot has a kind and is not learned; 0 for
// none or an unbound hero.
int32_t toskavel_ai_hero_next_tier(const toskavel_hero* hero) {
    if (!hero || !hero->bound) return 0;
    for (int32_t level = 1; level <= static_cast<int32_t>(TOSKAVEL_HERO_LEVELS); ++level)
        if (hero->skills[level - 1].kind != 0 && !hero->learned[level - 1]) return level;
    return 0;
}

int32_t toskavel_ai_hero_skill_base_weight(const toskavel_effect_slot* slot, uint32_t moves, uint16_t warding_bits,
                                           const toskavel_spell* spells, const char* const* stems, uint64_t spell_count,
                                           const toskavel_codepatch* switches) {
    if (!slot || slot->kind == 0) return 0;
    // An amount of 0 counts as 1; unknown kinds weigh 10 per unit, so a = 3 gives 30.
    const int32_t n = slot->a == 0 ? 1 : slot->a;
    switch (slot->kind) {
    case KIND_MOVES:
    case KIND_MOVES_ALL: return toskavel_move_upgrade_weight(switches, n, to_i32(moves));
    case KIND_WARDING_A:
    case KIND_WARDING_B:
    case KIND_WARDING_C: return toskavel_warding_upgrade_weight_from_bits(switches, n, warding_bits);
    case TOSKAVEL_SKILL_GRANTS_SPELL: {
        // The extra zero byte terminates the name even when it fills its field.
        char name[TOSKAVEL_EFFECT_NAME_MAX + 1] = {};
        std::memcpy(name, slot->name, TOSKAVEL_EFFECT_NAME_MAX);
        if (name[0] != '\0' && spells) {
            for (uint64_t i = 0; i < spell_count; ++i) {
                const char* stem = stems && stems[i] ? stems[i] : spells[i].name;
                // A spell matches by its stem or its own name; its weight is raised to at least 1
                // before scaling.
                if (toskavel_spell_stem_equals(stem, name) || toskavel_spell_stem_equals(spells[i].name, name))
                    return toskavel_caster_spell_upgrade_weight(
                        switches, std::max(toskavel_spell_ai_weight(&spells[i], switches), 1));
            }
        }
        // An empty or unmatched name weighs as a spell of weight 1.
        return toskavel_caster_spell_upgrade_weight(switches, 1);
    }
    default: return 10 * n;
    }
}

int32_t toskavel_ai_hero_skill_weight(const toskavel_effect_slot* slot, uint32_t moves, uint16_t warding_bits,
                                      const toskavel_spell* spells, const char* const* stems, uint64_t spell_count,
                                      const toskavel_codepatch* switches, toskavel_rng* rng) {
    if (!slot || slot->kind == 0) return 0;
    const int32_t base =
        toskavel_ai_hero_skill_base_weight(slot, moves, warding_bits, spells, stems, spell_count, switches);
    // Without an rng a fixed roll is used, 11 with the skill-weights switch on and 20 otherwise.
    if (rng) return toskavel_randomize_upgrade_weight(switches, base, rng);
    return toskavel_randomize_upgrade_weight_roll(switches, base,
                                                  toskavel_codepatch_enabled(switches, FIX_SKILL_WEIGHTS) ? 11 : 20);
}

uint32_t toskavel_ai_hero_learn_skills(toskavel_hero* hero, uint32_t moves, uint16_t warding_bits, int32_t min_weight,
                                       const toskavel_spell* spells, const char* const* stems, uint64_t spell_count,
                                       const toskavel_codepatch* switches, toskavel_rng* rng) {
    if (!hero || !hero->bound) return 0;
    uint32_t learned = 0;
    // Each pass learns a skill, so ten passes are the most there can be.
    for (uint32_t pass = 0; pass < TOSKAVEL_HERO_SKILLS; ++pass) {
        const int32_t level = toskavel_ai_hero_next_tier(hero);
        if (level == 0) break;
        uint16_t cost = 0;
        const toskavel_effect_slot* slot = toskavel_hero_skill_for_level(hero, level, &cost);
        // Learning stops at the first next skill that is missing, free or unaffordable.
        if (!slot || cost == 0 || cost > hero->ability_points) break;
        const uint16_t kind = slot->kind;
        const uint16_t a = slot->a;
        const int32_t w =
            toskavel_ai_hero_skill_weight(slot, moves, warding_bits, spells, stems, spell_count, switches, rng);
        // A weight below 1 or below min_weight also stops learning; later tiers are not tried.
        if (w < 1 || w < min_weight) break;
        if (toskavel_hero_learn_skill(hero, level) != TOSKAVEL_OK) break;
        // Raising moves makes later move-skill weights see the new total.
        if (moves_kind(kind)) moves = add_saturated(moves, a);
        ++learned;
    }
    return learned;
}

toskavel_status toskavel_ai_side_learn_best_skill(toskavel_game* game, int32_t side, toskavel_rng* rng,
                                                  uint32_t* hero_out, uint32_t* level_out, uint32_t* weight_out) {
    if (hero_out) *hero_out = std::numeric_limits<uint32_t>::max();
    if (level_out) *level_out = 0;
    if (weight_out) *weight_out = 0;
    if (!game || !game->heroes || game->hero_count == 0 || !toskavel_game_side_playable(game, side))
        return TOSKAVEL_INVALID;
    uint64_t best = 0;
    int32_t best_level = 0;
    int32_t best_weight = 0;
    for (uint64_t i = 0; i < game->hero_count; ++i) {
        if (hero_owner(game, i) != static_cast<uint32_t>(side)) continue;
        const toskavel_hero& h = game->heroes[i];
        const int32_t level = toskavel_ai_hero_next_tier(&h);
        if (level == 0) continue;
        uint16_t cost = 0;
        const toskavel_effect_slot* slot = toskavel_hero_skill_for_level(&h, level, &cost);
        if (!slot || cost == 0 || cost > h.ability_points) continue;
        const uint32_t moves = game->hero_moves ? game->hero_moves[i] : 0;
        const uint16_t warding = game->hero_warding ? game->hero_warding[i] : 0;
        const int32_t w = toskavel_ai_hero_skill_weight(slot, moves, warding, game->spells, game->spell_stems,
                                                        game->spell_count, game->switches, rng);
        // Compared in 64 bits so a large min_skill_weight cannot wrap.
        if (w <= 0 || static_cast<int64_t>(w) < static_cast<int64_t>(game->min_skill_weight)) continue;
        // Strictly greater keeps the lowest hero index on ties; best_weight staying 0 means no
        // hero qualified.
        if (w > best_weight) {
            best = i;
            best_level = level;
            best_weight = w;
        }
    }
    if (best_weight == 0) return TOSKAVEL_NOT_FOUND;
    toskavel_hero& h = game->heroes[best];
    // Kind and amount are read before learning, for the move bonus below.
    const uint16_t kind = h.skills[best_level - 1].kind;
    const uint16_t a = h.skills[best_level - 1].a;
    const toskavel_status st = toskavel_hero_learn_skill(&h, best_level);
    if (st != TOSKAVEL_OK) return st;
    if (game->hero_moves && moves_kind(kind)) game->hero_moves[best] = add_saturated(game->hero_moves[best], a);
    if (hero_out)
        *hero_out = best > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                : static_cast<uint32_t>(best);
    if (level_out) *level_out = static_cast<uint32_t>(best_level);
    if (weight_out) *weight_out = static_cast<uint32_t>(best_weight);
    return TOSKAVEL_OK;
}

int64_t toskavel_ai_pick_spell(const toskavel_hero* hero, const toskavel_spell* spells, const char* const* stems,
                               uint64_t spell_count, int32_t mana, const toskavel_codepatch* switches,
                               uint32_t* weight_out) {
    if (weight_out) *weight_out = 0;
    if (!spells || spell_count == 0 || mana < 1) return -1;
    const bool knowing = hero && hero->bound;
    int64_t best = -1;
    int64_t best_weight = 0;
    for (uint64_t i = 0; i < spell_count && i <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()); ++i) {
        const toskavel_spell& sp = spells[i];
        // Free spells and spells costing more than the mana are skipped.
        if (sp.mana_cost == 0 || sp.mana_cost > mana) continue;
        // A bound hero limits the pick to spells it knows, by stem or by name when the stem is
        // missing or empty.
        if (knowing) {
            const char* stem = stems && stems[i] && stems[i][0] != '\0' ? stems[i] : sp.name;
            if (!toskavel_hero_knows_spell(hero, stem)) continue;
        }
        int64_t w = 0;
        for (const auto& e : sp.effects) w += toskavel_spell_ai_slot_weight(&e, switches);
        // Only positive totals count, and strictly greater keeps the earliest spell on ties.
        if (w > 0 && w > best_weight) {
            best = static_cast<int64_t>(i);
            best_weight = w;
        }
    }
    // The weight is clamped to UINT32_MAX on output.
    if (best >= 0 && weight_out)
        *weight_out = best_weight > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                         : static_cast<uint32_t>(best_weight);
    return best;
}

toskavel_status toskavel_ai_cast_best_spell(toskavel_game* game, int32_t side, int32_t hero, uint32_t x, uint32_t y,
                                            uint32_t* spell_out, toskavel_spell_cast_result* out) {
    // A null game still resets the outputs, as the other failures do.
    if (!game) {
        if (spell_out) *spell_out = std::numeric_limits<uint32_t>::max();
        if (out) std::memset(static_cast<void*>(out), 0, sizeof *out);
        return TOSKAVEL_INVALID;
    }
    // Casts use the game's own rng.
    return ai_cast_best_spell_rng(game, side, hero, x, y, &game->rng, spell_out, out);
}
