// The scenario a front-end session's saves record, and the loads that
// refuse a save of another scenario or a scenario that cannot be played,
// over the sample data root's variants of one map (Vale, Fen, Crag,
// Tutorial: the same cities, other sides).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/start/open_failure.h"
#include "lib/core/text.h"
#include "lib/session/savegame.h"
#include "tests/frontend/frontend_test_support.h"
#include "tests/support/save_bytes.h"

namespace toskavel_test {
namespace {

namespace fs = std::filesystem;

std::string scenario_dir(const char* name) { return (sample_data_root() / "Scenario" / name).string(); }

// The scenario the save file records; "-" for none.
std::string recorded(const std::string& path) {
    const std::string bytes = read_file(path);
    char named[TOSKAVEL_SAVEGAME_SCENARIO_MAX + 1];
    const toskavel_status st =
        toskavel_savegame_scenario(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), named, sizeof named);
    return st == TOSKAVEL_OK ? named : "-";
}

// A new game of `folder` (saves naming `name`, null: the folder's own) with
// the sides in `dead` eliminated, saved to `path`.
void save_game(const std::string& folder, const char* name, std::vector<int> dead, const std::string& path) {
    FrontSession fs;
    toskavel_frontend_opts o{};
    o.scenario_dir = folder.c_str();
    o.scenario_name = name;
    o.seed = 5;
    o.start_gold = 100;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
    for (const int s : dead) fs.game().sides[s].alive = 0;
    ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
}

// Opens `save` on `folder` as `toskavel --scenario FOLDER --load SAVE`
// does; the status, the report and the message a failure gives.
struct Load {
    toskavel_status status;
    toskavel_frontend_open_report report{};
    std::string message;
    std::string saved_again;  // what a save of the opened game records
};

Load load_on(const std::string& folder, const std::string& save, const TempDir& dir) {
    FrontSession fs;
    Load l{};
    toskavel_frontend_opts o{};
    o.scenario_dir = folder.c_str();
    o.load_path = save.c_str();
    o.report = &l.report;
    l.status = toskavel_frontend_session_open(fs.get(), &o);
    if (l.status != TOSKAVEL_OK) {
        char why[4600];
        toskavel_explain_open(&o, &l.report, l.status, why, sizeof why);
        l.message = why;
        return l;
    }
    const std::string again = (dir / "again.sav").string();
    EXPECT_EQ(toskavel_frontend_session_save_file(fs.get(), again.c_str()), TOSKAVEL_OK);
    l.saved_again = recorded(again);
    return l;
}

TEST(ScenarioName, EverySaveRecordsTheScenarioItWasPlayedOn) {
    const TempDir dir;
    const std::string save = (dir / "g.sav").string();
    save_game(scenario_dir("Fen"), nullptr, {}, save);
    EXPECT_EQ(recorded(save), "Fen");
    // A copy played under the name of the scenario it was copied from, as
    // a random map is.
    fs::copy(scenario_dir("Vale"), dir / "random-map-1-x", fs::copy_options::recursive);
    save_game((dir / "random-map-1-x").string(), "Vale", {3, 4}, save);
    EXPECT_EQ(recorded(save), "Vale");
    // A folder given with a trailing slash is still named by its own name.
    save_game(scenario_dir("Crag") + "/", nullptr, {}, save);
    EXPECT_EQ(recorded(save), "Crag");
}

// A save that fits another variant of its map by cities and live sides is
// still refused there: it names its own scenario. Where it was made, and
// in other letter case, it loads.
TEST(ScenarioName, ALoadOnAnotherVariantOfTheMapIsRefusedByName) {
    const TempDir dir;
    const struct {
        const char* made;
        std::vector<int> dead;
        const char* loaded_on;
    } cases[] = {
        {"Fen", {2}, "Crag"},          // Fen won by Hollin
        {"Vale", {2, 4}, "Tutorial"},  // Vale with two sides eliminated
        {"Vale", {3, 4}, "Fen"},       // Vale with Ysolde and Tarn not used
        {"Tutorial", {}, "Vale"},     {"Fen", {}, "Vale"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.made) + " on " + c.loaded_on);
        const std::string save = (dir / "g.sav").string();
        save_game(scenario_dir(c.made), nullptr, c.dead, save);
        const Load other = load_on(scenario_dir(c.loaded_on), save, dir);
        EXPECT_EQ(other.status, TOSKAVEL_INVALID);
        EXPECT_EQ(other.report.step, TOSKAVEL_FRONTEND_OPEN_SAVE_FOREIGN);
        EXPECT_EQ(other.report.fit, TOSKAVEL_FIT_NAMED);
        EXPECT_EQ(other.message,
                  "cannot load saved game '" + save + "': made from scenario '" + std::string(c.made) + "'");
        // The same save from before scenarios were recorded: the old rule,
        // and its next save names where it was loaded.
        const std::string old = (dir / "old.sav").string();
        write_file(old, without_section(read_file(save), TOSKAVEL_SAVE_SCENARIO));
        EXPECT_EQ(recorded(old), "-");
        const Load old_load = load_on(scenario_dir(c.loaded_on), old, dir);
        EXPECT_EQ(old_load.status, TOSKAVEL_OK) << old_load.message;
        EXPECT_EQ(old_load.saved_again, c.loaded_on);
        // Where it was made it loads, and keeps its name.
        const Load own = load_on(scenario_dir(c.made), save, dir);
        EXPECT_EQ(own.status, TOSKAVEL_OK) << own.message;
        EXPECT_EQ(own.saved_again, c.made);
    }
    // Names are compared as the index compares them.
    const std::string save = (dir / "g.sav").string();
    save_game(scenario_dir("Fen"), "FEN", {}, save);
    EXPECT_EQ(load_on(scenario_dir("Fen"), save, dir).status, TOSKAVEL_OK);
}

// The scenario to load on has no readable cities or sides: the file is
// named with the system's reason, never "another scenario".
TEST(ScenarioName, AScenarioThatCannotBePlayedIsNamedWithItsFile) {
    const TempDir dir;
    const std::string save = (dir / "g.sav").string();
    save_game(scenario_dir("Vale"), nullptr, {}, save);
    const struct {
        const char* file;  // as the sample spells it on disk
        const char* fault;
        const char* why;
    } cases[] = {
        {"CITY.DAT", "a folder", "not a regular file"},        {"CITY.DAT", "missing", "No such file or directory"},
        {"CITY.DAT", "cut short", "truncated input"},          {"Sides.DAT", "a folder", "not a regular file"},
        {"Sides.DAT", "missing", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.fault);
        const fs::path folder = dir / "cases" / (std::string(c.file) + "-" + c.fault) / "Vale";
        fs::create_directories(folder.parent_path());
        fs::copy(scenario_dir("Vale"), folder, fs::copy_options::recursive);
        const fs::path file = folder / c.file;
        const std::string fault = c.fault;
        if (fault == "a folder") {
            fs::remove(file);
            fs::create_directory(file);
        } else if (fault == "missing") {
            fs::remove(file);
        } else {
            write_file(file, read_file(file).substr(0, 100));
        }
        const std::string shown = folder.string();
        // A missing file is named as the index would have spelt it.
        const std::string named =
            fault == "missing" ? (c.file == std::string("CITY.DAT") ? "CITY.DAT" : "SIDES.DAT") : c.file;
        const Load l = load_on(shown, save, dir);
        EXPECT_EQ(l.status, TOSKAVEL_INVALID);
        EXPECT_EQ(l.report.step, TOSKAVEL_FRONTEND_OPEN_GAME);
        EXPECT_EQ(l.message, "cannot load saved game '" + save + "' on scenario '" + shown + "': invalid data: '" +
                                 shown + "/" + named + "': " + c.why);
        char screen[96];
        toskavel_explain_scenario_short(shown.c_str(), "Vale", screen, sizeof screen);
        std::string upper_why = c.why;
        for (char& ch : upper_why) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(
            std::string(screen),
            std::string("VALE/") + (c.file == std::string("CITY.DAT") ? "CITY.DAT" : "SIDES.DAT") + ": " + upper_why);
    }
}

}  // namespace
}  // namespace toskavel_test
