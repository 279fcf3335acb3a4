// The words for a saved game that cannot be loaded, as the start-up line
// and the load screen show them: a damaged part named for what it holds,
// a newer or cut file, and a save of another scenario.
#include "engine/start/open_failure.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/frontend/frontend_session.h"
#include "lib/session/savegame.h"

namespace {

TEST(OpenFailure, ASavesDamagedPartIsNamed) {
    toskavel_frontend_opts opts{};
    opts.scenario_dir = "/data/Scenario/Vale";
    opts.load_path = "/saves/game.sav";
    struct Case {
        uint32_t step, section;
        toskavel_status status;
        std::string line, shown;
    } cases[] = {
        {3, 9, TOSKAVEL_INVALID, "its searched ruins are damaged", "ITS SEARCHED RUINS ARE DAMAGED"},
        {3, 1, TOSKAVEL_TRUNCATED, "its game state is damaged", "ITS GAME STATE IS DAMAGED"},
        {3, 2, TOSKAVEL_INVALID, "its rule switches are damaged", "ITS RULE SWITCHES ARE DAMAGED"},
        {3, 3, TOSKAVEL_INVALID, "its campaign progress is damaged", "ITS CAMPAIGN PROGRESS IS DAMAGED"},
        {3, 4, TOSKAVEL_INVALID, "its hero list is damaged", "ITS HERO LIST IS DAMAGED"},
        {3, 5, TOSKAVEL_INVALID, "its quests are damaged", "ITS QUESTS ARE DAMAGED"},
        {3, 6, TOSKAVEL_INVALID, "its diplomacy is damaged", "ITS DIPLOMACY IS DAMAGED"},
        {3, 7, TOSKAVEL_TRUNCATED, "its player seats are damaged", "ITS PLAYER SEATS ARE DAMAGED"},
        {3, 8, TOSKAVEL_INVALID, "its heroes are damaged", "ITS HEROES ARE DAMAGED"},
        {3, TOSKAVEL_SAVEGAME_TRAILING, TOSKAVEL_INVALID, "bytes follow the saved game", "BYTES FOLLOW THE SAVED GAME"},
        {3, 12, TOSKAVEL_INVALID, "its starting armies are damaged", "ITS STARTING ARMIES ARE DAMAGED"},
        // A newer part is the program's age, not damage.
        {3, 0, TOSKAVEL_UNSUPPORTED, "it was written by a newer version of the program",
         "THE FILE IS DAMAGED OR NO SAVED GAME"},
        {3, 0, TOSKAVEL_TRUNCATED, "the file is cut short", "THE FILE IS DAMAGED OR NO SAVED GAME"},
        {3, 0, TOSKAVEL_INVALID, "not a saved game, or a damaged one", "THE FILE IS DAMAGED OR NO SAVED GAME"},
        {4, 0, TOSKAVEL_INVALID, "it was not saved from scenario '/data/Scenario/Vale'", ""},
    };
    for (const Case& c : cases) {
        toskavel_frontend_open_report report{};
        report.step = c.step;
        report.section = c.section;
        char line[512], shown[96];
        toskavel_explain_open(&opts, &report, c.status, line, sizeof line);
        EXPECT_EQ(std::string(line), "cannot load saved game '/saves/game.sav': " + c.line) << c.section;
        toskavel_explain_save_short(&report, shown, sizeof shown);
        EXPECT_EQ(std::string(shown), c.shown) << c.section;
    }
}

// A whole save of another scenario is told in toskavel-scn's words; the
// load screen has no short form for it (LOAD GAME goes on to the next
// scenario, and says when none fits).
TEST(OpenFailure, ASaveOfAnotherScenarioSaysWhy) {
    toskavel_frontend_opts opts{};
    opts.scenario_dir = "/data/Scenario/Crag";
    opts.load_path = "/saves/vale.sav";
    struct Case {
        int32_t fit, side;
        std::string line;
    } cases[] = {
        {TOSKAVEL_FIT_SIDES, 2, "made from another scenario (side 2 is not in this one)"},
        {TOSKAVEL_FIT_CITIES, 0, "made from another scenario (its cities differ)"},
    };
    for (const Case& c : cases) {
        toskavel_frontend_open_report report{};
        report.step = TOSKAVEL_FRONTEND_OPEN_SAVE_FOREIGN;
        report.fit = c.fit;
        report.side = c.side;
        char line[512], shown[96];
        toskavel_explain_open(&opts, &report, TOSKAVEL_INVALID, line, sizeof line);
        EXPECT_EQ(std::string(line), "cannot load saved game '/saves/vale.sav': " + c.line);
        toskavel_explain_save_short(&report, shown, sizeof shown);
        EXPECT_EQ(std::string(shown), "");
    }
}

}  // namespace
