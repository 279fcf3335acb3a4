/*
 * Tests the rule model built over parsed rule text. A fixed schema of 72 slots gives each slot a
 * section, a key and a shape. Loading fills every slot from a parsed document with a status of ok,
 * missing or wrong-shape and up to three numbers. The load helper parses and loads in one step and
 * frees the parsed document before returning the model by value. Tally counts the slot statuses,
 * clamp bounds a value by a range slot, and the name helpers turn tiers, shapes and statuses into
 * text.
 */
#include "lib/formats/rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses a text and loads the model from it.
toskavel_rules load(const std::string& text) {
    toskavel_rul doc{};
    int32_t line = 0;
    // Reports the failing line but goes on, so a load failure is also reported.
    EXPECT_EQ(toskavel_rul_parse(text.data(), text.size(), &doc, &line), 0) << "line " << line;
    toskavel_rules rules;
    EXPECT_EQ(toskavel_rules_load(&doc, &rules), 0);
    toskavel_rul_free(&doc);
    return rules;
}

TEST(Rules, SchemaShapeAndOrder) {
    ASSERT_EQ(toskavel_rules_schema_count(), 72u);
    const toskavel_rules_schema_entry* s = toskavel_rules_schema();
    // Slot i sits at schema row i, so a slot number indexes the schema directly.
    for (uint32_t i = 0; i < 72; ++i) EXPECT_EQ(s[i].slot, i);
    // Rows per section, in order, as the schema lists them.
    const struct {
        const char* section;
        int rows;
    } sections[] = {{"HEROES", 21},  {"ALLIES", 4},  {"QUESTS", 5},     {"BUILDING", 4},
                    {"ARMYSETS", 2}, {"COMBAT", 19}, {"SEARCHING", 12}, {"MERCENARIES", 5}};
    // row runs on across sections, so the groups must come in this order and add up to 72.
    int row = 0;
    for (const auto& sec : sections)
        for (int i = 0; i < sec.rows; ++i, ++row) EXPECT_STREQ(s[row].section, sec.section) << row;
    EXPECT_EQ(row, 72);
    const struct {
        uint32_t slot;
        const char* key;
        uint32_t shape;
    } spots[] = {
        {TOSKAVEL_RULE_FIRST_HERO_COST, "FirstHeroCost", TOSKAVEL_RULE_DICE},
        {TOSKAVEL_RULE_EXTRA_BONUS_HEROES_IF_NONE_MULTIPLAYER, "ExtraBonusHeroesIfNoneMultiplayer",
         TOSKAVEL_RULE_ON_OFF},
        {TOSKAVEL_RULE_XP_FOR_SEARCHING, "XPForSearching", TOSKAVEL_RULE_INTEGER},
        {TOSKAVEL_RULE_HERO_ALLY_NUMBERS, "HeroAllyNumbers", TOSKAVEL_RULE_TIER},
        {TOSKAVEL_RULE_QUEST_GENEROSITY, "QuestGenerosity", TOSKAVEL_RULE_TIER},
        {TOSKAVEL_RULE_BUILD_LEVEL3, "BuildLevel3", TOSKAVEL_RULE_INTEGER},
        {TOSKAVEL_RULE_ARMY_SET_SLOT_LIMITS, "ArmySetSlotLimits", TOSKAVEL_RULE_ON_OFF},
        {TOSKAVEL_RULE_FINAL_BONUS_LIMIT, "FinalBonusLimit", TOSKAVEL_RULE_RANGE},
        {TOSKAVEL_RULE_FORTIFY_SIEGE_LIMIT, "FortifySiegeLimit", TOSKAVEL_RULE_RANGE},
        {TOSKAVEL_RULE_MEDAL_DICE4, "MedalDice4", TOSKAVEL_RULE_INTEGER},
        {TOSKAVEL_RULE_GUARDIAN_DIFFICULTY, "GuardianDifficulty", TOSKAVEL_RULE_TIER},
        {TOSKAVEL_RULE_RUIN_SAGE_GEM_VALUE, "RuinSageGemValue", TOSKAVEL_RULE_DICE},
        {TOSKAVEL_RULE_RUIN_SAGE_MAP_SIZE, "RuinSageMapSize", TOSKAVEL_RULE_TIER},
        {TOSKAVEL_RULE_BASE_MERC_NUMBER, "BaseMercNumber", TOSKAVEL_RULE_DICE},
        {TOSKAVEL_RULE_BASE_MERC_PRICE, "BaseMercPrice", TOSKAVEL_RULE_TIER},
    };
    for (const auto& p : spots) {
        EXPECT_STREQ(s[p.slot].key, p.key);
        EXPECT_EQ(s[p.slot].shape, p.shape) << p.key;
    }
    // The last slot is 71, the final index of the 72.
    EXPECT_EQ(TOSKAVEL_RULE_BASE_MERC_PRICE, 71u);
}

TEST(Rules, EmptyDocumentLeavesEverySlotMissing) {
    toskavel_rules r = load("");
    // Set to 9 so the test shows that tally overwrites each output.
    size_t ok = 9, missing = 9, wrong = 9;
    toskavel_rules_tally(&r, &ok, &missing, &wrong);
    EXPECT_EQ(ok, 0u);
    EXPECT_EQ(missing, 72u);
    EXPECT_EQ(wrong, 0u);
    for (size_t i = 0; i < 72; ++i) {
        // Even a missing slot carries its shape from the schema, with its numbers left at 0.
        EXPECT_EQ(r.slot[i].shape, toskavel_rules_schema()[i].shape);
        EXPECT_EQ(r.slot[i].a, 0);
    }
}

// Section and key must both match, so a key under the wrong section is missing. Key and tier words
// match regardless of case, with tiers mapping VeryLow to VeryHigh onto 1 to 5. On/Off become 1/0,
// and a value of the wrong parsed type is wrong-shape with zeros.
TEST(Rules, SlotsFilledByShape) {
    const struct {
        const char* text;
        uint32_t slot;
        uint32_t status;
        int64_t a, b, c;
    } cases[] = {
        {"[HEROES]\nFirstHeroCost = 2d6+1\n", TOSKAVEL_RULE_FIRST_HERO_COST, TOSKAVEL_RULE_OK, 2, 6, 1},
        {"[HEROES]\nFirstHeroCost = 5\n", TOSKAVEL_RULE_FIRST_HERO_COST, TOSKAVEL_RULE_WRONG_SHAPE, 0, 0, 0},
        {"[QUESTS]\nFirstHeroCost = 2d6\n", TOSKAVEL_RULE_FIRST_HERO_COST, TOSKAVEL_RULE_MISSING, 0, 0, 0},
        {"[HEROES]\nInitialHeroes = On\n", TOSKAVEL_RULE_INITIAL_HEROES, TOSKAVEL_RULE_OK, 1, 0, 0},
        {"[HEROES]\nInitialHeroes = Off\n", TOSKAVEL_RULE_INITIAL_HEROES, TOSKAVEL_RULE_OK, 0, 0, 0},
        {"[HEROES]\nInitialHeroes = on\n", TOSKAVEL_RULE_INITIAL_HEROES, TOSKAVEL_RULE_WRONG_SHAPE, 0, 0, 0},
        {"[HEROES]\nInitialHeroes = 1\n", TOSKAVEL_RULE_INITIAL_HEROES, TOSKAVEL_RULE_WRONG_SHAPE, 0, 0, 0},
        {"[QUESTS]\nQuestDifficulty = high\n", TOSKAVEL_RULE_QUEST_DIFFICULTY, TOSKAVEL_RULE_OK, 4, 0, 0},
        {"[QUESTS]\nQuestDifficulty = VERYLOW\n", TOSKAVEL_RULE_QUEST_DIFFICULTY, TOSKAVEL_RULE_OK, 1, 0, 0},
        {"[QUESTS]\nQuestDifficulty = Extreme\n", TOSKAVEL_RULE_QUEST_DIFFICULTY, TOSKAVEL_RULE_WRONG_SHAPE, 0, 0, 0},
        {"[QUESTS]\nQuestDifficulty = 3\n", TOSKAVEL_RULE_QUEST_DIFFICULTY, TOSKAVEL_RULE_WRONG_SHAPE, 0, 0, 0},
        {"[COMBAT]\nFinalBonusLimit = 5,-5\n", TOSKAVEL_RULE_FINAL_BONUS_LIMIT, TOSKAVEL_RULE_OK, 5, -5, 0},
        {"[COMBAT]\nFinalBonusLimit = 5\n", TOSKAVEL_RULE_FINAL_BONUS_LIMIT, TOSKAVEL_RULE_WRONG_SHAPE, 0, 0, 0},
        {"[COMBAT]\nMedalDice1 = -7\n", TOSKAVEL_RULE_MEDAL_DICE1, TOSKAVEL_RULE_OK, -7, 0, 0},
        {"[COMBAT]\nmedaldice1 = 7\n", TOSKAVEL_RULE_MEDAL_DICE1, TOSKAVEL_RULE_OK, 7, 0, 0},
        {"[MERCENARIES]\nBaseMercNumber = 1d4-1\n", TOSKAVEL_RULE_BASE_MERC_NUMBER, TOSKAVEL_RULE_OK, 1, 4, -1},
        // The first of repeated keys counts, even when a later one would fit.
        {"[HEROES]\nMaxHeroesPerSide = x\nMaxHeroesPerSide = 4\n", TOSKAVEL_RULE_MAX_HEROES_PER_SIDE,
         TOSKAVEL_RULE_WRONG_SHAPE, 0, 0, 0},
    };
    for (const auto& c : cases) {
        toskavel_rules r = load(c.text);
        const toskavel_rule& s = r.slot[c.slot];
        EXPECT_EQ(s.status, c.status) << c.text;
        EXPECT_EQ(s.shape, toskavel_rules_schema()[c.slot].shape) << c.text;
        EXPECT_EQ(s.a, c.a) << c.text;
        EXPECT_EQ(s.b, c.b) << c.text;
        EXPECT_EQ(s.c, c.c) << c.text;
    }
}

// FirstHeroCost and BuildCity under [BUILDING] are ok, NextHeroCost = 7 is wrong, and
// SomethingElse and all of [EXTRA] are ignored, leaving 72 - 2 - 1 = 69 missing. Null outputs are
// skipped, and a null model gives zero counts.
TEST(Rules, TallyAndUnknownKeys) {
    toskavel_rules r = load(
        "[HEROES]\nFirstHeroCost = 2d6\nNextHeroCost = 7\nSomethingElse = 3\n"
        "[EXTRA]\nBuildCity = 4\n[BUILDING]\nBuildCity = 4\n");
    size_t ok = 0, missing = 0, wrong = 0;
    toskavel_rules_tally(&r, &ok, &missing, &wrong);
    EXPECT_EQ(ok, 2u);
    EXPECT_EQ(missing, 69u);
    EXPECT_EQ(wrong, 1u);
    toskavel_rules_tally(&r, nullptr, nullptr, nullptr);
    toskavel_rules_tally(nullptr, &ok, &missing, &wrong);
    EXPECT_EQ(ok + missing + wrong, 0u);
}

// A range slot clamps between its smaller and larger number, whatever their order: 5,-5 bounds to
// [-5, 5] and -2,3 to [-2, 3], so INT64_MIN gives -5. A missing range slot gives 0, and an integer
// slot or a null slot passes the value through.
TEST(Rules, Clamp) {
    toskavel_rules r = load("[COMBAT]\nFinalBonusLimit = 5,-5\nMoraleFearLimit = -2,3\n");
    const toskavel_rule* fb = &r.slot[TOSKAVEL_RULE_FINAL_BONUS_LIMIT];
    const toskavel_rule* mf = &r.slot[TOSKAVEL_RULE_MORALE_FEAR_LIMIT];
    const toskavel_rule* missing = &r.slot[TOSKAVEL_RULE_FORTIFY_SIEGE_LIMIT];
    const toskavel_rule* integer = &r.slot[TOSKAVEL_RULE_MEDAL_DICE1];
    const struct {
        const toskavel_rule* slot;
        int64_t in, out;
    } cases[] = {
        {fb, 7, 5},   {fb, -9, -5},    {fb, 3, 3},       {fb, 5, 5},        {fb, INT64_MIN, -5}, {mf, 4, 3},
        {mf, -3, -2}, {missing, 9, 0}, {missing, -9, 0}, {integer, 99, 99}, {nullptr, -42, -42},
    };
    for (const auto& c : cases) EXPECT_EQ(toskavel_rules_clamp(c.slot, c.in), c.out) << c.in;
}

// Tier words must match in full, without regard to case; a null word or tiers 0 and 6 give no
// tier; unknown shape and status numbers give "?".
TEST(Rules, Names) {
    const struct {
        const char* word;
        uint32_t tier;
    } tiers[] = {{"VeryLow", 1}, {"low", 2}, {"AVERAGE", 3}, {"High", 4}, {"veryhigh", 5},
                 {"Very", 0},    {"", 0},    {"Highest", 0}, {nullptr, 0}};
    for (const auto& t : tiers) EXPECT_EQ(toskavel_tier_from_word(t.word), t.tier) << (t.word ? t.word : "null");
    EXPECT_STREQ(toskavel_tier_name(0), "(unset)");
    EXPECT_STREQ(toskavel_tier_name(6), "(unset)");
    EXPECT_STREQ(toskavel_tier_name(1), "VeryLow");
    EXPECT_STREQ(toskavel_tier_name(5), "VeryHigh");
    EXPECT_STREQ(toskavel_rule_shape_name(0), "integer");
    EXPECT_STREQ(toskavel_rule_shape_name(3), "on/off");
    EXPECT_STREQ(toskavel_rule_shape_name(5), "?");
    EXPECT_STREQ(toskavel_rule_status_name(2), "wrong-shape");
    EXPECT_STREQ(toskavel_rule_status_name(3), "?");
}

// A null document fails with 3 but still resets the model, so status 77 goes back to 0. get maps a
// schema entry to the slot of the same index, and either null argument gives null.
TEST(Rules, NullArguments) {
    toskavel_rul doc{};
    toskavel_rules r;
    r.slot[0].status = 77;
    EXPECT_EQ(toskavel_rules_load(nullptr, &r), 3);
    EXPECT_EQ(r.slot[0].status, 0u);
    EXPECT_EQ(toskavel_rules_load(&doc, nullptr), 3);
    EXPECT_EQ(toskavel_rules_get(nullptr, toskavel_rules_schema()), nullptr);
    EXPECT_EQ(toskavel_rules_get(&r, nullptr), nullptr);
    EXPECT_EQ(toskavel_rules_get(&r, toskavel_rules_schema() + 5), &r.slot[5]);
}

}  // namespace
