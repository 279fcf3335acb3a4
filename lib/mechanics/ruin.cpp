/*
 * Turns a ruin visit into an outcome and an amount. A weighted roll picks one of six outcomes;
 * gold, mana and allies then roll their size from the rules' dice slots, chosen by grade.
 * toskavel_ruin_resolve_cfg wraps that roll and, with codepatch switch 19, caps the allies amount
 * at the reward points of a row and column divided by the unit cost. The sage functions turn the
 * rules' map-size tier, passed through the codepatch, into a reveal radius. Nothing is kept
 * between calls, and all randomness comes from the caller's generator.
 */
#include "lib/mechanics/ruin.h"

#include "lib/formats/codepatch_misc.h"

namespace {

// Indexed by tier minus 1, and only after toskavel_ruin_sage_radius has checked the range.
constexpr int32_t kSageRadius[5] = {1, 2, 3, 4, 6};

// Null rules give a null rule, which roll_dice_rule turns into an amount of 0.
const toskavel_rule* rule_at(const toskavel_rules* rules, uint32_t slot) {
    return rules ? &rules->slot[slot] : nullptr;
}

// A reward slot the rules file did not supply correctly gives nothing, and
// costs no draw, so the generator stays in step with the plain game.
int64_t roll_dice_rule(const toskavel_rule* rule, toskavel_rng* rng) {
    if (!rule || rule->status != TOSKAVEL_RULE_OK || rule->shape != TOSKAVEL_RULE_DICE) return 0;
    return toskavel_rng_dice(rng, rule->a, rule->b, rule->c);
}

}  // namespace

toskavel_ruin_table toskavel_ruin_table_neutral() { return toskavel_ruin_table{{10, 40, 15, 20, 10, 5}}; }

toskavel_status toskavel_ruin_resolve(const toskavel_ruin_table* table, int32_t grade, const toskavel_rules* rules,
                                      toskavel_rng* rng, toskavel_ruin_result* out) {
    if (!rng || !out) return TOSKAVEL_INVALID;
    // The neutral table is a local built on every call, and table points at it only within this
    // call.
    const toskavel_ruin_table neutral = toskavel_ruin_table_neutral();
    if (!table) table = &neutral;
    // Six 32-bit weights can exceed 32 bits together.
    int64_t sum = 0;
    for (int32_t w : table->weight) {
        if (w < 0) return TOSKAVEL_INVALID;
        sum += w;
    }
    // All-zero weights leave no outcome to pick, so they are refused before the generator is
    // touched.
    if (sum < 1) return TOSKAVEL_INVALID;

    // Cumulative walk: with the neutral table, rolls 1..10 give outcome 0, 11..50 give 1, 51..65
    // give 2, 66..85 give 3, 86..95 give 4 and 96..100 give 5. A zero-weight outcome is never
    // chosen, because the running sum does not reach a new roll on it.
    const int64_t roll = toskavel_rng_uniform(rng, 1, sum);
    uint32_t outcome = 0;
    int64_t running = 0;
    for (uint32_t i = 0; i < TOSKAVEL_RUIN_OUTCOMES; ++i) {
        running += table->weight[i];
        if (running >= roll) {
            outcome = i;
            break;
        }
    }
    *out = toskavel_ruin_result{outcome, 0};
    // Without rules the outcome stands with amount 0, and only the outcome roll has been drawn.
    if (!rules) return TOSKAVEL_OK;

    // Any grade other than 1, including 0 and negatives, reads the normal slot.
    const bool a_grade = grade == 1;
    switch (outcome) {
    case TOSKAVEL_RUIN_GOLD:
        out->amount = roll_dice_rule(
            rule_at(rules, a_grade ? TOSKAVEL_RULE_RUIN_GOLD_A_GRADE : TOSKAVEL_RULE_RUIN_GOLD_NORMAL), rng);
        break;
    case TOSKAVEL_RUIN_MANA:
        out->amount = roll_dice_rule(
            rule_at(rules, a_grade ? TOSKAVEL_RULE_RUIN_MANA_A_GRADE : TOSKAVEL_RULE_RUIN_MANA_NORMAL), rng);
        break;
    case TOSKAVEL_RUIN_ALLIES:
        out->amount = roll_dice_rule(
            rule_at(rules, a_grade ? TOSKAVEL_RULE_RUIN_ALLIES_A_GRADE : TOSKAVEL_RULE_RUIN_ALLIES_NORMAL), rng);
        break;
    // Outcomes 0, 4 and 5 keep amount 0 and draw nothing more.
    default: break;
    }
    return TOSKAVEL_OK;
}

toskavel_status toskavel_ruin_resolve_cfg(const toskavel_ruin_table* table, uint32_t grade, const toskavel_rules* rules,
                                          const toskavel_codepatch* switches, uint32_t row, uint32_t column,
                                          int32_t unit_cost, toskavel_rng* rng, toskavel_ruin_result* out) {
    // Any grade but 1 reads the normal dice; a grade above the signed range
    // must not wrap round to 1.
    const int32_t signed_grade = grade == 1 ? 1 : 0;
    const toskavel_status st = toskavel_ruin_resolve(table, signed_grade, rules, rng, out);
    if (st != TOSKAVEL_OK) return st;
    // The cap applies only to the allies outcome with a positive unit cost; a negative point count
    // leaves the rolled amount as it is.
    if (!switches || !toskavel_codepatch_enabled(switches, 19)) return st;
    if (out->outcome != TOSKAVEL_RUIN_ALLIES || unit_cost < 1) return st;
    const int32_t points = toskavel_codepatch_reward_points(switches, row, column);
    if (points < 0) return st;
    // Example: 100 points at unit cost 30 give a cap of 3, so a roll of 0 or of 5 becomes 3 while
    // 1 to 3 stands. With 0 points the cap is 0 and any amount becomes 0.
    const int64_t cap = points / unit_cost;
    if (out->amount < 1 || out->amount > cap) out->amount = cap;
    return st;
}

int32_t toskavel_ruin_sage_tier(const toskavel_rules* rules, const toskavel_codepatch* switches) {
    // Tier 3 is used when the rules slot is missing, failed or not a tier rule; callers get
    // toskavel_codepatch_sage_map_size's answer for that tier.
    int32_t tier = 3;
    const toskavel_rule* rule = rule_at(rules, TOSKAVEL_RULE_RUIN_SAGE_MAP_SIZE);
    if (rule && rule->status == TOSKAVEL_RULE_OK && rule->shape == TOSKAVEL_RULE_TIER) {
        // A hand-made model may hold any number here; one beyond 32 bits must
        // not wrap round into a valid tier.
        tier = rule->a >= INT32_MIN && rule->a <= INT32_MAX ? static_cast<int32_t>(rule->a) : 0;
    }
    return toskavel_codepatch_sage_map_size(switches, tier);
}

int32_t toskavel_ruin_sage_radius(const toskavel_rules* rules, const toskavel_codepatch* switches) {
    const int32_t tier = toskavel_ruin_sage_tier(rules, switches);
    // Tiers outside 1..5, including the 0 given for an oversized rule value, give radius 0.
    if (tier < 1 || tier > 5) return 0;
    return kSageRadius[tier - 1];
}

int32_t toskavel_ruin_reward_points(const toskavel_codepatch* switches, uint32_t row, uint32_t column) {
    return toskavel_codepatch_reward_points(switches, row, column);
}

int32_t toskavel_ruin_allies_for_budget(const toskavel_codepatch* switches, uint32_t row, uint32_t column,
                                        int32_t unit_cost) {
    if (unit_cost < 1) return 0;
    const int32_t points = toskavel_codepatch_reward_points(switches, row, column);
    // Points of 0 or less buy nothing. The division rounds down, so 100 points at 30 each buy 3.
    if (points < 1) return 0;
    return points / unit_cost;
}
