/*
 * Resolves a battle between two stacks of combat units, one duel at a time. Units are made with
 * toskavel_combat_unit_make or from army and hero records, where the code patch switches adjust
 * hit points, and they join stacks through toskavel_combat_stack_add. toskavel_combat_resolve_cfg
 * resets both stacks to base hits, then keeps pitting the first living unit of each side. In each
 * duel, strength plus the modifier table's bonuses is weighed in one random roll; the loser loses
 * a hit, and combat effects may take more from either unit. Rounds can go into a caller-owned log,
 * and the result counts the survivors.
 */
#include "lib/mechanics/combat.h"

#include <cstring>

#include "lib/core/text.h"
#include "lib/formats/codepatch.h"
#include "lib/formats/codepatch_units.h"
#include "lib/formats/records.h"
#include "lib/core/rng.h"
#include "lib/formats/rules.h"

namespace {

// Code patch fix number that turns on hit-point clamping for army units.
constexpr uint32_t kFixHitPoints = 10;
// Army records need 214 bytes: the four 9-byte ability fields start at offset 178 and end at 214.
constexpr uint64_t kArmMinRaw = 214;
constexpr uint64_t kArmAbilityOffset = 178;
// Hero records must be at least this long; their base hit points are the byte at
// kHerBaseHitsOffset.
constexpr uint64_t kHerMinRaw = 1380;
constexpr uint64_t kHerBaseHitsOffset = 222;

// Copies at most max characters of a text that ends at a NUL or at the field
// width; dst holds max + 1 bytes.
bool word_equals(const char* token, uint64_t token_width, const char* word) {
    // Compares with case folding. The token ends at its NUL or after token_width bytes, and the
    // word must end at the same point. Example: token "FLY" matches "fly" but not "fl" or "flyer".
    uint64_t i = 0;
    for (; i < token_width && token[i] != '\0'; ++i)
        if (word[i] == '\0' || toskavel_text::fold(token[i]) != toskavel_text::fold(word[i])) return false;
    return word[i] == '\0';
}

int64_t saturating_add(int64_t x, int64_t y) {
    int64_t r;
    // Overflow can only happen when both operands have the same sign, so the sign of y tells which
    // limit to return.
    if (__builtin_add_overflow(x, y, &r)) return y > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

int32_t saturate_i32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A count outside 1..TOSKAVEL_COMBAT_STACK_MAX fails resolve before any unit is read, so an empty
// stack cannot fight.
bool count_valid(const toskavel_combat_stack* s) { return s->count >= 1 && s->count <= TOSKAVEL_COMBAT_STACK_MAX; }

uint32_t count_alive(const toskavel_combat_stack* s) {
    uint32_t n = 0;
    for (int32_t i = 0; i < s->count; ++i) n += s->units[i].alive ? 1u : 0u;
    return n;
}

// Units fight in array order; -1 means the stack has no living unit, which ends the battle.
int32_t first_alive(const toskavel_combat_stack* s) {
    for (int32_t i = 0; i < s->count; ++i)
        if (s->units[i].alive) return i;
    return -1;
}

int64_t mod_terrain(const toskavel_combat_modifier*, const toskavel_combat_modifier_ctx* ctx) {
    // The site's terrain field is copied into a NUL-ended word. A unit with a token equal to that
    // word, ignoring case, gets +1; no site or an empty terrain gives 0.
    if (ctx->site == nullptr) return 0;
    char word[sizeof ctx->site->terrain + 1];
    toskavel_text::copy(word, sizeof word, ctx->site->terrain, sizeof ctx->site->terrain);
    if (word[0] == '\0') return 0;
    return toskavel_combat_unit_has_token(ctx->unit, word) ? 1 : 0;
}

int64_t mod_city(const toskavel_combat_modifier*, const toskavel_combat_modifier_ctx* ctx) {
    // Only the defender fighting in a city gains. city_defence is a percent, so 150 gives 1 and 99
    // gives 0.
    if (ctx->is_attacker || ctx->site == nullptr || ctx->site->in_city == 0) return 0;
    return ctx->site->city_defence / 100;
}

int64_t mod_leadership(const toskavel_combat_modifier*, const toskavel_combat_modifier_ctx* ctx) {
    // A hero adds 1, and every unit adds its own stack's stack_bonus.
    return (ctx->unit->is_hero ? 1 : 0) + static_cast<int64_t>(ctx->stack->stack_bonus);
}

int64_t mod_ability(const toskavel_combat_modifier*, const toskavel_combat_modifier_ctx* ctx) {
    // +1 for a flying unit against one that cannot fly; when both fly or neither does, the bonus
    // is 0.
    return (toskavel_combat_unit_has_token(ctx->unit, "fly") && !toskavel_combat_unit_has_token(ctx->opponent, "fly"))
               ? 1
               : 0;
}

// The sum of the table's bonuses for one side of a round. Sums are kept in
// 64 bits and saturate, so that no table of large bonuses can wrap round to
// a penalty.
int32_t compute_bonus(const toskavel_combat_modifier* table, uint64_t count, const toskavel_combat_modifier_ctx* ctx) {
    int64_t sum = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const toskavel_combat_modifier& m = table[i];
        // Entries without a function are skipped. Each value is clamped by its own rule only when
        // that rule reports TOSKAVEL_RULE_OK.
        if (m.fn == nullptr) continue;
        int64_t v = m.fn(&m, ctx);
        if (m.clamp != nullptr && m.clamp->status == TOSKAVEL_RULE_OK) v = toskavel_rules_clamp(m.clamp, v);
        sum = saturating_add(sum, v);
    }
    // The rules' final bonus limit clamps the whole sum, which is then cut to the int32 range.
    if (ctx->rules != nullptr) {
        const toskavel_rule& limit = ctx->rules->slot[TOSKAVEL_RULE_FINAL_BONUS_LIMIT];
        if (limit.status == TOSKAVEL_RULE_OK) sum = toskavel_rules_clamp(&limit, sum);
    }
    return saturate_i32(sum);
}

// For n of 0 or more, a unit reaching 0 hits is left at 0 and marked dead, so a dead unit stays at
// 0 when hit again.
void lose_hits(toskavel_combat_unit* u, int64_t n) {
    const int64_t left = static_cast<int64_t>(u->hits) - n;
    if (left <= 0) {
        u->hits = 0;
        u->alive = 0;
    } else {
        u->hits = static_cast<int32_t>(left);
    }
}

// Every battle starts from base hits, so resolving the same stacks twice replays from full
// strength; a unit with no base hits starts dead.
void reset_stack(toskavel_combat_stack* s) {
    for (int32_t i = 0; i < s->count; ++i) {
        toskavel_combat_unit& u = s->units[i];
        u.hits = u.base_hits;
        u.alive = u.base_hits > 0 ? 1u : 0u;
    }
}

}  // namespace

void toskavel_combat_stack_init(toskavel_combat_stack* stack) {
    if (stack != nullptr) std::memset(stack, 0, sizeof *stack);
}

toskavel_combat_unit toskavel_combat_unit_make(const char* name, int32_t strength, int32_t hits, uint32_t hero) {
    toskavel_combat_unit u;
    // Zeroed first, so the token list and unused name bytes are empty. Negative strength becomes
    // 0, and a unit with no hits is made dead.
    std::memset(&u, 0, sizeof u);
    toskavel_text::copy(u.name, name);
    u.strength = strength < 0 ? 0 : strength;
    u.base_hits = hits;
    u.hits = hits;
    u.is_hero = hero != 0 ? 1u : 0u;
    u.alive = hits > 0 ? 1u : 0u;
    return u;
}

toskavel_combat_unit toskavel_combat_unit_make_cfg(const char* name, int32_t strength, int32_t hits, uint32_t hero,
                                                   const toskavel_codepatch* switches) {
    // Hits of 0 or less pass unchanged. Otherwise a hero's hits get the code patch's base-hit
    // change first; then the smaller of the clamped value and the maximum is kept.
    if (hits > 0) {
        if (hero != 0) hits = toskavel_codepatch_hero_base_hits(switches, hits);
        const int32_t clamped = toskavel_codepatch_clamp_hits(switches, hits);
        const int32_t cap = toskavel_codepatch_max_hits(switches);
        hits = clamped < cap ? clamped : cap;
    }
    return toskavel_combat_unit_make(name, strength, hits, hero);
}

void toskavel_combat_unit_add_token(toskavel_combat_unit* unit, const char* word) {
    if (unit == nullptr || word == nullptr || word[0] == '\0') return;
    // A negative count or a full list drops the word without any status.
    if (unit->token_count < 0 || unit->token_count >= TOSKAVEL_COMBAT_TOKENS_MAX) return;
    toskavel_text::copy(unit->tokens[unit->token_count], word);
    ++unit->token_count;
}

int toskavel_combat_unit_has_token(const toskavel_combat_unit* unit, const char* word) {
    if (unit == nullptr || word == nullptr) return 0;
    // The stored count is held to 0..TOSKAVEL_COMBAT_TOKENS_MAX before scanning.
    const int32_t n = unit->token_count < 0                            ? 0
                      : unit->token_count > TOSKAVEL_COMBAT_TOKENS_MAX ? TOSKAVEL_COMBAT_TOKENS_MAX
                                                                       : unit->token_count;
    for (int32_t i = 0; i < n; ++i)
        if (word_equals(unit->tokens[i], sizeof unit->tokens[i], word)) return 1;
    return 0;
}

toskavel_status toskavel_combat_stack_add(toskavel_combat_stack* stack, const toskavel_combat_unit* unit) {
    if (stack == nullptr || unit == nullptr) return TOSKAVEL_INVALID;
    // A count outside the valid range gives INVALID; a full stack gives OVERRUN and is left
    // unchanged.
    if (stack->count < 0 || stack->count > TOSKAVEL_COMBAT_STACK_MAX) return TOSKAVEL_INVALID;
    if (stack->count == TOSKAVEL_COMBAT_STACK_MAX) return TOSKAVEL_OVERRUN;
    stack->units[stack->count++] = *unit;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_combat_unit_from_arm(const toskavel_arm* arm, uint32_t hero,
                                              const toskavel_codepatch* switches, toskavel_combat_unit* out) {
    // out is zeroed before validation, so a failed call leaves an empty, dead unit.
    if (out != nullptr) std::memset(out, 0, sizeof *out);
    uint64_t size = 0;
    const uint8_t* raw = toskavel_arm_raw(arm, &size);
    if (raw == nullptr || out == nullptr || size < kArmMinRaw) return TOSKAVEL_INVALID;
    // Hit points come from stats[3] and strength from stats[1]. Unlike
    // toskavel_combat_unit_make_cfg, the clamp and maximum apply only when fix 10 is on.
    int32_t hits = arm->stats[3];
    if (hero != 0) hits = toskavel_codepatch_hero_base_hits(switches, hits);
    if (toskavel_codepatch_enabled(switches, kFixHitPoints)) {
        const int32_t clamped = toskavel_codepatch_clamp_hits(switches, hits);
        const int32_t cap = toskavel_codepatch_max_hits(switches);
        hits = clamped < cap ? clamped : cap;
    }
    *out = toskavel_combat_unit_make(arm->name, arm->stats[1], hits, hero);
    // Each of the four 9-byte ability fields gives a word of at most 8 characters; an empty field
    // adds no token.
    for (uint64_t i = 0; i < 4; ++i) {
        char word[9];
        toskavel_text::copy(word, sizeof word, reinterpret_cast<const char*>(raw + kArmAbilityOffset + 9 * i), 8);
        toskavel_combat_unit_add_token(out, word);
    }
    return TOSKAVEL_OK;
}

toskavel_status toskavel_combat_unit_from_her(const toskavel_her* her, int32_t strength,
                                              const toskavel_codepatch* switches, toskavel_combat_unit* out) {
    if (out != nullptr) std::memset(out, 0, sizeof *out);
    uint64_t size = 0;
    const uint8_t* raw = toskavel_her_raw(her, &size);
    if (raw == nullptr || out == nullptr || size < kHerMinRaw) return TOSKAVEL_INVALID;
    // A zero base-hit byte counts as 1. The hero adjustment is skipped for records whose hits were
    // already patched, while the clamp and maximum always apply. The unit is named after the
    // hero's class and is always a hero.
    int32_t hits = raw[kHerBaseHitsOffset] != 0 ? raw[kHerBaseHitsOffset] : 1;
    if (!her->hits_patched) hits = toskavel_codepatch_hero_base_hits(switches, hits);
    const int32_t clamped = toskavel_codepatch_clamp_hits(switches, hits);
    const int32_t cap = toskavel_codepatch_max_hits(switches);
    hits = clamped < cap ? clamped : cap;
    *out = toskavel_combat_unit_make(her->class_name, strength, hits, 1);
    return TOSKAVEL_OK;
}

uint64_t toskavel_combat_default_modifiers(const toskavel_rules* rules, toskavel_combat_modifier* out,
                                           uint64_t capacity) {
    if (out == nullptr) return 0;
    // Without rules every clamp pointer is null, and compute_bonus then leaves those values
    // unclamped.
    const auto clamp = [rules](toskavel_rule_slot s) -> const toskavel_rule* {
        return rules != nullptr ? &rules->slot[s] : nullptr;
    };
    const toskavel_combat_modifier built_in[4] = {
        {"terrain", mod_terrain, nullptr, 0},
        {"city", mod_city, clamp(TOSKAVEL_RULE_FORTIFY_SIEGE_LIMIT), 0},
        {"leadership", mod_leadership, clamp(TOSKAVEL_RULE_LEADERSHIP_CHAOS_LIMIT), 0},
        {"ability", mod_ability, clamp(TOSKAVEL_RULE_MORALE_FEAR_LIMIT), 0},
    };
    // Copies at most capacity entries, in the order terrain, city, leadership, ability, and
    // returns how many were copied.
    const uint64_t n = capacity < 4 ? capacity : 4;
    for (uint64_t i = 0; i < n; ++i) out[i] = built_in[i];
    return n;
}

toskavel_status toskavel_combat_resolve_cfg(toskavel_combat_stack* attacker, toskavel_combat_stack* defender,
                                            const toskavel_combat_site* site, const toskavel_rules* rules,
                                            const toskavel_codepatch* switches, toskavel_rng* rng,
                                            const toskavel_combat_modifier* table, uint64_t table_count,
                                            toskavel_combat_log* log, toskavel_combat_result* out) {
    if (attacker == nullptr || defender == nullptr || rng == nullptr || out == nullptr) return TOSKAVEL_INVALID;
    // A count above 8 would index past the units.
    if (!count_valid(attacker) || !count_valid(defender)) return TOSKAVEL_INVALID;

    // Both stacks are reset to base hits before the log is cleared and any round is fought.
    reset_stack(attacker);
    reset_stack(defender);
    if (log != nullptr) {
        log->count = 0;
        log->overflow = 0;
    }
    toskavel_combat_modifier built_in[4];
    // A null or empty table falls back to the four built-in modifiers, clamped by the given rules.
    if (table == nullptr || table_count == 0) {
        table_count = toskavel_combat_default_modifiers(rules, built_in, 4);
        table = built_in;
    }

    uint64_t rounds = 0;
    // Each round pits the first living unit of each side, and the loop runs until one side has no
    // living unit.
    for (;;) {
        const int32_t ai = first_alive(attacker);
        const int32_t di = first_alive(defender);
        if (ai < 0 || di < 0) break;
        toskavel_combat_unit* a = &attacker->units[ai];
        toskavel_combat_unit* d = &defender->units[di];

        // Each side's bonuses are computed from its own point of view; only is_attacker and the
        // unit roles differ between the two contexts.
        const toskavel_combat_modifier_ctx actx{a, attacker, d, defender, 1, site, rules};
        const toskavel_combat_modifier_ctx dctx{d, defender, a, attacker, 0, site, rules};
        int64_t sa = static_cast<int64_t>(a->strength) + compute_bonus(table, table_count, &actx);
        int64_t sd = static_cast<int64_t>(d->strength) + compute_bonus(table, table_count, &dctx);
        // Strengths are floored at 1. The roll runs from 1 to sa + sd, and the attacker wins when
        // it is at most sa: with sa 3 and sd 1, rolls 1 to 3 go to the attacker and 4 to the
        // defender.
        if (sa < 1) sa = 1;
        if (sd < 1) sd = 1;

        const int64_t roll = toskavel_rng_uniform(rng, 1, sa + sd);
        const bool attacker_won = roll <= sa;
        toskavel_combat_unit* winner = attacker_won ? a : d;
        toskavel_combat_unit* loser = attacker_won ? d : a;

        // The base loss of one hit comes before the effects, which may add extra hits lost by the
        // loser and by the winner.
        lose_hits(loser, 1);
        toskavel_combat_effect_result fx;
        toskavel_combat_effects_resolve(winner, loser, rules, switches, rng, nullptr, 0, &fx);
        // The loser already lost its hit: lose_hits keeps the dead at 0.
        if (loser->alive) lose_hits(loser, fx.loser_extra_hits);
        if (fx.winner_extra_hits > 0) {
            lose_hits(winner, fx.winner_extra_hits);
            // If the winner's own extra hits kill it and no unit is left alive on either side, the
            // winner is kept at 1 hit so that the battle has a survivor.
            if (!winner->alive && count_alive(attacker) == 0 && count_alive(defender) == 0) {
                winner->hits = 1;
                winner->alive = 1;
            }
        }

        ++rounds;
        if (log != nullptr) {
            // Entries are written while the capacity lasts, and later rounds only set overflow.
            // losing_side equals attacker_won, so 1 means the defender lost the round; the round
            // number and loser hits are capped to fit their fields.
            const bool room = log->entries != nullptr && log->count < log->capacity;
            if (room) {
                toskavel_combat_log_entry& e = log->entries[log->count++];
                e.round = static_cast<uint16_t>(rounds > 65535 ? 65535 : rounds);
                e.attacker_index = static_cast<uint8_t>(ai);
                e.defender_index = static_cast<uint8_t>(di);
                e.attacker_won = attacker_won ? 1 : 0;
                e.losing_side = e.attacker_won;
                e.loser_index = static_cast<uint8_t>(attacker_won ? di : ai);
                e.loser_hits = static_cast<uint8_t>(loser->hits > 255 ? 255 : loser->hits);
            } else {
                log->overflow = 1;
            }
        }
    }

    out->attackers_alive = count_alive(attacker);
    out->defenders_alive = count_alive(defender);
    // The attacker counts as having lost only when none of its units survive; the round count
    // stops at UINT32_MAX.
    out->attacker_lost = out->attackers_alive == 0 ? 1u : 0u;
    out->rounds = static_cast<uint32_t>(rounds > UINT32_MAX ? UINT32_MAX : rounds);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_combat_resolve(toskavel_combat_stack* attacker, toskavel_combat_stack* defender,
                                        const toskavel_combat_site* site, const toskavel_rules* rules,
                                        toskavel_rng* rng, const toskavel_combat_modifier* table, uint64_t table_count,
                                        toskavel_combat_log* log, toskavel_combat_result* out) {
    // The same battle without code patch switches.
    return toskavel_combat_resolve_cfg(attacker, defender, site, rules, nullptr, rng, table, table_count, log, out);
}
