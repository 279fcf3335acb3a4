/*
 * Runs the per-round acid-lightning effect through a table of effect entries.
 * toskavel_combat_effects_resolve clears the result, builds one context (winner, loser, rules,
 * whether switch 3 is on, rng) and calls each entry in order, using the single built-in entry when
 * no table is given. Entries add into the same result, so extra hits from several entries sum. The
 * built-in entry takes its percent chances from the rules and tests them only for units that carry
 * the matching token.
 */
#include "lib/mechanics/combat_effects.h"

#include <cstring>

#include "lib/formats/codepatch.h"
#include "lib/mechanics/combat.h"
#include "lib/core/rng.h"
#include "lib/formats/rules.h"

namespace {

// Switch number checked by toskavel_combat_effects_fix_on; when on, it enables warding against
// lightning and the counter-lightning step.
constexpr uint32_t kFixAcidLightning = 3;

// A chance from the rules: 0 without rules or when the file did not supply it.
int32_t chance(const toskavel_rules* rules, toskavel_rule_slot position) {
    if (rules == nullptr) return 0;
    const toskavel_rule& slot = rules->slot[position];
    if (slot.status != TOSKAVEL_RULE_OK) return 0;
    // Any chance of 100 or more always passes, so the saturation changes nothing.
    if (slot.a > INT32_MAX) return INT32_MAX;
    // Negative values saturate rather than wrap, just as the large ones above do.
    if (slot.a < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(slot.a);
}

void eff_acid_lightning(const toskavel_combat_effect* /*entry*/, const toskavel_combat_effect_ctx* ctx,
                        toskavel_combat_effect_result* out) {
    // Both chances are read once per round; the lightning chance is reused by the
    // counter-lightning test.
    const int32_t lightning = chance(ctx->rules, TOSKAVEL_RULE_BASE_LIGHTNING_CHANCE);
    const int32_t acid = chance(ctx->rules, TOSKAVEL_RULE_BASE_ACID_CHANCE);
    // The tests run in this order: each percent test draws only for chances
    // 1..99, and saved games replay only when the draws match.
    if (toskavel_combat_unit_has_token(ctx->winner, "lightnin") && toskavel_rng_percent(ctx->rng, lightning)) {
        out->lightning_triggered = 1;
        // Without switch 3 warding is ignored and the loser always takes the hit; with it a warded
        // loser gets only the warded flag.
        if (!ctx->fix3 || !toskavel_combat_unit_has_token(ctx->loser, "warding")) {
            out->lightning_hit = 1;
            out->loser_extra_hits += 1;
        } else {
            out->lightning_warded = 1;
        }
    }
    // Acid is tested whether or not lightning fired, so a winner with both tokens can add 2 to
    // loser_extra_hits in one round.
    if (toskavel_combat_unit_has_token(ctx->winner, "acidrain") && toskavel_rng_percent(ctx->rng, acid)) {
        out->acid_hit = 1;
        out->loser_extra_hits += 1;
    }
    // Needs this round's acid hit, switch 3 and a lightnin token on the loser; because of the &&
    // order its percent test draws only when all three hold.
    if (out->acid_hit && ctx->fix3 && toskavel_combat_unit_has_token(ctx->loser, "lightnin") &&
        toskavel_rng_percent(ctx->rng, lightning)) {
        out->counter_lightning_triggered = 1;
        // Mirrors the first test, but here it is the winner's warding that stops the hit.
        if (!toskavel_combat_unit_has_token(ctx->winner, "warding")) {
            out->counter_lightning_hit = 1;
            out->winner_extra_hits += 1;
        } else {
            out->counter_lightning_warded = 1;
        }
    }
}

constexpr toskavel_combat_effect kBuiltIn[] = {{"acid-lightning", eff_acid_lightning, 0}};

}  // namespace

uint32_t toskavel_combat_effects_fix_on(const toskavel_codepatch* switches) {
    return (switches != nullptr && toskavel_codepatch_enabled(switches, kFixAcidLightning) != 0) ? 1u : 0u;
}

uint64_t toskavel_combat_effects_default_mods(toskavel_combat_effect* out, uint64_t capacity) {
    if (out == nullptr || capacity == 0) return 0;
    // Only the first built-in entry is copied, whatever the capacity.
    out[0] = kBuiltIn[0];
    return 1;
}

toskavel_status toskavel_combat_effects_resolve(const toskavel_combat_unit* winner, const toskavel_combat_unit* loser,
                                                const toskavel_rules* rules, const toskavel_codepatch* switches,
                                                toskavel_rng* rng, const toskavel_combat_effect* table, uint64_t count,
                                                toskavel_combat_effect_result* out) {
    if (winner == nullptr || loser == nullptr || rng == nullptr || out == nullptr) return TOSKAVEL_INVALID;
    // Cleared first because entries only set flags and add to the hit counts.
    std::memset(out, 0, sizeof *out);
    if (table == nullptr || count == 0) {
        table = kBuiltIn;
        count = sizeof kBuiltIn / sizeof kBuiltIn[0];
    }
    // The switch is read once here, so every entry in the table sees the same fix3 value.
    const toskavel_combat_effect_ctx ctx{winner, loser, rules, toskavel_combat_effects_fix_on(switches), rng};
    for (uint64_t i = 0; i < count; ++i)
        if (table[i].fn != nullptr) table[i].fn(&table[i], &ctx, out);
    return TOSKAVEL_OK;
}
