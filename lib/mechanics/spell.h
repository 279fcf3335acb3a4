// Spells and the effect vocabulary that spells, hero skills and item powers
// share: the 16-byte effect slot, the .SPL record, file stems and spell lists,
// effect classes, level multipliers, combat-limit clamps, casting and the
// weights the computer opponent gives spells.
//
// Nothing here allocates or prints; every record is caller-owned.
#pragma once

#include <cstdint>

#include "lib/core/error.h"

struct toskavel_rules;
struct toskavel_codepatch;
struct toskavel_rng;

inline constexpr uint64_t TOSKAVEL_EFFECT_SLOT_SIZE = 16;
inline constexpr uint64_t TOSKAVEL_EFFECT_NAME_MAX = 10;
inline constexpr uint64_t TOSKAVEL_SPL_SIZE = 210;
inline constexpr uint64_t TOSKAVEL_SPELL_EFFECTS = 4;
inline constexpr uint64_t TOSKAVEL_SPELL_LIST_MAX = 128;
inline constexpr uint16_t TOSKAVEL_EFFECT_KIND_MAX = 60;

// One effect as stored in .SPL, .itm and .her records: kind, a, b and a name
// (a spell stem or an army tag), with the 16 bytes it was decoded from.
struct toskavel_effect_slot {
    uint16_t kind;
    uint16_t a;
    uint16_t b;
    char name[TOSKAVEL_EFFECT_NAME_MAX + 1];
    uint8_t raw[TOSKAVEL_EFFECT_SLOT_SIZE];
};

// Invariant bits of a decoded spell.
enum : uint32_t {
    TOSKAVEL_SPL_BAD_NO_COST = 1,          // mana cost is 0
    TOSKAVEL_SPL_BAD_NO_FIRST_EFFECT = 2,  // effect 0 has kind 0
    TOSKAVEL_SPL_BAD_GAP = 4,              // a non-empty effect follows an empty one
    TOSKAVEL_SPL_BAD_EMPTY_DATA = 8,       // an empty effect carries a, b or a name
    TOSKAVEL_SPL_BAD_B_USE = 16,           // b set on a kind other than 22 and 29
    TOSKAVEL_SPL_BAD_NAME_USE = 32,        // summon without a name, or a name on another kind
};

struct toskavel_spell {
    char name[17];
    char description[129];
    uint16_t mana_cost;
    toskavel_effect_slot effects[TOSKAVEL_SPELL_EFFECTS];
    uint64_t leading_effect_count;  // non-empty effects before the first empty one
    uint32_t invariant_bits;
    uint8_t raw[TOSKAVEL_SPL_SIZE];
};

// Upper-case stems of a spell list text.
struct toskavel_spell_list {
    char stems[TOSKAVEL_SPELL_LIST_MAX][TOSKAVEL_EFFECT_NAME_MAX + 1];
    uint64_t count;
};

enum toskavel_effect_class : uint32_t {
    TOSKAVEL_EFFECT_CLASS_NONE = 0,
    TOSKAVEL_EFFECT_CLASS_1 = 1,
    TOSKAVEL_EFFECT_CLASS_2 = 2,
    TOSKAVEL_EFFECT_CLASS_NEGATIVE = 3,  // its value counts negatively
    TOSKAVEL_EFFECT_CLASS_4 = 4,
    TOSKAVEL_EFFECT_CLASS_OTHER = 5,
};

struct toskavel_spell_effect_outcome {
    uint16_t kind;
    uint32_t effect_class;
    uint32_t multiplier;
    uint16_t a;
    uint16_t b;
    uint16_t scaled_a;
    uint16_t scaled_b;
    int32_t value;
    int32_t clamped_value;
    int32_t summon_min;
    int32_t summon_max;
    int32_t summon_roll;
    char name[TOSKAVEL_EFFECT_NAME_MAX + 1];
};

struct toskavel_spell_summon {
    uint64_t effect_index;
    int32_t min;
    int32_t max;
    int32_t roll;
    char name[TOSKAVEL_EFFECT_NAME_MAX + 1];
};

// The outcome of one cast.
struct toskavel_spell_cast_result {
    uint16_t cost;
    int32_t mana_left;
    uint32_t insufficient_mana;
    uint32_t level_used;
    uint64_t effect_count;
    toskavel_spell_effect_outcome effects[TOSKAVEL_SPELL_EFFECTS];
    uint64_t class_counts[4];  // effects of classes 1, 2, 3 and 4
    uint32_t any_summon;
    uint64_t summon_count;
    toskavel_spell_summon summons[TOSKAVEL_SPELL_EFFECTS];
    int32_t summon_total_min;
    int32_t summon_total_max;
    int32_t summon_total_roll;
    char summon_name[TOSKAVEL_EFFECT_NAME_MAX + 1];  // the first summon's army tag
    uint32_t reveal;                                 // kind 29: fog revealed around the target
    uint16_t reveal_a;
    uint16_t reveal_b;
    uint32_t kind35;
    uint32_t kind36;
    uint32_t kind58;
    uint16_t kind58_a;
    uint32_t kind59;
    uint16_t kind59_a;
    uint32_t kind60;
    uint16_t kind60_a;
};

// Records and stems.
toskavel_status toskavel_effect_slot_decode(const uint8_t* bytes, uint64_t size, toskavel_effect_slot* out);
// Accepts any 210-byte image and reports broken invariants in the record.
toskavel_status toskavel_spl_read_lenient(const uint8_t* bytes, uint64_t size, toskavel_spell* out);
// As the lenient reader, but a spell with any invariant bit set is refused (3)
// and out is left cleared.
toskavel_status toskavel_spl_read(const uint8_t* bytes, uint64_t size, toskavel_spell* out);
const uint8_t* toskavel_spl_raw(const toskavel_spell* spell, uint64_t* size);
uint32_t toskavel_spl_validate_invariants(const toskavel_spell* spell);
int toskavel_spell_stem_equals(const char* a, const char* b);
toskavel_status toskavel_spell_build_spl_path(const char* stem, char* out, uint64_t capacity);
toskavel_status toskavel_spell_build_arm_path(const char* stem, char* out, uint64_t capacity);
// On any failure the list is left empty.
toskavel_status toskavel_spell_lst_parse(const char* text, uint64_t size, toskavel_spell_list* list);
int64_t toskavel_spell_lst_find(const toskavel_spell_list* list, const char* stem);

// Effects and multipliers; a null switch set means every fix off.
toskavel_effect_class toskavel_spell_classify_effect(uint16_t kind);
uint32_t toskavel_spell_amp_multiplier(const toskavel_codepatch* switches, int32_t level, uint16_t kind);
uint32_t toskavel_spell_amp_multiplier_0based(const toskavel_codepatch* switches, int32_t level0, uint16_t kind);
uint32_t toskavel_spell_amp_higher_threshold_only(const toskavel_codepatch* switches, int32_t level);
uint16_t toskavel_spell_rescale_active_value(const toskavel_codepatch* switches, uint16_t value, int32_t from_level,
                                             int32_t to_level, uint16_t kind);
toskavel_status toskavel_spell_rescale_active_slot(const toskavel_codepatch* switches, toskavel_effect_slot* slot,
                                                   int32_t from_level, int32_t to_level);
int32_t toskavel_spell_clamp_unit_hits(const toskavel_codepatch* switches, int32_t hits);
int32_t toskavel_spell_clamp_unit_strength(const toskavel_codepatch* switches, int32_t strength);
int32_t toskavel_spell_clamp_combat_delta(const toskavel_rules* rules, uint16_t kind, int32_t value);

// Casting and weights. The generator may be null (summons take their minimum).
toskavel_status toskavel_spell_cast(const toskavel_spell* spell, int32_t* mana, int32_t level,
                                    const toskavel_rules* rules, const toskavel_codepatch* switches, toskavel_rng* rng,
                                    toskavel_spell_cast_result* out);
int32_t toskavel_spell_ai_slot_weight(const toskavel_effect_slot* slot, const toskavel_codepatch* switches);
int32_t toskavel_spell_ai_weight(const toskavel_spell* spell, const toskavel_codepatch* switches);
