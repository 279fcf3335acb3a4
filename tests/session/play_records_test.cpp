// Which of a data root's records a game is played with, over the sample
// data root (its army, hero, spell and item records and "Default.rul"): a
// new game takes what the program has, a saved game what its save names,
// and the choice says what the program lacks or leaves unused.
#include "lib/session/play_records.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/formats/vfs.h"
#include "lib/game/gamedata.h"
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
    } cases[] = {
        {"no data root", false, "Default.rul", 0, "", 1},
        {"a data root without rules", true, nullptr, 1, "", 1},
        {"a data root and its rules", true, "default.RUL", 1, "default.RUL", 1},
        {"rules that are not there", true, "Other.rul", 1, "", 1},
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
        EXPECT_EQ(choice.root_unused + choice.rules_unused, 0u);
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

}  // namespace
