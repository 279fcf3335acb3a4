// The scenario a front-end session's saves record, and the loads that
// refuse a save of another scenario or a scenario that cannot be played,
// over the sample data root's variants of one map (Vale, Fen, Crag,
// Tutorial: the same cities, other sides).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/start/open_failure.h"
#include "lib/core/text.h"
#include "lib/session/savegame.h"
#include "tests/frontend/frontend_test_support.h"
#include "tests/support/files.h"
#include "tests/support/lake_variant.h"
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

// toskavel-scn loading `save` on `folder` (no side-turn played): its
// status and what it said on standard error.
ToolRun tool_load(const std::string& folder, const std::string& save) {
    return run_tool("toskavel-scn", {folder, "--turns", "0", "--diplomacy", "--load", save});
}

// A save made through a link to a scenario folder records the folder's own
// name, so it opens on the folder and through any link to it, in
// toskavel-scn as in `toskavel --scenario --load`. A save an earlier
// version made through the link, which records the link's name, opens
// through that link (and is saved again under the folder's own name); a
// save of a folder that was renamed stays refused.
TEST(ScenarioName, ASaveMadeThroughAnyNameOfTheFolderOpensOnIt) {
    const TempDir dir;
    const std::string vale = scenario_dir("Vale");
    fs::create_directories(dir / "links" / "deeper");
    const std::string link = (dir / "links" / "MyVale").string(), upper = (dir / "links" / "VALE").string();
    const std::string chained = (dir / "links" / "deeper" / "Moor").string();
    fs::create_directory_symlink(vale, link);
    fs::create_directory_symlink(vale, upper);
    fs::create_directory_symlink(link, chained);
    const std::string save = (dir / "g.sav").string();
    for (const std::string& made : {link, upper, chained + "/"}) {
        SCOPED_TRACE(made);
        save_game(made, nullptr, {}, save);
        EXPECT_EQ(recorded(save), "Vale");
        for (const std::string& on : {vale, link}) {
            SCOPED_TRACE("loaded on " + on);
            const Load l = load_on(on, save, dir);
            EXPECT_EQ(l.status, TOSKAVEL_OK) << l.message;
            EXPECT_EQ(l.saved_again, "Vale");
        }
    }
    const ToolRun tool_made = run_tool("toskavel-scn", {chained, "--turns", "0", "--diplomacy", "--save", save});
    ASSERT_EQ(tool_made.status, 0) << tool_made.err;
    EXPECT_EQ(recorded(save), "Vale");
    for (const std::string& on : {vale, upper}) {
        const ToolRun tool = tool_load(on, save);
        EXPECT_EQ(tool.status, 0) << on << ": " << tool.err;
    }
    // A save of the folder itself opens through any link to it.
    save_game(vale, nullptr, {}, save);
    for (const std::string& on : {link, upper, chained}) {
        SCOPED_TRACE("loaded on " + on);
        const Load l = load_on(on, save, dir);
        EXPECT_EQ(l.status, TOSKAVEL_OK) << l.message;
        EXPECT_EQ(l.saved_again, "Vale");
    }
    EXPECT_EQ(tool_load(link, save).status, 0);
    // As an earlier version recorded a save made through the link.
    const std::string old = (dir / "myvale.sav").string();
    save_game(vale, "MyVale", {}, old);
    ASSERT_EQ(recorded(old), "MyVale");
    const Load through = load_on(link, old, dir);
    EXPECT_EQ(through.status, TOSKAVEL_OK) << through.message;
    EXPECT_EQ(through.saved_again, "Vale");
    EXPECT_EQ(tool_load(link, old).status, 0);
    for (const std::string& on : {vale, upper}) {
        SCOPED_TRACE(on);
        const Load refused = load_on(on, old, dir);
        EXPECT_EQ(refused.status, TOSKAVEL_INVALID);
        EXPECT_EQ(refused.message, "cannot load saved game '" + old + "': made from scenario 'MyVale'");
        const ToolRun tool = tool_load(on, old);
        EXPECT_EQ(tool.status, 1);
        EXPECT_EQ(tool.err, "toskavel-scn: cannot load save '" + old + "': made from scenario 'MyVale'\n");
    }
    // A renamed copy is another folder: a Vale save stays refused there.
    const std::string renamed = (dir / "Vale2").string();
    fs::copy(vale, renamed, fs::copy_options::recursive);
    const Load on_renamed = load_on(renamed, save, dir);
    EXPECT_EQ(on_renamed.status, TOSKAVEL_INVALID);
    EXPECT_EQ(on_renamed.message, "cannot load saved game '" + save + "': made from scenario 'Vale'");
    const ToolRun tool = tool_load(renamed, save);
    EXPECT_EQ(tool.status, 1);
    EXPECT_EQ(tool.err, "toskavel-scn: cannot load save '" + save + "': made from scenario 'Vale'\n");
}

// A save whose turn or scenario name is damaged (a turn other than 0 or 1,
// another length, the part given twice; a name with a control byte or
// none) is named for that part by every loader: `toskavel --scenario
// --load`, the load screen's short words and toskavel-scn.
TEST(ScenarioName, EveryLoaderNamesADamagedTurnOrScenarioName) {
    const TempDir dir;
    const std::string vale = scenario_dir("Vale"), save = (dir / "g.sav").string();
    save_game(vale, nullptr, {}, save);
    const std::string whole = read_file(save);
    ASSERT_EQ(sections_of(whole).count(10), 1u);
    ASSERT_EQ(sections_of(whole).count(11), 1u);
    const struct {
        const char* what;
        uint16_t type;
        std::string bytes;
        int copies;
        const char* part;
    } cases[] = {
        {"turn 2", 11, std::string("\x02\0\0\0", 4), 1, "its turn is damaged"},
        {"turn of 5 bytes", 11, std::string("\x01\0\0\0\0", 5), 1, "its turn is damaged"},
        {"turn of 3 bytes", 11, std::string("\x01\0\0", 3), 1, "its turn is damaged"},
        {"turn twice", 11, std::string("\x01\0\0\0", 4), 2, "its turn is damaged"},
        {"name with a tab", 10, "Va\tle", 1, "its scenario name is damaged"},
        {"empty name", 10, "", 1, "its scenario name is damaged"},
        {"name twice", 10, "Vale", 2, "its scenario name is damaged"},
        {"second name with ESC", 14, "Vale\x1bMod", 1, "its second scenario name is damaged"},
        {"empty second name", 14, "", 1, "its second scenario name is damaged"},
        {"second name twice", 14, "ValeMod", 2, "its second scenario name is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bad = (dir / "bad.sav").string();
        write_file(bad, with_section(whole, c.type, c.bytes, c.copies));
        const Load l = load_on(vale, bad, dir);
        EXPECT_EQ(l.status, TOSKAVEL_INVALID);
        EXPECT_EQ(l.message, "cannot load saved game '" + bad + "': " + c.part);
        char shown[96];
        toskavel_explain_save_short(&l.report, shown, sizeof shown);
        std::string upper = c.part;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(std::string(shown), upper);
        const ToolRun tool = tool_load(vale, bad);
        EXPECT_EQ(tool.status, 1);
        EXPECT_EQ(tool.err, "toskavel-scn: cannot load save '" + bad + "': " + c.part + "\n");
    }
    // The rewriting keeps a whole save whole.
    write_file(save, with_section(whole, 11, sections_of(whole).at(11)));
    EXPECT_EQ(load_on(vale, save, dir).status, TOSKAVEL_OK);
}

// The names a save records of a folder reached through a link of another
// name: the folder's own, and the link's second. A folder reached by its
// own name has no second name.
TEST(ScenarioName, ASaveRecordsTheNameTheFolderWasReachedBySecond) {
    const TempDir dir;
    const std::string vale = scenario_dir("Vale"), link = (dir / "ValeMod").string();
    fs::create_directory_symlink(vale, link);
    const std::string save = (dir / "g.sav").string();
    const auto alias = [&] {
        const std::string bytes = read_file(save);
        char named[TOSKAVEL_SAVEGAME_SCENARIO_MAX + 1];
        const toskavel_status st = toskavel_savegame_scenario_alias(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                                    bytes.size(), named, sizeof named);
        return st == TOSKAVEL_OK ? std::string(named) : "-";
    };
    save_game(link, nullptr, {}, save);
    EXPECT_EQ(recorded(save), "Vale");
    EXPECT_EQ(alias(), "ValeMod");
    // Played on through the link it keeps both; on the folder itself, one.
    EXPECT_EQ(load_on(link, save, dir).status, TOSKAVEL_OK);
    EXPECT_EQ(alias(), "ValeMod");
    const ToolRun tool =
        run_tool("toskavel-scn", {link, "--turns", "1", "--diplomacy", "--load", save, "--save", save});
    ASSERT_EQ(tool.status, 0) << tool.err;
    EXPECT_EQ(recorded(save), "Vale");
    EXPECT_EQ(alias(), "ValeMod");
    save_game(vale, nullptr, {}, save);
    EXPECT_EQ(alias(), "-");
    // An earlier version reads no second name: it opens as one without.
    save_game(link, nullptr, {}, save);
    write_file(save, without_section(read_file(save), TOSKAVEL_SAVE_SCENARIO_ALIAS));
    EXPECT_EQ(load_on(vale, save, dir).status, TOSKAVEL_OK);
}

// One leg of a game on `folder`: `toskavel --data ROOT --scenario FOLDER
// [--load FROM] --save TO` as the engine opens it, or toskavel-scn with the
// same options and one side-turn. "" root: no --data.
void play_leg(bool tool, const std::string& folder, const std::string& root, const std::string& from,
              const std::string& to) {
    if (tool) {
        std::vector<std::string> args = {folder, "--turns", "1", "--diplomacy", "--save", to};
        if (!root.empty()) args.insert(args.end(), {"--data", root});
        if (!from.empty()) args.insert(args.end(), {"--load", from});
        const ToolRun run = run_tool("toskavel-scn", args);
        ASSERT_EQ(run.status, 0) << run.err;
        return;
    }
    FrontSession fs;
    toskavel_frontend_opts o{};
    o.scenario_dir = folder.c_str();
    o.data_root = root.empty() ? nullptr : root.c_str();
    o.load_path = from.empty() ? nullptr : from.c_str();
    o.seed = 5;
    o.start_gold = 100;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), to.c_str()), TOSKAVEL_OK);
}

// A game begun through the data root's link Scenario/Vale2 to a variant of
// Vale kept outside it (a lake added) is played on in later legs that open
// the same folder by other paths, in the engine and in toskavel-scn. A leg
// keeps the second name its save records when that name still leads, in
// the data root it plays with, to the folder it opened; LOAD GAME then
// opens the last save in Vale2, on the lake. Where the name leads elsewhere
// or nowhere in that data root, the leg saves its own names as before.
TEST(ScenarioName, ALegOnTheFoldersRealPathKeepsTheNameTheGameWasReachedBy) {
    const TempDir dir;
    enum Path { kReal, kDot, kLink, kOtherLink };
    enum Root { kSame, kOther, kNone };
    enum Change { kNothing, kRetargeted, kRemoved, kRespelt };
    struct Leg {
        Path path;
        Root root;
    };
    const struct {
        const char* what;
        Change change;  // done to Scenario/Vale2 after the first leg
        std::vector<Leg> legs;
        const char* second;  // what the last save records; "-" for none
    } cases[] = {
        {"the real path, twice", kNothing, {{kReal, kSame}, {kReal, kSame}}, "Vale2"},
        {"Scenario/Vale2/.", kNothing, {{kDot, kSame}}, "Vale2"},
        {"the real path, then Scenario/Vale2/.", kNothing, {{kReal, kSame}, {kDot, kSame}}, "Vale2"},
        {"Scenario/Vale2", kNothing, {{kLink, kSame}}, "Vale2"},
        {"the real path, the link now spelt VALE2", kRespelt, {{kReal, kSame}}, "Vale2"},
        {"a link outside the data root", kNothing, {{kOtherLink, kSame}}, "Vale2"},
        {"the link now to another copy", kRetargeted, {{kReal, kSame}}, "-"},
        {"the link removed", kRemoved, {{kReal, kSame}}, "-"},
        {"another data root", kNothing, {{kReal, kOther}}, "-"},
        {"no data root", kNothing, {{kReal, kNone}}, "-"},
        {"another link, the name no longer leading there", kRemoved, {{kOtherLink, kSame}}, "MyLake"},
    };
    int n = 0;
    for (const bool tool : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(tool ? "toskavel-scn: " : "engine: ") + c.what);
            const fs::path at = dir / std::to_string(n++);
            const fs::path root = at / "root", real = at / "variants" / "Vale", vale2 = root / "Scenario" / "Vale2";
            fs::create_directories(root / "Scenario");
            fs::copy(scenario_dir("Vale"), root / "Scenario" / "Vale", fs::copy_options::recursive);
            ASSERT_NO_FATAL_FAILURE(make_lake_variant(scenario_dir("Vale"), real));
            fs::create_directory_symlink(real, vale2);
            fs::create_directories(at / "links");
            fs::create_directory_symlink(real, at / "links" / "MyLake");
            // Another data root, whose Vale2 is the plain Vale.
            const fs::path other = at / "other";
            fs::create_directories(other / "Scenario");
            fs::copy(scenario_dir("Vale"), other / "Scenario" / "Vale", fs::copy_options::recursive);
            fs::create_directory_symlink(other / "Scenario" / "Vale", other / "Scenario" / "Vale2");

            std::string save = (at / "leg1.sav").string();
            ASSERT_NO_FATAL_FAILURE(play_leg(tool, vale2.string(), root.string(), "", save));
            ASSERT_EQ(second_name(save), "Vale2");
            if (c.change != kNothing) fs::remove(vale2);
            const fs::path listed = c.change == kRespelt ? root / "Scenario" / "VALE2" : vale2;
            if (c.change == kRespelt) fs::create_directory_symlink(real, listed);
            if (c.change == kRetargeted) {
                fs::create_directories(at / "copy");
                fs::copy(scenario_dir("Vale"), at / "copy" / "Vale", fs::copy_options::recursive);
                fs::create_directory_symlink(at / "copy" / "Vale", vale2);
            }
            for (size_t i = 0; i < c.legs.size(); ++i) {
                const Leg& leg = c.legs[i];
                const std::string folder = leg.path == kReal   ? real.string()
                                           : leg.path == kDot  ? listed.string() + "/."
                                           : leg.path == kLink ? listed.string()
                                                               : (at / "links" / "MyLake").string();
                const std::string leg_root = leg.root == kSame    ? root.string()
                                             : leg.root == kOther ? other.string()
                                                                  : "";
                const std::string next = (at / ("leg" + std::to_string(i + 2) + ".sav")).string();
                ASSERT_NO_FATAL_FAILURE(play_leg(tool, folder, leg_root, save, next));
                save = next;
            }
            EXPECT_EQ(recorded(save), "Vale");
            EXPECT_EQ(second_name(save), c.second);
            if (std::string(c.second) != "Vale2") continue;
            const LoadGameOpened opened = load_game(root.string(), save);
            EXPECT_EQ(opened.folder, listed.string());
            EXPECT_TRUE(opened.lake) << "LOAD GAME opened the save without the lake";
        }
    }
}

// A game played through the data root's links Scenario/Vale3 -> Vale2 ->
// a variant of Vale kept outside it (a lake added), leg after leg, in the
// engine and in toskavel-scn: a leg opened through one of those links
// saves that link's name second, whatever name the game was reached by
// before; a leg opened by no name of its own (the real path, "Vale2/.", a
// link outside the data root) keeps the save's. With the other link gone,
// LOAD GAME still opens the last save on the lake.
TEST(ScenarioName, ALegReachedThroughALinkOfItsOwnKeepsItsOwnName) {
    const TempDir dir;
    enum Path { kVale2, kVale3, kDot, kReal, kOutside };
    const struct {
        const char* what;
        std::vector<Path> legs;
        const char* second;  // what the last save records
    } cases[] = {
        {"Vale3, then Vale2", {kVale3, kVale2}, "Vale2"},
        {"Vale2, then Vale3", {kVale2, kVale3}, "Vale3"},
        {"Vale3, the real path, then Vale2", {kVale3, kReal, kVale2}, "Vale2"},
        {"Vale3, then the real path", {kVale3, kReal}, "Vale3"},
        {"Vale3, then Vale2/.", {kVale3, kDot}, "Vale3"},
        {"Vale3, then a link outside the data root", {kVale3, kOutside}, "Vale3"},
    };
    int n = 0;
    for (const bool tool : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(tool ? "toskavel-scn: " : "engine: ") + c.what);
            const fs::path at = dir / std::to_string(n++);
            const fs::path root = at / "root", real = at / "variants" / "Vale";
            const fs::path vale2 = root / "Scenario" / "Vale2", vale3 = root / "Scenario" / "Vale3";
            fs::create_directories(root / "Scenario");
            fs::copy(scenario_dir("Vale"), root / "Scenario" / "Vale", fs::copy_options::recursive);
            ASSERT_NO_FATAL_FAILURE(make_lake_variant(scenario_dir("Vale"), real));
            fs::create_directory_symlink(real, vale2);
            fs::create_directory_symlink(vale2, vale3);
            fs::create_directories(at / "links");
            fs::create_directory_symlink(real, at / "links" / "MyLake");
            std::string save;
            for (size_t i = 0; i < c.legs.size(); ++i) {
                const Path leg = c.legs[i];
                const std::string folder = leg == kVale2   ? vale2.string()
                                           : leg == kVale3 ? vale3.string()
                                           : leg == kDot   ? vale2.string() + "/."
                                           : leg == kReal  ? real.string()
                                                           : (at / "links" / "MyLake").string();
                const std::string next = (at / ("leg" + std::to_string(i + 1) + ".sav")).string();
                ASSERT_NO_FATAL_FAILURE(play_leg(tool, folder, root.string(), save, next));
                save = next;
            }
            EXPECT_EQ(recorded(save), "Vale");
            EXPECT_EQ(second_name(save), c.second);
            // The link the save does not name is removed (Vale3 first led
            // straight to the folder): LOAD GAME opens the one it names, on
            // the lake.
            const bool named_vale2 = std::string(c.second) == "Vale2";
            const fs::path named = named_vale2 ? vale2 : vale3;
            fs::remove(vale3);
            if (!named_vale2) {
                fs::create_directory_symlink(real, vale3);
                fs::remove(vale2);
            }
            const LoadGameOpened opened = load_game(root.string(), save);
            EXPECT_EQ(opened.folder, named.string());
            EXPECT_TRUE(opened.lake) << "LOAD GAME opened the save without the lake";
        }
    }
}

// A scenario folder whose name holds a control character (a tab, ESC, a
// newline, DEL) cannot be named in a save: a game of it says so on
// standard error before it is played when it will be saved, and its save
// names no scenario. Reached through a link of a name a save can record,
// it is saved under the link's name and nothing is said.
TEST(ScenarioName, AFolderNameASaveCannotRecordIsSaidAtTheStart) {
    const TempDir dir;
    const std::string save = (dir / "g.sav").string();
    for (const std::string name : {"Va\tle", "Va\x1ble", "Va\nle", "Va\x7fle"}) {
        const std::string folder = (dir / name).string();
        SCOPED_TRACE(toskavel_text::escaped(folder));
        fs::copy(scenario_dir("Vale"), folder, fs::copy_options::recursive);
        const std::string said = "scenario folder '" + toskavel_text::escaped(folder) +
                                 "': a save cannot record its name (it holds a control character): saves of this "
                                 "game will not name their scenario\n";
        fs::remove(save);
        const ToolRun tool = run_tool("toskavel-scn", {folder, "--turns", "1", "--diplomacy", "--save", save});
        EXPECT_EQ(tool.status, 0);
        EXPECT_EQ(tool.err, "toskavel-scn: " + said);
        EXPECT_EQ(recorded(save), "-");
        // Played on from its save, it says so again.
        const ToolRun again = run_tool("toskavel-scn", {folder, "--turns", "1", "--diplomacy", "--load", save, "--save",
                                                        (dir / "again.sav").string()});
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.err, "toskavel-scn: " + said);
        // Without a save nothing is lost and nothing is said.
        const ToolRun unsaved = run_tool("toskavel-scn", {folder, "--turns", "1", "--diplomacy"});
        EXPECT_EQ(unsaved.status, 0);
        EXPECT_EQ(unsaved.err, "");
        // The window's open leaves the session unnamed likewise, which the
        // game tells before it is played.
        save_game(folder, nullptr, {}, save);
        EXPECT_EQ(recorded(save), "-");
        fs::remove_all(folder);
    }
    const std::string folder = (dir / "Va\tle").string(), link = (dir / "Linked").string();
    fs::copy(scenario_dir("Vale"), folder, fs::copy_options::recursive);
    fs::create_directory_symlink(folder, link);
    const ToolRun linked = run_tool("toskavel-scn", {link, "--turns", "1", "--diplomacy", "--save", save});
    EXPECT_EQ(linked.status, 0);
    EXPECT_EQ(linked.err, "");
    EXPECT_EQ(recorded(save), "Linked");
}

}  // namespace
}  // namespace toskavel_test
