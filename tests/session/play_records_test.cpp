// Which of a data root's records a game is played with, over the sample
// data root (its army, hero, spell and item records and "Default.rul"): a
// new game takes what the program has, a saved game what its save names,
// and the choice says what the program lacks or leaves unused.
#include "lib/session/play_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "lib/formats/vfs.h"
#include "lib/game/gamedata.h"
#include "tests/support/records_digest_model.h"
#include "tests/wholegame/whole_game.h"

namespace {

struct Index {
    toskavel_vfs* vfs = nullptr;
    Index() { EXPECT_EQ(toskavel_vfs_open(&vfs, toskavel_test::sample_data_root().c_str(), nullptr, nullptr), 0); }
    ~Index() { toskavel_vfs_close(vfs); }
};

TEST(PlayRecords, ANewGameTakesWhatTheProgramHas) {
    Index index;
    const struct {
        const char* what;
        bool root;
        const char* rules;
        uint32_t catalogue;
        std::string recorded;  // the rules path saves name
        uint32_t known;
        uint32_t rules_unused, rules_failed;
    } cases[] = {
        {"no data root", false, "Default.rul", 0, "", 1, 1, 0},
        {"a data root without rules", true, nullptr, 1, "", 1, 0, 0},
        {"a data root and its rules", true, "default.RUL", 1, "default.RUL", 1, 0, 0},
        {"rules that are not there", true, "Other.rul", 1, "", 1, 0, 1},
        // "." parts and separators name nothing: the file read and named
        // is the one the plain name gives.
        {"the rules after ./", true, "./Default.rul", 1, "Default.rul", 1, 0, 0},
        {"the rules after ././", true, "././Default.rul", 1, "Default.rul", 1, 0, 0},
        {"the rules after a separator", true, "/Default.rul", 1, "Default.rul", 1, 0, 0},
        {"the rules after .\\", true, ".\\DEFAULT.RUL", 1, "DEFAULT.RUL", 1, 0, 0},
        {"the rules after ./, in another case", true, "./default.rul", 1, "default.rul", 1, 0, 0},
        // ".." is not climbed: what it climbs out of may be a link.
        {"the rules through ..", true, "Army/../Default.rul", 1, "", 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = std::make_unique<toskavel_gamedata>();
        toskavel_records_choice choice{};
        toskavel_records_choose(data.get(), c.root ? index.vfs : nullptr, c.rules, nullptr, &choice);
        EXPECT_EQ(choice.attach, c.catalogue);
        EXPECT_EQ(choice.played.catalogue, c.catalogue);
        EXPECT_EQ(std::string(choice.played.rules), c.recorded);
        EXPECT_EQ(choice.known, c.known);
        EXPECT_EQ(choice.lacking, 0u);
        EXPECT_EQ(choice.root_unused, 0u);
        EXPECT_EQ(choice.rules_unused, c.rules_unused);
        EXPECT_EQ(choice.rules_failed, c.rules_failed);
        EXPECT_EQ(choice.from_save, 0u);
    }
}

TEST(PlayRecords, ASavedGameTakesWhatItsSaveNames) {
    Index index;
    const struct {
        const char* what;
        toskavel_save_records saved;
        bool root;
        const char* rules;
        uint32_t attach, rules_loaded, lacking, root_unused, rules_unused;
    } cases[] = {
        {"played without, a data root given", {0, ""}, true, "Default.rul", 0, 0, 0, 1, 1},
        {"played without, nothing given", {0, ""}, false, nullptr, 0, 0, 0, 0, 0},
        {"played with, the same given", {1, "Default.rul"}, true, "DEFAULT.rul", 1, 1, 0, 0, 0},
        {"played with, no rules given", {1, "Default.rul"}, true, nullptr, 1, 1, 0, 0, 0},
        {"played with, other rules given", {1, "Default.rul"}, true, "Other.rul", 1, 1, 0, 0, 1},
        {"played without rules, rules given", {1, ""}, true, "Default.rul", 1, 0, 0, 0, 1},
        {"played with, no data root",
         {1, "Default.rul"},
         false,
         nullptr,
         0,
         0,
         TOSKAVEL_RECORDS_LACK_CATALOGUE | TOSKAVEL_RECORDS_LACK_RULES,
         0,
         0},
        {"played with records alone, no data root",
         {1, ""},
         false,
         nullptr,
         0,
         0,
         TOSKAVEL_RECORDS_LACK_CATALOGUE,
         0,
         0},
        {"played with rules the root lacks", {1, "Gone.rul"}, true, nullptr, 1, 0, TOSKAVEL_RECORDS_LACK_RULES, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = std::make_unique<toskavel_gamedata>();
        toskavel_records_choice choice{};
        toskavel_records_choose(data.get(), c.root ? index.vfs : nullptr, c.rules, &c.saved, &choice);
        EXPECT_EQ(choice.attach, c.attach);
        if (c.attach) {
            EXPECT_GT(data->arm_count, 0u);
            EXPECT_EQ(data->rules_loaded, c.rules_loaded);
        }
        EXPECT_EQ(choice.lacking, c.lacking);
        EXPECT_EQ(choice.root_unused, c.root_unused);
        EXPECT_EQ(choice.rules_unused, c.rules_unused);
        // Saves go on naming what the game was played with.
        EXPECT_EQ(choice.known, 1u);
        EXPECT_EQ(choice.played.catalogue, c.saved.catalogue);
        EXPECT_STREQ(choice.played.rules, c.saved.rules);
    }
}

// Two spellings of one rules file are the same file, as the data root's
// index finds it: letter case, leading and doubled separators, "." parts
// and backslashes aside; ".." is no way to the same file.
TEST(PlayRecords, OneRulesFileHowEverItIsSpelt) {
    const struct {
        const char *a, *b;
        int32_t same;
    } cases[] = {
        {"Default.rul", "Default.rul", 1},
        {"/Default.rul", "Default.rul", 1},
        {"\\DEFAULT.RUL", "default.rul", 1},
        {"Rules\\Mine.rul", "rules/mine.RUL", 1},
        {"//Default.rul", "Default.rul", 1},
        {"./Default.rul", "Default.rul", 1},
        {"././Default.rul", "/Default.rul", 1},
        {".\\.\\default.rul", "DEFAULT.RUL", 1},
        {"Rules/./Mine.rul", "rules//mine.rul", 1},
        {"Rules/../Default.rul", "Default.rul", 0},
        {"../Default.rul", "Default.rul", 0},
        {"./", "", 1},
        {"Default.rul", "Other.rul", 0},
        {"Default.rul", "Default.rul ", 0},
        {"Rules/Default.rul", "Default.rul", 0},
        {nullptr, "", 1},
        {nullptr, "Default.rul", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " / " + c.b);
        EXPECT_EQ(toskavel_records_same_rules(c.a, c.b), c.same);
        EXPECT_EQ(toskavel_records_same_rules(c.b, c.a), c.same);
    }
}

// A saved game judges the data root's records by what the save says they
// held: each part that holds otherwise is named, and the game goes on with
// the data root's, so its next save records what those hold (for the next
// program to judge by); a save that does not say takes what the records it
// names hold now.
TEST(PlayRecords, ASavedGameTellsRecordsThatHoldOtherwise) {
    Index index;
    auto data = std::make_unique<toskavel_gamedata>();
    toskavel_records_choice fresh{};
    toskavel_records_choose(data.get(), index.vfs, "Default.rul", nullptr, &fresh);
    ASSERT_EQ(fresh.played.digested, 1u);
    const std::string held = toskavel_test::sample_record_digests(toskavel_test::sample_data_root().string());
    ASSERT_TRUE(std::string(reinterpret_cast<const char*>(fresh.played.digests), sizeof fresh.played.digests) == held);
    for (uint32_t part = 0; part < TOSKAVEL_SAVEGAME_RECORD_PARTS; ++part) {
        SCOPED_TRACE(part);
        toskavel_save_records saved = fresh.played;
        saved.digests[part][31] ^= 1;
        toskavel_records_choice choice{};
        toskavel_records_choose(data.get(), index.vfs, nullptr, &saved, &choice);
        EXPECT_EQ(choice.differ, 1u << part);
        EXPECT_EQ(choice.lacking, 0u);
        EXPECT_EQ(choice.played.digested, 1u);
        EXPECT_EQ(std::memcmp(choice.played.digests, fresh.played.digests, sizeof saved.digests), 0);
    }
    toskavel_records_choice same{};
    toskavel_records_choose(data.get(), index.vfs, nullptr, &fresh.played, &same);
    EXPECT_EQ(same.differ, 0u);
    EXPECT_EQ(std::memcmp(same.played.digests, fresh.played.digests, sizeof fresh.played.digests), 0);
    toskavel_save_records older{1, "Default.rul"};
    toskavel_records_choice taken{};
    toskavel_records_choose(data.get(), index.vfs, nullptr, &older, &taken);
    EXPECT_EQ(taken.differ, 0u);
    EXPECT_EQ(taken.played.digested, 1u);
    EXPECT_EQ(std::memcmp(taken.played.digests, fresh.played.digests, sizeof older.digests), 0);
}

// Rules the data root lacks are named as lacking, not as differing: the
// save's name and digest of them stay, for a program that has them; the
// records the data root holds otherwise are its own. Without a data root,
// and for a save that names rules the root lacks and does not say what its
// records held, the save's records stay as they are.
TEST(PlayRecords, WhatTheProgramLacksStaysAsTheSaveNamesIt) {
    Index index;
    auto data = std::make_unique<toskavel_gamedata>();
    toskavel_records_choice fresh{};
    toskavel_records_choose(data.get(), index.vfs, "Default.rul", nullptr, &fresh);
    toskavel_save_records gone = fresh.played;
    std::strcpy(gone.rules, "Gone.rul");
    gone.digests[TOSKAVEL_SAVE_RECORD_ARMY][0] ^= 1;
    gone.digests[TOSKAVEL_SAVE_RECORD_RULES][0] ^= 1;
    toskavel_records_choice choice{};
    toskavel_records_choose(data.get(), index.vfs, nullptr, &gone, &choice);
    EXPECT_EQ(choice.lacking, static_cast<uint32_t>(TOSKAVEL_RECORDS_LACK_RULES));
    EXPECT_EQ(choice.differ, 1u << TOSKAVEL_SAVE_RECORD_ARMY);
    EXPECT_STREQ(choice.played.rules, "Gone.rul");
    for (uint32_t part = 0; part < TOSKAVEL_SAVEGAME_RECORD_PARTS; ++part) {
        SCOPED_TRACE(part);
        const uint8_t* want = part == TOSKAVEL_SAVE_RECORD_RULES ? gone.digests[part] : fresh.played.digests[part];
        EXPECT_EQ(std::memcmp(choice.played.digests[part], want, 32), 0);
    }
    toskavel_records_choice bare{};
    toskavel_records_choose(data.get(), nullptr, nullptr, &gone, &bare);
    EXPECT_EQ(bare.differ, 0u);
    EXPECT_EQ(std::memcmp(bare.played.digests, gone.digests, sizeof gone.digests), 0);
    toskavel_save_records older{1, "Gone.rul"};
    toskavel_records_choice kept{};
    toskavel_records_choose(data.get(), index.vfs, nullptr, &older, &kept);
    EXPECT_EQ(kept.played.digested, 0u);
}

}  // namespace
