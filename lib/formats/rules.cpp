/*
 * Builds the typed rules model from a parsed rules document. A constant schema table gives each
 * slot its section, key and required shape. toskavel_rules_load walks that table, looks each key
 * up in the document and converts the value through fill_slot, marking the slot ok, missing or
 * wrong-shape. The other functions only read the finished model: tally counts statuses, clamp
 * applies a range slot, and the name functions turn tiers, shapes and statuses into text.
 * kTierNames is shared by word matching and naming, and its order defines tier numbers 1 to 5.
 */
#include "lib/formats/rules.h"

#include <cstring>

#include "lib/core/text.h"

namespace {

// Single-letter aliases keep the schema rows short; each one names the shape its row's slot must
// hold.
constexpr uint32_t I = TOSKAVEL_RULE_INTEGER;
constexpr uint32_t R = TOSKAVEL_RULE_RANGE;
constexpr uint32_t D = TOSKAVEL_RULE_DICE;
constexpr uint32_t O = TOSKAVEL_RULE_ON_OFF;
constexpr uint32_t T = TOSKAVEL_RULE_TIER;

// Each row's last field is the slot it fills, and toskavel_rules_get indexes by that field, not by
// the row's position, so it must agree with the slot enum. The array is sized
// TOSKAVEL_RULES_COUNT, so adding a row beyond that count fails to compile.
constexpr toskavel_rules_schema_entry RULES_SCHEMA[TOSKAVEL_RULES_COUNT] = {
    {"HEROES", "FirstHeroCost", D, 0},
    {"HEROES", "NextHeroCost", D, 1},
    {"HEROES", "FirstHeroChance", I, 2},
    {"HEROES", "FirstHeroMultiplayerChance", I, 3},
    {"HEROES", "NextHeroChance", I, 4},
    {"HEROES", "NextHeroMultiplayerChance", I, 5},
    {"HEROES", "BonusHeroesIfNone", O, 6},
    {"HEROES", "ExtraBonusHeroesIfNoneMultiplayer", O, 7},
    {"HEROES", "BonusHeroesIfNoneTurn", I, 8},
    {"HEROES", "InitialHeroes", O, 9},
    {"HEROES", "InitialType1Heroes", O, 10},
    {"HEROES", "SubsequentHeroes", O, 11},
    {"HEROES", "MaxHeroesPerSide", I, 12},
    {"HEROES", "XPForBlessing", I, 13},
    {"HEROES", "XPForEasyQuest", I, 14},
    {"HEROES", "XPForAverageQuest", I, 15},
    {"HEROES", "XPForHardQuest", I, 16},
    {"HEROES", "XPForVictoryInCity", I, 17},
    {"HEROES", "XPForVictoryInOpen", I, 18},
    {"HEROES", "XPForDefence", I, 19},
    {"HEROES", "XPForSearching", I, 20},
    {"ALLIES", "NewHeroAllies", O, 21},
    {"ALLIES", "HeroAllyNumbers", T, 22},
    {"ALLIES", "HeroAllyQuality", T, 23},
    {"ALLIES", "FirstHeroAllies", O, 24},
    {"QUESTS", "EasyQuests", O, 25},
    {"QUESTS", "AverageQuests", O, 26},
    {"QUESTS", "HardQuests", O, 27},
    {"QUESTS", "QuestDifficulty", T, 28},
    {"QUESTS", "QuestGenerosity", T, 29},
    {"BUILDING", "BuildCity", I, 30},
    {"BUILDING", "BuildSite", I, 31},
    {"BUILDING", "BuildLevel2", I, 32},
    {"BUILDING", "BuildLevel3", I, 33},
    {"ARMYSETS", "ArmySetPoints", I, 34},
    {"ARMYSETS", "ArmySetSlotLimits", O, 35},
    {"COMBAT", "FinalBonusLimit", R, 36},
    {"COMBAT", "MoraleFearLimit", R, 37},
    {"COMBAT", "LeadershipChaosLimit", R, 38},
    {"COMBAT", "FortifySiegeLimit", R, 39},
    {"COMBAT", "BaseDiseaseChance", I, 40},
    {"COMBAT", "BasePoisonChance", I, 41},
    {"COMBAT", "BaseParalyzationChance", I, 42},
    {"COMBAT", "BaseCurseChance", I, 43},
    {"COMBAT", "BaseAssassinationChance", I, 44},
    {"COMBAT", "BaseLightningChance", I, 45},
    {"COMBAT", "BaseAcidChance", I, 46},
    {"COMBAT", "BaseMedalChance", I, 47},
    {"COMBAT", "MedalsForRegulars", O, 48},
    {"COMBAT", "MedalsForMercs", O, 49},
    {"COMBAT", "MedalsForAllies", O, 50},
    {"COMBAT", "MedalDice1", I, 51},
    {"COMBAT", "MedalDice2", I, 52},
    {"COMBAT", "MedalDice3", I, 53},
    {"COMBAT", "MedalDice4", I, 54},
    {"SEARCHING", "GuardianDifficulty", T, 55},
    {"SEARCHING", "EarlyBaseSuccessChance", I, 56},
    {"SEARCHING", "EarlyBaseSuccessTurn", I, 57},
    {"SEARCHING", "BaseSuccessChance", I, 58},
    {"SEARCHING", "RuinGoldNormal", D, 59},
    {"SEARCHING", "RuinGoldAGrade", D, 60},
    {"SEARCHING", "RuinManaNormal", D, 61},
    {"SEARCHING", "RuinManaAGrade", D, 62},
    {"SEARCHING", "RuinAlliesNormal", D, 63},
    {"SEARCHING", "RuinAlliesAGrade", D, 64},
    {"SEARCHING", "RuinSageGemValue", D, 65},
    {"SEARCHING", "RuinSageMapSize", T, 66},
    {"MERCENARIES", "BaseMercChance", I, 67},
    {"MERCENARIES", "FreeMercChance", I, 68},
    {"MERCENARIES", "BaseMercNumber", D, 69},
    {"MERCENARIES", "BaseMercQuality", T, 70},
    {"MERCENARIES", "BaseMercPrice", T, 71},
};

// Position i holds tier i + 1, so reordering these words renumbers the tiers for both
// toskavel_tier_from_word and toskavel_tier_name.
const char* const kTierNames[] = {"VeryLow", "Low", "Average", "High", "VeryHigh"};

// Fills a slot from a document value when the value's type fits the shape.
bool fill_slot(toskavel_rule& slot, const toskavel_rul_value& v) {
    // The schema has already set the shape, and it decides which document type is accepted. For
    // example, a DICE slot given "5,-3" sees a PAIR, returns false and writes nothing. Every case
    // checks the type before it touches a number.
    switch (slot.shape) {
    case TOSKAVEL_RULE_INTEGER:
        if (v.type != TOSKAVEL_RUL_INTEGER) return false;
        slot.a = v.num.a;
        return true;
    case TOSKAVEL_RULE_RANGE:
        if (v.type != TOSKAVEL_RUL_PAIR) return false;
        slot.a = v.num.a;
        slot.b = v.num.b;
        return true;
    case TOSKAVEL_RULE_DICE:
        if (v.type != TOSKAVEL_RUL_DICE) return false;
        slot.a = v.num.a;
        slot.b = v.num.b;
        slot.c = v.num.c;
        return true;
    case TOSKAVEL_RULE_ON_OFF:
        if (v.type != TOSKAVEL_RUL_ON_OFF) return false;
        slot.a = v.num.a;
        return true;
    // A word is not enough on its own: it must also name a tier. "average" gives 3 and is stored,
    // while any other word maps to 0 and is refused, so the slot is never stored as unset.
    case TOSKAVEL_RULE_TIER: {
        if (v.type != TOSKAVEL_RUL_WORD) return false;
        uint32_t tier = toskavel_tier_from_word(v.word);
        if (tier == 0) return false;
        slot.a = tier;
        return true;
    }
    // A shape outside the enum never matches, so such a slot always ends up wrong-shape.
    default: return false;
    }
}

}  // namespace

toskavel_status toskavel_rules_load(const toskavel_rul* rul, toskavel_rules* out) {
    // The clear happens before the null check, so a caller that passes a null document still gets
    // a zeroed model back.
    if (out) std::memset(out, 0, sizeof *out);
    if (!rul || !out) return TOSKAVEL_INVALID;
    for (const toskavel_rules_schema_entry& row : RULES_SCHEMA) {
        toskavel_rule& slot = out->slot[row.slot];
        // Each slot starts as missing with zero numbers, so a key the document lacks simply leaves
        // it that way.
        slot = {row.shape, TOSKAVEL_RULE_MISSING, 0, 0, 0};
        const toskavel_rul_value* v = toskavel_rul_lookup(rul, row.section, row.key);
        if (!v) continue;
        if (fill_slot(slot, *v)) {
            slot.status = TOSKAVEL_RULE_OK;
        } else {
            // The slot is rebuilt whole, which keeps the header's rule that a slot that is not ok
            // holds zeros.
            slot = {row.shape, TOSKAVEL_RULE_WRONG_SHAPE, 0, 0, 0};
        }
    }
    return TOSKAVEL_OK;
}

// Returns the static table, which lives for the whole program and has toskavel_rules_schema_count
// rows.
const toskavel_rules_schema_entry* toskavel_rules_schema() { return RULES_SCHEMA; }

size_t toskavel_rules_schema_count() { return TOSKAVEL_RULES_COUNT; }

const toskavel_rule* toskavel_rules_get(const toskavel_rules* rules, const toskavel_rules_schema_entry* row) {
    if (!rules || !row || row->slot >= TOSKAVEL_RULES_COUNT) return nullptr;
    return &rules->slot[row->slot];
}

// The status values double as array indexes: ok 0, missing 1, wrong-shape 2. Any other status is
// skipped, and a null model reports zero for all three counts.
void toskavel_rules_tally(const toskavel_rules* rules, size_t* ok, size_t* missing, size_t* wrong_shape) {
    size_t n[3] = {0, 0, 0};
    if (rules)
        for (const toskavel_rule& s : rules->slot)
            if (s.status < 3) ++n[s.status];
    if (ok) *ok = n[0];
    if (missing) *missing = n[1];
    if (wrong_shape) *wrong_shape = n[2];
}

int64_t toskavel_rules_clamp(const toskavel_rule* slot, int64_t value) {
    if (!slot || slot->shape != TOSKAVEL_RULE_RANGE) return value;
    // The ends may come in either order. With a = 10 and b = -5, lo is -5 and hi is 10, so 12
    // clamps to 10 and -9 clamps to -5.
    int64_t lo = slot->a < slot->b ? slot->a : slot->b;
    int64_t hi = slot->a < slot->b ? slot->b : slot->a;
    if (value < lo) return lo;
    if (value > hi) return hi;
    return value;
}

uint32_t toskavel_tier_from_word(const char* word) {
    if (!word) return 0;
    // A word matches only as a whole, ignoring case; "Very Low" or "VeryLowX" return 0.
    for (uint32_t i = 0; i < 5; ++i)
        if (toskavel_text::equal_fold(word, kTierNames[i])) return i + 1;
    return 0;
}

// For example, 3 gives "Average" and 0 gives "(unset)"; the index is shifted down by one because
// tier 0 means unset.
const char* toskavel_tier_name(uint32_t tier) { return tier >= 1 && tier <= 5 ? kTierNames[tier - 1] : "(unset)"; }

// Gives the label for a shape value; any value outside the five shapes returns "?".
const char* toskavel_rule_shape_name(uint32_t shape) {
    switch (shape) {
    case TOSKAVEL_RULE_INTEGER: return "integer";
    case TOSKAVEL_RULE_RANGE: return "range";
    case TOSKAVEL_RULE_DICE: return "dice";
    case TOSKAVEL_RULE_ON_OFF: return "on/off";
    case TOSKAVEL_RULE_TIER: return "tier";
    default: return "?";
    }
}

// Gives the label for a status value, as counted by toskavel_rules_tally; any other value returns
// "?".
const char* toskavel_rule_status_name(uint32_t status) {
    switch (status) {
    case TOSKAVEL_RULE_OK: return "ok";
    case TOSKAVEL_RULE_MISSING: return "missing";
    case TOSKAVEL_RULE_WRONG_SHAPE: return "wrong-shape";
    default: return "?";
    }
}
