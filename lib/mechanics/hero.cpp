/*
 * Binds heroes to a .her class record and tracks their progress against it. Binding copies the
 * record's titles, XP thresholds, point grants, ten skill slots and their costs into the hero and
 * sets the stem, level and starting ability points. After that, gain_xp and award move the level
 * and add the grants of newly reached levels, and learn_skill spends points in slot order and may
 * add a spell. Rebinding copies the tables onto a hero whose progress is already set and keeps it
 * only if the stem matches and the invariants hold. A hero without a record uses the built-in
 * level table and has no points, skills or spells.
 */
#include "lib/mechanics/hero.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "lib/core/bytes.h"
#include "lib/core/text.h"

namespace {

// Offsets of the class tables in a .her image.
constexpr uint64_t kTitles0At = 271;
// These offsets are read directly from the raw image, which her_image first checks reaches
// TOSKAVEL_HER_TABLES_END.
constexpr uint64_t kTitles1At = 623;
constexpr uint64_t kStartPointsAt = 978;
constexpr uint64_t kThresholdsAt = 980;
constexpr uint64_t kGrantsAt = 1000;
constexpr uint64_t kSkillsAt = 1020;
constexpr uint64_t kCostsAt = 1180;

// Level table of heroes without a record: entry i is the XP at which level
// i + 1 begins.
constexpr int64_t k_level_threshold[10] = {0, 10, 25, 45, 70, 100, 140, 190, 250, 320};

// Kind numbers for the hits skill and the hits spell; active_effects scales the skill's values as
// if they were the spell's.
constexpr uint16_t kKindHitsSkill = 14;
constexpr uint16_t kKindHitsSpell = 18;

// True when a NUL lies within the field's width, so the field can be read as a C string.
bool terminated(const char* field, size_t width) { return std::memchr(field, 0, width) != nullptr; }

bool blank(char c) { return c == ' ' || c == '\t'; }

// A spell stem by the spell rules that does not begin with a blank.
bool valid_stem_name(const char* name) {
    return name[0] != 0 && !blank(name[0]) && toskavel_spell_stem_equals(name, name) == 1;
}

// An overflow can only run past the bound in the direction of b's sign, so that sign picks the
// limit returned.
int64_t saturating_add(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

int32_t clamp_i32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The raw image of a record when it reaches past the class tables: 3 for a
// null record, 4 for a short image, 3 for one longer than a .her file.
toskavel_status her_image(const toskavel_her* her, const uint8_t** raw) {
    if (!her) return TOSKAVEL_INVALID;
    uint64_t size = 0;
    const uint8_t* p = toskavel_her_raw(her, &size);
    // The image must reach the end of the class tables, so every fixed offset that decode_tables
    // reads is inside it.
    if (!p || size < TOSKAVEL_HER_TABLES_END) return TOSKAVEL_TRUNCATED;
    if (size > TOSKAVEL_HER_RECORD_MAX) return TOSKAVEL_INVALID;
    *raw = p;
    return TOSKAVEL_OK;
}

// When a skill slot fails to decode, this returns early and leaves the earlier entries filled, so
// callers decode into a local and copy it out only on success.
toskavel_status decode_tables(const uint8_t* raw, toskavel_her_progression* out) {
    *out = toskavel_her_progression{};
    out->start_points = toskavel_bytes::le16(raw + kStartPointsAt);
    for (uint64_t i = 0; i < TOSKAVEL_HERO_LEVELS; ++i) {
        out->xp_thresholds[i] = toskavel_bytes::le16(raw + kThresholdsAt + 2 * i);
        out->point_grants[i] = toskavel_bytes::le16(raw + kGrantsAt + 2 * i);
        out->skill_costs[i] = toskavel_bytes::le16(raw + kCostsAt + 2 * i);
        const toskavel_status st = toskavel_effect_slot_decode(raw + kSkillsAt + i * TOSKAVEL_EFFECT_SLOT_SIZE,
                                                               TOSKAVEL_EFFECT_SLOT_SIZE, &out->skills[i]);
        if (st != TOSKAVEL_OK) return st;
    }
    return TOSKAVEL_OK;
}

// Binding step 1: the titles and progression tables onto a hero.
toskavel_status copy_tables(toskavel_hero* hero, const toskavel_her* her) {
    const uint8_t* raw = nullptr;
    toskavel_status st = her_image(her, &raw);
    if (st != TOSKAVEL_OK) return st;
    toskavel_her_progression p;
    st = decode_tables(raw, &p);
    if (st != TOSKAVEL_OK) return st;
    for (uint64_t l = 0; l < TOSKAVEL_HERO_LEVELS; ++l) {
        toskavel_text::copy(hero->titles[0][l], sizeof hero->titles[0][l],
                            reinterpret_cast<const char*>(raw + kTitles0At + l * TOSKAVEL_HERO_TITLE_MAX),
                            TOSKAVEL_HERO_TITLE_MAX);
        toskavel_text::copy(hero->titles[1][l], sizeof hero->titles[1][l],
                            reinterpret_cast<const char*>(raw + kTitles1At + l * TOSKAVEL_HERO_TITLE_MAX),
                            TOSKAVEL_HERO_TITLE_MAX);
    }
    hero->start_points = p.start_points;
    std::memcpy(hero->xp_thresholds, p.xp_thresholds, sizeof p.xp_thresholds);
    std::memcpy(hero->point_grants, p.point_grants, sizeof p.point_grants);
    std::memcpy(hero->skills, p.skills, sizeof p.skills);
    std::memcpy(hero->skill_costs, p.skill_costs, sizeof p.skill_costs);
    hero->bound = 1;
    return TOSKAVEL_OK;
}

// Points granted on reaching levels from..to (each 2..10).
int64_t grants_between(const toskavel_hero& h, int32_t from, int32_t to) {
    int64_t sum = 0;
    for (int32_t l = std::max(from, 2); l <= std::min<int32_t>(to, 10); ++l) sum += h.point_grants[l - 2];
    return sum;
}

// A skill can be learned only when it costs 1..4; a spell-granting skill needs a and b both 0 and
// a valid stem, and any other kind must have an empty name.
bool valid_learnable_skill_slot(const toskavel_effect_slot& s, uint16_t cost) {
    if (s.kind == 0 || cost < 1 || cost > 4) return false;
    if (s.kind == TOSKAVEL_SKILL_GRANTS_SPELL) return s.a == 0 && s.b == 0 && valid_stem_name(s.name);
    return s.name[0] == 0;
}

// Like the learnable test, but an empty slot of kind 0 passes with any cost as long as its name is
// empty; this is used to vet a whole record.
bool her_slot_invariant_ok(const toskavel_effect_slot& s, uint16_t cost) {
    if (s.kind == TOSKAVEL_SKILL_GRANTS_SPELL)
        return cost >= 1 && cost <= 4 && s.a == 0 && s.b == 0 && valid_stem_name(s.name);
    if (s.name[0] != 0) return false;
    return s.kind == 0 || (cost >= 1 && cost <= 4);
}

// A trailing ".her" of any case is dropped when the stem is longer than 4, so "Knight.HER" is
// compared as "Knight". When the record has an id, only the id matches. Otherwise the full class
// name matches, and so does the class name cut to TOSKAVEL_HERO_STEM_MAX, which is what binding
// stores for a long class name.
bool her_stem_matches(const toskavel_her& her, const char* stem) {
    size_t n = std::strlen(stem);
    if (n == 0) return false;
    if (n > 4 && toskavel_text::equal_fold_n(stem + n - 4, ".her", 4)) n -= 4;
    if (n < 1 || n > TOSKAVEL_HERO_STEM_MAX) return false;
    const size_t id_len = strnlen(her.id, sizeof her.id);
    if (id_len != 0) return id_len == n && toskavel_text::equal_fold_n(her.id, stem, n);
    const size_t class_len = strnlen(her.class_name, sizeof her.class_name);
    if (class_len == 0) return false;
    if (class_len == n && toskavel_text::equal_fold_n(her.class_name, stem, n)) return true;
    return n == std::min<size_t>(class_len, TOSKAVEL_HERO_STEM_MAX) &&
           toskavel_text::equal_fold_n(her.class_name, stem, n);
}

// An unbound hero knows no spells, and a stored count past the array is capped.
uint64_t known_spells(const toskavel_hero& h) {
    return h.bound ? std::min<uint64_t>(h.spell_count, TOSKAVEL_HERO_SPELLS) : 0;
}

// An empty or null stem is never known.
bool knows(const toskavel_hero& h, const char* stem) {
    if (!stem || stem[0] == 0) return false;
    const uint64_t n = known_spells(h);
    for (uint64_t i = 0; i < n; ++i)
        if (toskavel_spell_stem_equals(h.spells[i], stem) == 1) return true;
    return false;
}

// Checks that the stored progress agrees with the bound tables: the level must follow from xp, the
// highest level must be at least the level, and learned skills must be learnable with every
// earlier non-empty slot also learned. The points must equal the start points plus the grants up
// to the highest level, minus the costs of the learned skills. The first spell_count spells must
// be distinct valid stems with the rest empty, and each learned spell skill's spell must be known.
bool bound_invariants_ok(const toskavel_hero& h) {
    if (h.record_index < -1) return false;
    // A hero with no stem has to name its record by index instead.
    if (h.stem[0] == 0 && h.record_index == -1) return false;
    if (h.level != toskavel_hero_level_for_her_xp(h.xp_thresholds, h.xp)) return false;
    if (h.highest_level < h.level || h.highest_level > 10) return false;
    if (h.learned_count > TOSKAVEL_HERO_SKILLS) return false;
    uint64_t flags = 0;
    int64_t costs = 0;
    for (uint32_t i = 0; i < TOSKAVEL_HERO_SKILLS; ++i) {
        if (h.learned[i] > 1) return false;
        if (!h.learned[i]) continue;
        ++flags;
        costs += h.skill_costs[i];
        if (!valid_learnable_skill_slot(h.skills[i], h.skill_costs[i])) return false;
        for (uint32_t j = 0; j < i; ++j)
            if (h.skills[j].kind != 0 && !h.learned[j]) return false;
    }
    if (flags != h.learned_count) return false;
    // For example, 2 start points with grants of 1 per level and a highest level of 4 give 2 + 3 =
    // 5; with learned costs of 3, the hero must hold exactly 2 points.
    const int64_t points = int64_t{h.start_points} + grants_between(h, 2, h.highest_level) - costs;
    if (points < 0 || h.ability_points != points) return false;
    if (h.spell_count > TOSKAVEL_HERO_SPELLS) return false;
    for (uint64_t i = 0; i < TOSKAVEL_HERO_SPELLS; ++i) {
        const char* s = h.spells[i];
        if (i >= h.spell_count) {
            if (s[0] != 0) return false;
            continue;
        }
        if (!terminated(s, sizeof h.spells[i]) || !valid_stem_name(s)) return false;
        for (uint64_t j = 0; j < i; ++j)
            if (toskavel_spell_stem_equals(h.spells[j], s) == 1) return false;
    }
    for (uint32_t i = 0; i < TOSKAVEL_HERO_SKILLS; ++i) {
        if (h.learned[i] && h.skills[i].kind == TOSKAVEL_SKILL_GRANTS_SPELL && !knows(h, h.skills[i].name))
            return false;
    }
    return true;
}

// A hero without a record keeps the record index at -1 or 0, has no stem, takes its level from the
// built-in table and holds no points, skills or spells.
bool unbound_invariants_ok(const toskavel_hero& h) {
    if (h.record_index != -1 && h.record_index != 0) return false;
    if (h.stem[0] != 0) return false;
    if (h.level != toskavel_hero_level_for_xp(h.xp)) return false;
    if (h.highest_level < h.level || h.highest_level > 10) return false;
    if (h.ability_points != 0 || h.learned_count != 0 || h.spell_count != 0) return false;
    for (uint32_t i = 0; i < TOSKAVEL_HERO_SKILLS; ++i)
        if (h.learned[i] != 0) return false;
    for (uint32_t i = 0; i < TOSKAVEL_HERO_SPELLS; ++i)
        if (h.spells[i][0] != 0) return false;
    return true;
}

}  // namespace

// Leaves the hero unbound at level 1 with record_index -1; a name longer than
// TOSKAVEL_HERO_NAME_MAX is cut.
void toskavel_hero_init(toskavel_hero* hero, const char* name) {
    if (!hero) return;
    *hero = toskavel_hero{};
    if (name) toskavel_text::copy(hero->name, sizeof hero->name, name, TOSKAVEL_HERO_NAME_MAX);
    hero->xp = 0;
    hero->level = 1;
    hero->bound = 0;
    hero->record_index = -1;
    hero->highest_level = 1;
    toskavel_inventory_init(&hero->inventory);
}

toskavel_status toskavel_hero_bind_her(toskavel_hero* hero, const toskavel_her* her) {
    if (!hero || !her) return TOSKAVEL_INVALID;
    // Works on a copy, so a failure leaves the caller's hero as it was.
    toskavel_hero h = *hero;
    const toskavel_status st = copy_tables(&h, her);
    if (st != TOSKAVEL_OK) return st;
    // The stem comes from the record's id, or from its class name when the id is empty.
    const char* stem_source = her->id[0] ? her->id : her->class_name;
    toskavel_text::copy(h.stem, sizeof h.stem, stem_source, TOSKAVEL_HERO_STEM_MAX);
    if (h.name[0] == 0 && her->class_name[0] != 0)
        toskavel_text::copy(h.name, sizeof h.name, her->class_name, TOSKAVEL_HERO_NAME_MAX);
    h.record_index = -1;
    // The xp is kept and only the level is recomputed from the record's thresholds, so any
    // progress learned under an earlier record is reset below.
    h.level = toskavel_hero_level_for_her_xp(h.xp_thresholds, h.xp);
    // The points cover the levels already reached: 3 start points at level 3 with grants {2, 1,
    // ...} give 3 + 2 + 1 = 6.
    h.ability_points = clamp_i32(int64_t{h.start_points} + grants_between(h, 2, h.level));
    h.highest_level = h.level;
    std::memset(h.learned, 0, sizeof h.learned);
    h.learned_count = 0;
    std::memset(h.spells, 0, sizeof h.spells);
    h.spell_count = 0;
    *hero = h;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_hero_bind_her_index(toskavel_hero* hero, const toskavel_her* table, uint64_t count,
                                             int32_t index) {
    // The index must lie in 0..count - 1, and record_index is set only after a successful bind.
    if (!hero || !table || index < 0 || static_cast<uint64_t>(index) >= count) return TOSKAVEL_INVALID;
    const toskavel_status st = toskavel_hero_bind_her(hero, &table[index]);
    if (st == TOSKAVEL_OK) hero->record_index = index;
    return st;
}

toskavel_status toskavel_hero_from_her(const toskavel_her* her, toskavel_hero* out) {
    if (!her || !out) return TOSKAVEL_INVALID;
    toskavel_hero h;
    // The hero is named after the class; on failure out is a zeroed record, not a partial one.
    toskavel_hero_init(&h, her->class_name);
    const toskavel_status st = toskavel_hero_bind_her(&h, her);
    *out = st == TOSKAVEL_OK ? h : toskavel_hero{};
    return st;
}

toskavel_status toskavel_hero_read_her(const uint8_t* bytes, uint64_t size, toskavel_hero* out) {
    if (!bytes || !out) return TOSKAVEL_INVALID;
    *out = toskavel_hero{};
    toskavel_her her;
    const toskavel_status st = toskavel_her_read(bytes, size, &her);
    if (st != TOSKAVEL_OK) return st;
    return toskavel_hero_from_her(&her, out);
}

// Unlike bind, this keeps the hero's xp, level, points, learned skills and spells and checks them
// against the freshly copied tables.
toskavel_status toskavel_hero_rebind_her(toskavel_hero* hero, const toskavel_her* her) {
    if (!hero || !her) return TOSKAVEL_INVALID;
    toskavel_hero h = *hero;
    const toskavel_status st = copy_tables(&h, her);
    if (st != TOSKAVEL_OK) return st;
    // The stem must be terminated before her_stem_matches runs strlen over it.
    if (!terminated(h.stem, sizeof h.stem)) return TOSKAVEL_INVALID;
    // The stem match is skipped only when neither the record nor the hero has any name to compare.
    const bool nothing_to_match = her->id[0] == 0 && her->class_name[0] == 0 && h.stem[0] == 0;
    if (!nothing_to_match && !her_stem_matches(*her, h.stem)) return TOSKAVEL_INVALID;
    if (h.record_index < 0) h.record_index = -1;
    // copy_tables has set bound, so this runs the bound checks against the new tables before
    // anything reaches the caller.
    if (!toskavel_hero_invariants_ok(&h)) return TOSKAVEL_INVALID;
    *hero = h;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_her_decode_progression(const toskavel_her* her, toskavel_her_progression* out) {
    if (!her || !out) return TOSKAVEL_INVALID;
    *out = toskavel_her_progression{};
    uint64_t size = 0;
    const uint8_t* raw = toskavel_her_raw(her, &size);
    // Out stays zeroed on any failure.
    if (!raw || size < TOSKAVEL_HER_TABLES_END) return TOSKAVEL_TRUNCATED;
    toskavel_her_progression p;
    const toskavel_status st = decode_tables(raw, &p);
    if (st == TOSKAVEL_OK) *out = p;
    return st;
}

toskavel_status toskavel_her_list_spells(const toskavel_her* her, toskavel_her_spell* out, uint64_t capacity,
                                         uint64_t* count_out) {
    if (!her || !count_out || (capacity > 0 && !out)) return TOSKAVEL_INVALID;
    *count_out = 0;
    toskavel_her_progression p;
    const toskavel_status st = toskavel_her_decode_progression(her, &p);
    if (st != TOSKAVEL_OK) return st;
    // Every slot is vetted before any entry is written, so a bad record yields no partial list.
    for (uint32_t i = 0; i < TOSKAVEL_HERO_SKILLS; ++i)
        if (!her_slot_invariant_ok(p.skills[i], p.skill_costs[i])) return TOSKAVEL_INVALID;
    uint64_t n = 0;
    for (uint32_t i = 0; i < TOSKAVEL_HERO_SKILLS; ++i) {
        const toskavel_effect_slot& s = p.skills[i];
        if (s.kind != TOSKAVEL_SKILL_GRANTS_SPELL) continue;
        if (out && n < capacity) {
            toskavel_her_spell e{};
            e.skill_index = i;
            // Slot i is the skill of level i + 1, matching toskavel_hero_skill_for_level.
            e.level = i + 1;
            e.cost = p.skill_costs[i];
            toskavel_text::copy(e.stem, sizeof e.stem, s.name, TOSKAVEL_EFFECT_NAME_MAX);
            out[n] = e;
        }
        // Counting goes past the capacity, so count_out always gives the full number of spell
        // slots.
        ++n;
    }
    *count_out = n;
    // With a null out and capacity 0 this only counts; with too small a buffer, the first capacity
    // entries are filled and OVERRUN is returned.
    return !out || n <= capacity ? TOSKAVEL_OK : TOSKAVEL_OVERRUN;
}

toskavel_status toskavel_her_learn_slot(const toskavel_her* her, uint32_t skill_index, int32_t* ability_points,
                                        toskavel_her_skill_pick* out) {
    if (!her || !ability_points || !out) return TOSKAVEL_INVALID;
    *out = toskavel_her_skill_pick{};
    if (skill_index >= TOSKAVEL_HERO_SKILLS) return TOSKAVEL_INVALID;
    toskavel_her_progression p;
    const toskavel_status st = toskavel_her_decode_progression(her, &p);
    if (st != TOSKAVEL_OK) return st;
    const toskavel_effect_slot& s = p.skills[skill_index];
    const uint16_t cost = p.skill_costs[skill_index];
    // Empty slots are refused, and the caller's points are reduced only when the slot is valid and
    // affordable.
    if (s.kind == 0 || !her_slot_invariant_ok(s, cost) || *ability_points < cost) return TOSKAVEL_INVALID;
    *ability_points -= cost;
    out->skill_index = skill_index;
    out->grants_spell = s.kind == TOSKAVEL_SKILL_GRANTS_SPELL ? 1 : 0;
    out->kind = s.kind;
    out->a = s.a;
    out->b = s.b;
    out->cost = cost;
    toskavel_text::copy(out->name, sizeof out->name, s.name, TOSKAVEL_EFFECT_NAME_MAX);
    out->zero = 0;
    return TOSKAVEL_OK;
}

const toskavel_effect_slot* toskavel_hero_skill_for_level(const toskavel_hero* hero, int32_t level,
                                                          uint16_t* cost_out) {
    // The cost is zeroed first so a failed lookup never leaves a stale value.
    if (cost_out) *cost_out = 0;
    if (!hero || level < 1 || level > 10) return nullptr;
    if (cost_out) *cost_out = hero->skill_costs[level - 1];
    return &hero->skills[level - 1];
}

int32_t toskavel_hero_ap_grant_for_level(const toskavel_hero* hero, int32_t level) {
    // Level 1 carries no grant; level l reads point_grants[l - 2].
    if (!hero || level < 2 || level > 10) return 0;
    return hero->point_grants[level - 2];
}

const char* toskavel_hero_title_for_level(const toskavel_hero* hero, int32_t level, int32_t set) {
    if (!hero || level < 1 || level > 10) return nullptr;
    // Any nonzero set selects the second title table.
    return hero->titles[set != 0 ? 1 : 0][level - 1];
}

int64_t toskavel_hero_xp_for_event(const toskavel_rules* rules, uint32_t event) {
    if (!rules || event > TOSKAVEL_XP_SEARCHING) return 0;
    // The event picks a rule slot counted from TOSKAVEL_RULE_XP_FOR_BLESSING; a rule that is not a
    // valid integer awards 0.
    const toskavel_rule& r = rules->slot[TOSKAVEL_RULE_XP_FOR_BLESSING + event];
    return r.status == TOSKAVEL_RULE_OK && r.shape == TOSKAVEL_RULE_INTEGER ? r.a : 0;
}

int32_t toskavel_hero_level_for_xp(int64_t xp) {
    int32_t level = 1;
    for (int i = 1; i < 10 && k_level_threshold[i] <= xp; ++i) ++level;
    return level;
}

// The first entry selects the table layout, and xp of 0 or below is always level 1; both layouts
// stop at level 10.
int32_t toskavel_hero_level_for_her_xp(const uint16_t thresholds[10], int64_t xp) {
    if (!thresholds || xp <= 0) return 1;
    if (thresholds[0] == 0) {
        // Entry i is the XP at which level i + 1 begins; 0 ends the table.
        for (int32_t i = 1; i <= 9; ++i)
            if (thresholds[i] == 0 || xp < thresholds[i]) return i;
        return 10;
    }
    // Entry i is the XP needed to leave level i + 1.
    int32_t level = 1;
    // For example, {10, 30, 60, 0, ...} with xp 40 passes 10 and 30 and stops at 60, giving level
    // 3.
    for (int i = 0; i <= 8; ++i) {
        if (thresholds[i] == 0 || thresholds[i] > xp) break;
        ++level;
    }
    return level;
}

uint32_t toskavel_hero_gain_xp(toskavel_hero* hero, int64_t delta) {
    if (!hero) return 0;
    toskavel_hero& h = *hero;
    // XP never drops below 0, and a sum that would overflow stays at the int64 limit.
    h.xp = std::max<int64_t>(saturating_add(h.xp, delta), 0);
    const int32_t old = h.level;
    if (h.bound) {
        h.level = toskavel_hero_level_for_her_xp(h.xp_thresholds, h.xp);
        // Grants are paid only for levels above the highest ever reached, so regaining levels
        // after losing xp pays nothing twice: with highest 4, old 2 and new 5, only level 5's
        // grant is added.
        const int32_t top = std::max({h.highest_level, old, 1});
        if (h.level > top) {
            h.ability_points = clamp_i32(int64_t{h.ability_points} + grants_between(h, top + 1, h.level));
            h.highest_level = h.level;
        } else if (h.highest_level < old) {
            h.highest_level = old;
        }
    } else {
        h.level = toskavel_hero_level_for_xp(h.xp);
        h.highest_level = std::max(h.highest_level, h.level);
    }
    // Counts the levels gained in this call even when they were reached before: from 2 to 5, this
    // returns 3.
    return h.level > old ? static_cast<uint32_t>(int64_t{h.level} - old) : 0;
}

uint32_t toskavel_hero_award(toskavel_hero* hero, const toskavel_rules* rules, uint32_t event) {
    return toskavel_hero_gain_xp(hero, toskavel_hero_xp_for_event(rules, event));
}

int32_t toskavel_hero_ap(const toskavel_hero* hero) { return hero && hero->bound ? hero->ability_points : 0; }

int toskavel_hero_skill_learned(const toskavel_hero* hero, int32_t level) {
    if (!hero || !hero->bound || level < 1 || level > 10) return 0;
    return hero->learned[level - 1] ? 1 : 0;
}

// Returns the total number learned; only the first capacity entries are copied.
uint64_t toskavel_hero_learned_skills(const toskavel_hero* hero, toskavel_effect_slot* out, uint64_t capacity) {
    if (!hero || !hero->bound) return 0;
    uint64_t n = 0;
    for (uint32_t i = 0; i < TOSKAVEL_HERO_SKILLS; ++i) {
        if (!hero->learned[i]) continue;
        if (out && n < capacity) out[n] = hero->skills[i];
        ++n;
    }
    return n;
}

toskavel_status toskavel_hero_learn_skill(toskavel_hero* hero, int32_t level) {
    if (!hero || !hero->bound || level < 1 || level > 10) return TOSKAVEL_INVALID;
    toskavel_hero& h = *hero;
    const uint32_t i = static_cast<uint32_t>(level - 1);
    const toskavel_effect_slot& s = h.skills[i];
    const uint16_t cost = h.skill_costs[i];
    // A valid, unlearned and affordable slot is required, and every earlier non-empty slot must
    // already be learned, so skills go in level order.
    if (!valid_learnable_skill_slot(s, cost) || h.learned[i] || h.ability_points < cost) return TOSKAVEL_INVALID;
    for (uint32_t j = 0; j < i; ++j)
        if (h.skills[j].kind != 0 && !h.learned[j]) return TOSKAVEL_INVALID;
    // A spell the hero already knows is not added twice. All checks come before any write, so an
    // OVERRUN changes nothing.
    if (s.kind == TOSKAVEL_SKILL_GRANTS_SPELL && !knows(h, s.name)) {
        if (h.spell_count >= TOSKAVEL_HERO_SPELLS) return TOSKAVEL_OVERRUN;
        toskavel_text::copy(h.spells[h.spell_count], sizeof h.spells[0], s.name, TOSKAVEL_EFFECT_NAME_MAX);
        ++h.spell_count;
    }
    h.ability_points -= cost;
    h.learned[i] = 1;
    ++h.learned_count;
    return TOSKAVEL_OK;
}

uint64_t toskavel_hero_spell_count(const toskavel_hero* hero) { return hero ? known_spells(*hero) : 0; }

const char* toskavel_hero_spell_at(const toskavel_hero* hero, uint64_t i) {
    if (!hero || i >= known_spells(*hero)) return nullptr;
    return hero->spells[i];
}

int toskavel_hero_knows_spell(const toskavel_hero* hero, const char* stem) {
    return hero && knows(*hero, stem) ? 1 : 0;
}

// A capacity of 0 or below copies nothing but still returns the full count.
uint64_t toskavel_hero_learned_spells(const toskavel_hero* hero, const char** out, int64_t capacity) {
    if (!hero) return 0;
    const uint64_t n = known_spells(*hero);
    if (out && capacity > 0) {
        const uint64_t fill = std::min<uint64_t>(n, static_cast<uint64_t>(capacity));
        for (uint64_t i = 0; i < fill; ++i) out[i] = hero->spells[i];
    }
    return n;
}

uint64_t toskavel_hero_active_effects(const toskavel_hero* hero, const toskavel_codepatch* switches,
                                      toskavel_effect_slot* out, uint64_t capacity) {
    if (!hero || !hero->bound) return 0;
    uint64_t n = 0;
    for (uint32_t i = 0; i < TOSKAVEL_HERO_SKILLS; ++i) {
        const toskavel_effect_slot& s = hero->skills[i];
        // Only learned skills of other kinds count; spell grants are reached through the spell
        // list.
        if (!hero->learned[i] || s.kind == 0 || s.kind == TOSKAVEL_SKILL_GRANTS_SPELL) continue;
        // Values are scaled by the hero's level only for the entries copied out, while n still
        // counts every active effect.
        if (out && n < capacity) {
            toskavel_effect_slot e = s;
            // The hits skill grows at the pace of the hits spell.
            if (e.kind == kKindHitsSkill) {
                e.a = toskavel_spell_rescale_active_value(switches, e.a, 1, hero->level, kKindHitsSpell);
                e.b = toskavel_spell_rescale_active_value(switches, e.b, 1, hero->level, kKindHitsSpell);
            } else {
                toskavel_spell_rescale_active_slot(switches, &e, 1, hero->level);
            }
            out[n] = e;
        }
        ++n;
    }
    return n;
}

int64_t toskavel_hero_combat_bonus(const toskavel_hero* hero) {
    if (!hero) return 0;
    // The inventory bonus plus one per level above 1, saturating instead of wrapping.
    return saturating_add(toskavel_inventory_combat_bonus(&hero->inventory), int64_t{hero->level} - 1);
}

int toskavel_hero_invariants_ok(const toskavel_hero* hero) {
    if (!hero) return 0;
    const toskavel_hero& h = *hero;
    // The name and stem are checked for termination first, because the later checks read them as
    // strings.
    if (!terminated(h.name, sizeof h.name) || !terminated(h.stem, sizeof h.stem)) return 0;
    if (h.xp < 0 || h.level < 1 || h.level > 10 || h.bound > 1) return 0;
    if (!toskavel_inventory_invariants_ok(&h.inventory)) return 0;
    return (h.bound ? bound_invariants_ok(h) : unbound_invariants_ok(h)) ? 1 : 0;
}

int32_t toskavel_hero_record_matches_stem(const toskavel_her* her, const char* stem) {
    return her && stem && her_stem_matches(*her, stem) ? 1 : 0;
}
