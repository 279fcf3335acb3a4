/*
 * Links the game to the diplomacy state. The snapshot reduces the game to unit totals per side,
 * and end_turn feeds that snapshot to the full update. on_attack turns an attack between sides not
 * at war into recorded treachery plus a war declaration.
 */
#include "lib/game/diplo_game.h"

#include <algorithm>
#include <cstring>
#include <limits>

void toskavel_diplo_game_snapshot(const toskavel_game* game, toskavel_diplo_snapshot* out) {
    if (!out) return;
    std::memset(out, 0, sizeof *out);
    if (!game) return;
    out->sides = std::clamp(game->side_count, 1, TOSKAVEL_DIPLO_SIDES);
    int64_t units[TOSKAVEL_DIPLO_SIDES] = {};
    // Only stacks in use: a freed slot keeps its stale owner and units.
    for (const toskavel_stack& s : game->stacks.slots) {
        if (!s.in_use || s.owner >= static_cast<uint32_t>(out->sides)) continue;
        // Each stack adds at most TOSKAVEL_STACK_UNITS and never a negative count. Totals above
        // the int32 maximum saturate when copied out.
        units[s.owner] += std::clamp(s.unit_count, 0, TOSKAVEL_STACK_UNITS);
    }
    for (int32_t i = 0; i < out->sides; ++i)
        out->armies[i] = static_cast<int32_t>(std::min<int64_t>(units[i], std::numeric_limits<int32_t>::max()));
}

void toskavel_diplo_game_on_attack(toskavel_diplo* d, int32_t attacker, int32_t defender) {
    if (!d || attacker < 1 || defender < 1 || attacker == defender) return;
    if (attacker >= d->sides || defender >= d->sides) return;
    if (attacker >= TOSKAVEL_DIPLO_SIDES || defender >= TOSKAVEL_DIPLO_SIDES) return;
    // Attacks made while already at war record nothing, so treachery is charged only for the
    // attack that breaks the peace.
    if (d->relation[attacker][defender] == TOSKAVEL_DIPLO_WAR) return;
    toskavel_diplo_record_treachery(d, attacker, defender);
    toskavel_diplo_declare_war(d, attacker, defender);
}

void toskavel_diplo_game_end_turn(toskavel_diplo* d, const toskavel_game* game, const toskavel_codepatch* switches) {
    if (!d) return;
    toskavel_diplo_snapshot s;
    toskavel_diplo_game_snapshot(game, &s);
    toskavel_diplo_update_all(d, &s, switches);
}
