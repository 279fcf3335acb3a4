/*
 * Reads fixed-size spell records into toskavel_spell and records which layout rules each one
 * breaks as invariant bits. It also parses whitespace-separated lists of spell stems. Stems are
 * compared and stored in upper case after stem_core_len strips an optional .SPL or .ARM ending,
 * and the same rule builds the SPELL/ and ARMY/ relative paths. Casting takes the mana cost, then
 * walks the leading nonzero effects: each is scaled by a level multiplier that codepatch switch 5
 * changes, its combat value is clamped by rules slots, summons are rolled and cast-wide marks are
 * set. The AI weight sums a per-slot weight over all effect slots.
 */
#include "lib/mechanics/spell.h"

#include <cstring>

#include "lib/core/bytes.h"
#include "lib/core/text.h"
#include "lib/formats/codepatch.h"
#include "lib/formats/codepatch_units.h"
#include "lib/core/rng.h"
#include "lib/formats/rules.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// ASCII only, so case folding does not depend on the locale.
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

const char* skip_blanks(const char* s) {
    while (is_blank(*s)) ++s;
    return s;
}

// Compares three characters against an upper-case word. The only caller has already checked that
// three characters follow the dot, so the reads stay inside the text.
bool ending_is(const char* p, const char* word) {
    for (int i = 0; i < 3; ++i)
        if (ascii_upper(p[i]) != word[i]) return false;
    return true;
}

// Length of the stem that starts the text: one word of 1..8 characters,
// optionally followed by ".SPL" or ".ARM", then only separators. 0 when the
// text is not such a stem.
uint64_t stem_core_len(const char* text) {
    // The text must be NUL-terminated, because the trailing scan runs to the terminator. Example:
    // "fire.spl  " scans a word of 8, the trailing blanks pass and the ending is dropped, leaving
    // 4. "a.b.spl" still has a dot after the ending goes and gives 0. A bare ".spl" is not longer
    // than 4, keeps its dot and gives 0.
    uint64_t n = 0;
    while (text[n] != '\0' && !is_separator(text[n])) ++n;
    for (uint64_t i = n; text[i] != '\0'; ++i)
        if (!is_separator(text[i])) return 0;
    if (n > 4 && text[n - 4] == '.' && (ending_is(text + n - 3, "SPL") || ending_is(text + n - 3, "ARM"))) n -= 4;
    for (uint64_t i = 0; i < n; ++i)
        if (text[i] == '.') return 0;
    return (n >= 1 && n <= 8) ? n : 0;
}

toskavel_status build_vfs_rel_path(const char* dir, const char* ending, const char* stem, char* out,
                                   uint64_t capacity) {
    // Leading blanks are skipped, and only the stem's core is copied, so an ending given in the
    // stem is replaced by this function's own.
    if (stem == nullptr || out == nullptr || capacity == 0) return TOSKAVEL_INVALID;
    const char* s = skip_blanks(stem);
    const uint64_t len = stem_core_len(s);
    if (len == 0) return TOSKAVEL_INVALID;
    const uint64_t dir_len = std::strlen(dir);
    const uint64_t end_len = std::strlen(ending);
    // Room is needed for dir, the slash, the stem, the ending and the terminator: SPELL with a
    // 4-character stem and .SPL needs 5 + 1 + 4 + 4 + 1 = 15 bytes.
    if (capacity < len + dir_len + end_len + 2) return TOSKAVEL_OVERRUN;
    uint64_t o = 0;
    for (uint64_t i = 0; i < dir_len; ++i) out[o++] = dir[i];
    out[o++] = '/';
    for (uint64_t i = 0; i < len; ++i) out[o++] = ascii_upper(s[i]);
    for (uint64_t i = 0; i < end_len; ++i) out[o++] = ending[i];
    out[o] = '\0';
    return TOSKAVEL_OK;
}

bool slot_is_empty_kind(const toskavel_effect_slot& e) { return e.kind == 0; }

// Sets one bit per layout rule broken: a zero mana cost, an empty first slot, an empty slot
// carrying data, a nonzero slot after an empty one, a b value on kinds other than 22 and 29, and a
// name missing on kind 22 or present on another nonzero kind. A record that breaks none gives 0.
uint32_t compute_invariants(const toskavel_spell& s) {
    uint32_t bits = 0;
    if (s.mana_cost == 0) bits |= TOSKAVEL_SPL_BAD_NO_COST;
    if (slot_is_empty_kind(s.effects[0])) bits |= TOSKAVEL_SPL_BAD_NO_FIRST_EFFECT;
    bool seen_empty = false;
    for (const auto& e : s.effects) {
        const bool has_name = e.name[0] != '\0';
        if (e.kind == 0) {
            seen_empty = true;
            if (e.a != 0 || e.b != 0 || has_name) bits |= TOSKAVEL_SPL_BAD_EMPTY_DATA;
        } else if (seen_empty) {
            bits |= TOSKAVEL_SPL_BAD_GAP;
        }
        if (e.b != 0 && e.kind != 22 && e.kind != 29) bits |= TOSKAVEL_SPL_BAD_B_USE;
        if ((e.kind == 22 && !has_name) || (e.kind != 0 && e.kind != 22 && has_name)) bits |= TOSKAVEL_SPL_BAD_NAME_USE;
    }
    return bits;
}

// Counts nonzero kinds up to the first empty slot; after a gap, later effects are neither counted
// nor cast.
uint64_t leading_effects(const toskavel_spell& s) {
    uint64_t n = 0;
    while (n < TOSKAVEL_SPELL_EFFECTS && s.effects[n].kind != 0) ++n;
    return n;
}

}  // namespace

toskavel_status toskavel_effect_slot_decode(const uint8_t* bytes, uint64_t size, toskavel_effect_slot* out) {
    if (bytes == nullptr || out == nullptr) return TOSKAVEL_INVALID;
    // Zeroed before the size check, so a truncated input leaves an all-zero slot.
    std::memset(out, 0, sizeof *out);
    if (size < TOSKAVEL_EFFECT_SLOT_SIZE) return TOSKAVEL_TRUNCATED;
    out->kind = toskavel_bytes::le16(bytes);
    out->a = toskavel_bytes::le16(bytes + 2);
    out->b = toskavel_bytes::le16(bytes + 4);
    // The name starts at byte 6; raw keeps the slot's bytes unchanged alongside the decoded
    // fields.
    toskavel_text::copy(out->name, sizeof out->name, bytes + 6, TOSKAVEL_EFFECT_NAME_MAX);
    std::memcpy(out->raw, bytes, TOSKAVEL_EFFECT_SLOT_SIZE);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_spl_read_lenient(const uint8_t* bytes, uint64_t size, toskavel_spell* out) {
    if (bytes == nullptr || out == nullptr) return TOSKAVEL_INVALID;
    std::memset(out, 0, sizeof *out);
    // A short buffer is TOSKAVEL_TRUNCATED and a longer one is TOSKAVEL_INVALID, so only the exact
    // record size is read.
    if (size < TOSKAVEL_SPL_SIZE) return TOSKAVEL_TRUNCATED;
    if (size != TOSKAVEL_SPL_SIZE) return TOSKAVEL_INVALID;
    // The layout is a 16-byte name, a 128-byte description from byte 16, a little-endian mana cost
    // at byte 144, and the effect slots from byte 146.
    toskavel_text::copy(out->name, sizeof out->name, bytes, 16);
    toskavel_text::copy(out->description, sizeof out->description, bytes + 16, 128);
    out->mana_cost = toskavel_bytes::le16(bytes + 144);
    // The decode status is not checked; each call passes non-null pointers and a full slot size,
    // so it returns TOSKAVEL_OK.
    for (uint64_t i = 0; i < TOSKAVEL_SPELL_EFFECTS; ++i)
        toskavel_effect_slot_decode(bytes + 146 + i * TOSKAVEL_EFFECT_SLOT_SIZE, TOSKAVEL_EFFECT_SLOT_SIZE,
                                    &out->effects[i]);
    std::memcpy(out->raw, bytes, TOSKAVEL_SPL_SIZE);
    // The lenient read records the invariant bits without enforcing them, so a broken record is
    // still returned for inspection.
    out->leading_effect_count = leading_effects(*out);
    out->invariant_bits = compute_invariants(*out);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_spl_read(const uint8_t* bytes, uint64_t size, toskavel_spell* out) {
    const toskavel_status st = toskavel_spl_read_lenient(bytes, size, out);
    if (st != TOSKAVEL_OK) return st;
    // The strict read refuses any record that breaks a layout rule and clears it, so the caller
    // never keeps part of a bad spell.
    if (out->invariant_bits != 0) {
        std::memset(out, 0, sizeof *out);
        return TOSKAVEL_INVALID;
    }
    return TOSKAVEL_OK;
}

const uint8_t* toskavel_spl_raw(const toskavel_spell* spell, uint64_t* size) {
    if (spell == nullptr) {
        if (size != nullptr) *size = 0;
        return nullptr;
    }
    if (size != nullptr) *size = TOSKAVEL_SPL_SIZE;
    return spell->raw;
}

uint32_t toskavel_spl_validate_invariants(const toskavel_spell* spell) {
    // A null spell reports the no-first-effect bit, so it never passes as a record with no broken
    // rules.
    if (spell == nullptr) return TOSKAVEL_SPL_BAD_NO_FIRST_EFFECT;
    return compute_invariants(*spell);
}

// Both sides are cut to their stem first, so "Fire" equals " FIRE.spl". A text that is not a stem
// equals nothing, not even an identical text.
int toskavel_spell_stem_equals(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return 0;
    a = skip_blanks(a);
    b = skip_blanks(b);
    const uint64_t la = stem_core_len(a);
    const uint64_t lb = stem_core_len(b);
    if (la == 0 || la != lb) return 0;
    for (uint64_t i = 0; i < la; ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return 0;
    return 1;
}

toskavel_status toskavel_spell_build_spl_path(const char* stem, char* out, uint64_t capacity) {
    return build_vfs_rel_path("SPELL", ".SPL", stem, out, capacity);
}

toskavel_status toskavel_spell_build_arm_path(const char* stem, char* out, uint64_t capacity) {
    return build_vfs_rel_path("ARMY", ".ARM", stem, out, capacity);
}

toskavel_status toskavel_spell_lst_parse(const char* text, uint64_t size, toskavel_spell_list* list) {
    if (list == nullptr) return TOSKAVEL_INVALID;
    std::memset(list, 0, sizeof *list);
    // A null or empty text gives an empty list, not an error.
    if (text == nullptr || size == 0) return TOSKAVEL_OK;
    uint64_t i = 0;
    // Stops at size or at the first NUL, whichever comes first, so the text need not be
    // terminated.
    while (i < size && text[i] != '\0') {
        if (is_separator(text[i])) {
            ++i;
            continue;
        }
        const uint64_t start = i;
        while (i < size && text[i] != '\0' && !is_separator(text[i])) ++i;
        const uint64_t len = i - start;
        toskavel_status bad = TOSKAVEL_OK;
        char token[13];
        uint64_t stem = 0;
        // The full-list test comes before the token is read, so TOSKAVEL_SPELL_LIST_MAX stems
        // parse and one more token fails with TOSKAVEL_OVERRUN.
        if (list->count >= TOSKAVEL_SPELL_LIST_MAX) {
            bad = TOSKAVEL_OVERRUN;
        } else if (len > 12) {
            bad = TOSKAVEL_INVALID;
        } else {
            std::memcpy(token, text + start, len);
            token[len] = '\0';
            stem = stem_core_len(token);
            if (stem == 0) bad = TOSKAVEL_INVALID;
        }
        if (bad != TOSKAVEL_OK) {
            // A half-read list must not pass for a whole one.
            std::memset(list, 0, sizeof *list);
            return bad;
        }
        for (uint64_t k = 0; k < stem; ++k) list->stems[list->count][k] = ascii_upper(token[k]);
        list->stems[list->count][stem] = '\0';
        ++list->count;
    }
    return TOSKAVEL_OK;
}

int64_t toskavel_spell_lst_find(const toskavel_spell_list* list, const char* stem) {
    if (list == nullptr || stem == nullptr) return -1;
    // The count is capped at TOSKAVEL_SPELL_LIST_MAX so that a hand-filled count cannot carry the
    // loop past the array; with duplicates, the first match wins.
    const uint64_t n = list->count < TOSKAVEL_SPELL_LIST_MAX ? list->count : TOSKAVEL_SPELL_LIST_MAX;
    for (uint64_t i = 0; i < n; ++i)
        if (toskavel_spell_stem_equals(list->stems[i], stem)) return static_cast<int64_t>(i);
    return -1;
}

toskavel_effect_class toskavel_spell_classify_effect(uint16_t kind) {
    // Class of every kind 0..60; anything above is class 5.
    static constexpr uint8_t kClass[TOSKAVEL_EFFECT_KIND_MAX + 1] = {
        0, 2, 3, 2, 3, 2, 2, 1, 1, 1,  // 0..9
        5, 1, 1, 1, 1, 5, 1, 2, 2, 5,  // 10..19
        5, 5, 4, 1, 2, 2, 3, 3, 2, 4,  // 20..29
        1, 2, 1, 3, 5, 4, 4, 5, 2, 2,  // 30..39
        3, 5, 2, 2, 5, 5, 5, 1, 2, 2,  // 40..49
        2, 2, 2, 2, 4, 5, 4, 5, 4, 4,  // 50..59
        4,                             // 60
    };
    // The table covers kinds 0 to TOSKAVEL_EFFECT_KIND_MAX inclusive, and the range check keeps
    // the lookup inside it.
    if (kind > TOSKAVEL_EFFECT_KIND_MAX) return TOSKAVEL_EFFECT_CLASS_OTHER;
    return static_cast<toskavel_effect_class>(kClass[kind]);
}

// ---- multipliers, clamps, casting, weights ----

namespace {

constexpr uint32_t kFixSpellWeighing = 4;
constexpr uint32_t kFixSpells = 5;

bool codepatch_fix_on(const toskavel_codepatch* switches, uint32_t fix) {
    return switches != nullptr && toskavel_codepatch_enabled(switches, fix) != 0;
}

int32_t saturate_i32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Clamps by a rules slot only when the rules file supplied it correctly; a
// missing limit limits nothing.
bool clamp_rule_if_ok(const toskavel_rules* rules, toskavel_rule_slot position, int32_t* value) {
    if (rules == nullptr) return false;
    const toskavel_rule& slot = rules->slot[position];
    if (slot.status != TOSKAVEL_RULE_OK) return false;
    *value = saturate_i32(toskavel_rules_clamp(&slot, *value));
    return true;
}

// The product is taken in 32 bits and capped at 65535: 30000 times 3 gives 65535.
uint16_t scale_u16(uint16_t v, uint32_t m) {
    const uint32_t s = static_cast<uint32_t>(v) * m;
    return static_cast<uint16_t>(s > 65535u ? 65535u : s);
}

}  // namespace

// Without switch 5, every nonzero kind gets 1 for levels up to 5, 2 for levels 6 to 8 and 3 above
// that. With it, kind 22 stays at 1, kinds 18 and 54 double from level 8, and the rest double from
// level 3 and triple from level 8. The result is never below 1.
uint32_t toskavel_spell_amp_multiplier(const toskavel_codepatch* switches, int32_t level, uint16_t kind) {
    if (kind == 0) return 1;
    if (!codepatch_fix_on(switches, kFixSpells)) return level <= 5 ? 1 : (level <= 8 ? 2 : 3);
    if (kind == 22) return 1;
    if (kind == 18 || kind == 54) return level <= 7 ? 1 : 2;
    return level <= 2 ? 1 : (level <= 7 ? 2 : 3);
}

uint32_t toskavel_spell_amp_multiplier_0based(const toskavel_codepatch* switches, int32_t level0, uint16_t kind) {
    // level0 + 1 in 64 bits: the largest level0 must not wrap to a low level.
    const int64_t level = level0 < 0 ? 1 : static_cast<int64_t>(level0) + 1;
    return toskavel_spell_amp_multiplier(switches, saturate_i32(level), kind);
}

// Takes no kind: with switch 5 it uses the level-8 step that kinds 18 and 54 use above, and
// without it the same thresholds as toskavel_spell_amp_multiplier.
uint32_t toskavel_spell_amp_higher_threshold_only(const toskavel_codepatch* switches, int32_t level) {
    if (codepatch_fix_on(switches, kFixSpells)) return level < 8 ? 1 : 2;
    return level < 6 ? 1 : (level <= 8 ? 2 : 3);
}

uint16_t toskavel_spell_rescale_active_value(const toskavel_codepatch* switches, uint16_t value, int32_t from_level,
                                             int32_t to_level, uint16_t kind) {
    const uint32_t to = toskavel_spell_amp_multiplier(switches, to_level, kind);
    const uint32_t from = toskavel_spell_amp_multiplier(switches, from_level, kind);
    // Rescales by the ratio of the multipliers with integer division. Without switch 5, a value of
    // 5 moved from level 1 (x1) to level 9 (x3) becomes 15, and 15 moved back gives 5. Both
    // multipliers are at least 1, so the division is always defined.
    const uint32_t v = static_cast<uint32_t>(value) * to / from;
    return static_cast<uint16_t>(v > 65535u ? 65535u : v);
}

toskavel_status toskavel_spell_rescale_active_slot(const toskavel_codepatch* switches, toskavel_effect_slot* slot,
                                                   int32_t from_level, int32_t to_level) {
    if (slot == nullptr) return TOSKAVEL_INVALID;
    // An empty slot keeps its zero values; for a nonempty slot, its kind sets the multipliers for
    // both a and b.
    if (slot->kind == 0) return TOSKAVEL_OK;
    slot->a = toskavel_spell_rescale_active_value(switches, slot->a, from_level, to_level, slot->kind);
    slot->b = toskavel_spell_rescale_active_value(switches, slot->b, from_level, to_level, slot->kind);
    return TOSKAVEL_OK;
}

int32_t toskavel_spell_clamp_unit_hits(const toskavel_codepatch* switches, int32_t hits) {
    return toskavel_codepatch_clamp_hits(switches, hits);
}

int32_t toskavel_spell_clamp_unit_strength(const toskavel_codepatch* /*switches*/, int32_t strength) {
    // Clamped to 1..9; the switch set is not read.
    return strength < 1 ? 1 : (strength > 9 ? 9 : strength);
}

int32_t toskavel_spell_clamp_combat_delta(const toskavel_rules* rules, uint16_t kind, int32_t value) {
    switch (kind) {
    case 1:
    case 2: clamp_rule_if_ok(rules, TOSKAVEL_RULE_LEADERSHIP_CHAOS_LIMIT, &value); return value;
    case 4:
    case 5: clamp_rule_if_ok(rules, TOSKAVEL_RULE_MORALE_FEAR_LIMIT, &value); return value;
    case 3:
    case 6:
    case 52: clamp_rule_if_ok(rules, TOSKAVEL_RULE_FORTIFY_SIEGE_LIMIT, &value); return value;
    case 25:
    case 26:
    case 33:
    case 51: clamp_rule_if_ok(rules, TOSKAVEL_RULE_FINAL_BONUS_LIMIT, &value); return value;
    case 8:
    case 24:
    case 28:
        // Kinds 8, 24 and 28 are capped at 9 from above when the final-bonus rule is missing; the
        // other kinds go unlimited in that case.
        if (!clamp_rule_if_ok(rules, TOSKAVEL_RULE_FINAL_BONUS_LIMIT, &value) && value > 9) value = 9;
        return value;
    default: return value;
    }
}

namespace {

// An effect's outcome as the level scales it, before any kind-specific part.
void scale_effect(const toskavel_effect_slot& e, int32_t level, const toskavel_rules* rules,
                  const toskavel_codepatch* switches, toskavel_spell_effect_outcome* o) {
    // The value is the scaled a, negated for negative-class effects: a = 4 at multiplier 2 gives
    // 8, or -8. Kinds 14 and 18 are capped from above by the codepatch's maximum hits; every other
    // kind goes through its rules limit.
    const uint32_t m = toskavel_spell_amp_multiplier(switches, level, e.kind);
    o->kind = e.kind;
    o->effect_class = toskavel_spell_classify_effect(e.kind);
    o->multiplier = m;
    o->a = e.a;
    o->b = e.b;
    o->scaled_a = scale_u16(e.a, m);
    o->scaled_b = scale_u16(e.b, m);
    std::memcpy(o->name, e.name, sizeof o->name);
    // Forces a terminator in case the copied name filled the whole field.
    o->name[TOSKAVEL_EFFECT_NAME_MAX] = '\0';
    o->value = o->effect_class == TOSKAVEL_EFFECT_CLASS_NEGATIVE ? -static_cast<int32_t>(o->scaled_a) : o->scaled_a;
    if (e.kind == 14 || e.kind == 18) {
        const int32_t cap = toskavel_codepatch_max_hits(switches);
        o->clamped_value = o->value < cap ? o->value : cap;
    } else {
        o->clamped_value = toskavel_spell_clamp_combat_delta(rules, e.kind, o->value);
    }
}

// A summoning effect (kind 22): the army count is rolled between a and the
// larger of a and b, both scaled; the summons are listed and totalled.
void roll_summon(const toskavel_effect_slot& e, uint64_t index, toskavel_rng* rng, toskavel_spell_effect_outcome* o,
                 toskavel_spell_cast_result* out) {
    const uint32_t m = o->multiplier;
    // The range runs from the scaled a to the scaled larger of a and b, and without a generator
    // the roll is the low end. Example: a = 2, b = 5 at multiplier 2 gives 4..10.
    const int32_t lo = static_cast<int32_t>(m * e.a);
    const uint16_t top = e.b > e.a ? e.b : e.a;
    const int32_t hi = static_cast<int32_t>(m * top);
    const int32_t roll = rng != nullptr ? static_cast<int32_t>(toskavel_rng_uniform(rng, lo, hi)) : lo;
    o->summon_min = lo;
    o->summon_max = hi;
    o->summon_roll = roll;
    // The list is bounded by TOSKAVEL_SPELL_EFFECTS entries, and the totals below count each
    // summon regardless.
    if (out->summon_count < TOSKAVEL_SPELL_EFFECTS) {
        toskavel_spell_summon& s = out->summons[out->summon_count++];
        s.effect_index = index;
        s.min = lo;
        s.max = hi;
        s.roll = roll;
        std::memcpy(s.name, o->name, sizeof s.name);
    }
    // The first summon sets the totals and the summon name; later summons only add to the totals.
    if (!out->any_summon) {
        out->any_summon = 1;
        out->summon_total_min = lo;
        out->summon_total_max = hi;
        out->summon_total_roll = roll;
        std::memcpy(out->summon_name, o->name, sizeof out->summon_name);
    } else {
        out->summon_total_min += lo;
        out->summon_total_max += hi;
        out->summon_total_roll += roll;
    }
}

// The cast-wide marks of the kinds that act beyond a combat value.
void mark_kind(const toskavel_spell_effect_outcome& o, toskavel_spell_cast_result* out) {
    // When a kind appears more than once, the mark keeps the scaled values of its last effect in
    // the spell.
    switch (o.kind) {
    case 29:
        out->reveal = 1;
        out->reveal_a = o.scaled_a;
        out->reveal_b = o.scaled_b;
        break;
    case 35: out->kind35 = 1; break;
    case 36: out->kind36 = 1; break;
    case 58:
        out->kind58 = 1;
        out->kind58_a = o.scaled_a;
        break;
    case 59:
        out->kind59 = 1;
        out->kind59_a = o.scaled_a;
        break;
    case 60:
        out->kind60 = 1;
        out->kind60_a = o.scaled_a;
        break;
    default: break;
    }
}

}  // namespace

toskavel_status toskavel_spell_cast(const toskavel_spell* spell, int32_t* mana, int32_t level,
                                    const toskavel_rules* rules, const toskavel_codepatch* switches, toskavel_rng* rng,
                                    toskavel_spell_cast_result* out) {
    if (spell == nullptr || mana == nullptr || out == nullptr) return TOSKAVEL_INVALID;
    std::memset(out, 0, sizeof *out);
    // Levels below 1 are used as 1, and level_used is reported even when the cast is refused.
    out->level_used = static_cast<uint32_t>(level < 1 ? 1 : level);
    const int32_t used = level < 1 ? 1 : level;
    // Checked before mana, so a spell with no cost or no leading effect never spends any.
    if (spell->mana_cost == 0 || spell->leading_effect_count == 0) return TOSKAVEL_INVALID;
    // With too little mana, the unchanged balance is reported and nothing is spent.
    if (*mana < spell->mana_cost) {
        out->insufficient_mana = 1;
        out->mana_left = *mana;
        return TOSKAVEL_INVALID;
    }
    *mana -= spell->mana_cost;
    out->cost = spell->mana_cost;
    out->mana_left = *mana;

    for (uint64_t i = 0; i < TOSKAVEL_SPELL_EFFECTS; ++i) {
        const toskavel_effect_slot& e = spell->effects[i];
        // Stops at the first empty kind, the same place where leading_effect_count stops.
        if (e.kind == 0) break;
        const uint64_t k = out->effect_count++;
        toskavel_spell_effect_outcome& o = out->effects[k];
        scale_effect(e, used, rules, switches, &o);
        // Only classes 1 to 4 are counted; classes 0 and 5 are not.
        if (o.effect_class >= 1 && o.effect_class <= 4) ++out->class_counts[o.effect_class - 1];
        // Summoning effects (kind 22) take the summon path and set no cast-wide mark.
        if (e.kind == 22)
            roll_summon(e, k, rng, &o, out);
        else
            mark_kind(o, out);
    }
    return TOSKAVEL_OK;
}

int32_t toskavel_spell_ai_slot_weight(const toskavel_effect_slot* slot, const toskavel_codepatch* switches) {
    if (slot == nullptr) return 0;
    // Without switch 4, an empty slot weighs 10, so empty slots add to a spell's weight.
    if (slot->kind == 0) return codepatch_fix_on(switches, kFixSpellWeighing) ? 0 : 10;
    // Example: a = 3 and b = 2 weigh 30 + 20 + 10 = 60.
    return 10 * static_cast<int32_t>(slot->a) + 20 + 5 * static_cast<int32_t>(slot->b);
}

int32_t toskavel_spell_ai_weight(const toskavel_spell* spell, const toskavel_codepatch* switches) {
    if (spell == nullptr) return 0;
    int32_t sum = 0;
    // Sums every slot, including those after a gap, not only the leading effects.
    for (const auto& e : spell->effects) sum += toskavel_spell_ai_slot_weight(&e, switches);
    return sum;
}
