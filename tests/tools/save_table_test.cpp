// A table of games: each row is one game of a sample scenario, played once
// without a break and once saved at the end of every leg and played on
// from that save by the next leg's program (toskavel-scn --load, `toskavel
// --scenario DIR --load`, LOAD GAME). The game played on must end byte for
// byte as the one that never stopped, whatever program saved it and
// however often; every save must say who plays each side at what level.
//
// The uninterrupted game is played by the program that starts the row and
// also writes its last save, so that both final files come from one
// writer: toskavel-scn counts side-turns, the engine the people's turns
// (the computer plays its sides in between). A row's legs add up to the
// same game only while no side drops out, which the rows' short games keep.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/start/open_failure.h"
#include "lib/core/error.h"
#include "lib/core/text.h"
#include "lib/session/seat_file.h"
#include "lib/mechanics/stack.h"
#include "lib/session/seats.h"
#include "tests/support/engine_play.h"
#include "tests/support/files.h"
#include "tests/support/game_once_started.h"
#include "tests/support/report_destinations.h"
#include "tests/support/save_bytes.h"
#include "tests/support/save_parts.h"
#include "tests/tools/tool_sample.h"

using namespace toskavel_test;

namespace {

namespace fs = std::filesystem;

// Who plays a leg: toskavel-scn (a count of side-turns), or the engine (a
// count of the people's turns) opened by `toskavel --scenario` or by the
// main menu (a new game from the setup screen, LOAD GAME for a save).
// The last two save into a descriptor the shell set up: toskavel-scn into
// the file it loaded, open on its standard output for reading and writing
// (`--load F --save /dev/stdout 1<> F`), and the game itself with --stats
// and its save on standard output (`--stats --save /dev/stdout > F`), ended
// as soon as it is up (a count of 0).
enum Program { kScn, kScenario, kMenus, kScnIntoItsLoad, kGameStatsOnStdout };

struct Leg {
    Program by;
    int count;
    // Whether the leg's program is given the data root's records: -1 as
    // the row says, 1 with them, 0 without.
    int data = -1;
};

constexpr uint32_t H = TOSKAVEL_SLOT_HUMAN, K = TOSKAVEL_SLOT_AI_KNIGHT, L = TOSKAVEL_SLOT_AI_LORD,
                   O = TOSKAVEL_SLOT_AI_OVERLORD, C = TOSKAVEL_SLOT_CLOSED;

// Where the row's scenario folder is: the sample root's own; or in a data
// root of the row's own that also lists the folder as "ValeMod", a link
// to a copy of it (one city renamed) in a folder of the same name in
// another data root of the same records, the row playing ValeMod; or in
// such a root under a name holding a tab, which a save cannot record, in
// place of the sample's folder.
enum Place { kSampleFolder, kListedLink, kControlName };

struct Row {
    const char* name;
    const char* scenario;  // below the sample root's Scenario/
    // toskavel-scn with --data ROOT --rules Default.rul, the engine on the
    // scenario inside the data root with --rules Default.rul; else toskavel-scn without --data and the engine on a copy
    // of the folder outside any data root.
    bool data;
    const char* ai_sides;  // the computer's sides for toskavel-scn and --scenario
    uint32_t level;        // their --ai-difficulty
    // Slot kinds of sides 1 to 4 when the game starts from the setup
    // screen; all zero otherwise.
    std::array<uint32_t, 4> setup;
    // `toskavel --scenario DIR --load FILE` is given nothing else: the save
    // must say who plays.
    bool bare_load;
    // The scenario reached through a link of another name outside the
    // data root.
    bool through_link;
    Leg whole;
    std::vector<Leg> legs;
    Place place = kSampleFolder;
};

// The sides each sample scenario plays.
std::vector<int> sides_of(const std::string& scenario) {
    if (scenario == "Tutorial") return {1, 3};
    if (scenario == "Fen") return {1, 2};
    if (scenario == "Crag") return {1, 5};
    return {1, 2, 3, 4};
}

// clang-format off
const std::vector<Row> kScnRows = {
    {"ValeBareFourComputers", "Vale", false, "1,2,3,4", 1, {}, false, false, {kScn, 24}, {{kScn, 8}, {kScn, 16}}},
    {"ValeDataOnePerson", "Vale", true, "2,3,4", 2, {}, false, false, {kScn, 24}, {{kScn, 5}, {kScn, 7}, {kScn, 12}}},
    {"TutorialData", "Tutorial", true, "1,3", 3, {}, false, false, {kScn, 16}, {{kScn, 6}, {kScn, 10}}},
    {"TutorialBarePerson", "Tutorial", false, "3", 2, {}, false, false, {kScn, 14}, {{kScn, 3}, {kScn, 11}}},
    {"FenDataPerson", "Fen", true, "2", 1, {}, false, false, {kScn, 16}, {{kScn, 3}, {kScn, 9}, {kScn, 4}}},
    {"FenBare", "Fen", false, "1,2", 3, {}, false, false, {kScn, 14}, {{kScn, 7}, {kScn, 7}}},
    {"CragData", "Crag", true, "1,5", 2, {}, false, false, {kScn, 20}, {{kScn, 10}, {kScn, 10}}},
    {"CragBarePerson", "Crag", false, "5", 1, {}, false, false, {kScn, 12}, {{kScn, 5}, {kScn, 7}}},
    {"HeathBare", "Heath", false, "1,2,3,4", 3, {}, false, false, {kScn, 20}, {{kScn, 12}, {kScn, 8}}},
    {"HeathDataMix", "Heath", true, "2,4", 2, {}, false, false, {kScn, 16}, {{kScn, 6}, {kScn, 10}}},
    {"RealmDataMix", "Realm", true, "1,3", 3, {}, false, false, {kScn, 24}, {{kScn, 9}, {kScn, 7}, {kScn, 8}}},
    {"RealmBarePerson", "Realm", false, "2,3,4", 1, {}, false, false, {kScn, 24}, {{kScn, 16}, {kScn, 8}}},
    // A game played without a data root's records goes on without them
    // when the next run is given them.
    {"ValeBareGoesOnWithData", "Vale", false, "1,2,3,4", 1, {}, false, false, {kScn, 12},
     {{kScn, 1}, {kScn, 11, 1}}},
    {"FenBareGoesOnWithDataAndBack", "Fen", false, "1,2", 2, {}, false, false, {kScn, 14},
     {{kScn, 5}, {kScn, 5, 1}, {kScn, 4}}},
};

const std::vector<Row> kScenarioRows = {
    {"ValeData", "Vale", true, "2,3,4", 2, {}, false, false, {kScenario, 5}, {{kScenario, 2}, {kScenario, 3}}},
    {"ValeBareChain", "Vale", false, "2,3,4", 3, {}, false, false, {kScenario, 5},
     {{kScenario, 1}, {kScenario, 2}, {kScenario, 2}}},
    // Side 1 is the computer's: its first turn is played at the first end of
    // turn, or on loading the save that stands on it.
    {"ValeAtTheStart", "Vale", true, "1,3,4", 1, {}, false, false, {kScenario, 5}, {{kScenario, 0}, {kScenario, 4}}},
    {"FenSaveSaysWhoPlays", "Fen", true, "2", 1, {}, true, false, {kScenario, 5}, {{kScenario, 2}, {kScenario, 3}}},
    {"CragData", "Crag", true, "5", 3, {}, false, false, {kScenario, 6}, {{kScenario, 3}, {kScenario, 3}}},
    {"TutorialBare", "Tutorial", false, "3", 2, {}, false, false, {kScenario, 5}, {{kScenario, 1}, {kScenario, 4}}},
    {"RealmSaveSaysWhoPlays", "Realm", true, "2,3,4", 1, {}, true, false, {kScenario, 4},
     {{kScenario, 2}, {kScenario, 2}}},
    {"HeathBare", "Heath", false, "2,3,4", 2, {}, false, false, {kScenario, 4}, {{kScenario, 2}, {kScenario, 2}}},
    {"SetupLevelsThroughScenario", "Vale", true, "", 0, {K, H, O, L}, true, false, {kMenus, 5},
     {{kMenus, 2}, {kScenario, 3}}},
    // A game of a scenario copied outside any data root goes on in the
    // data root's own folder without its records.
    {"LooseGoesOnInTheDataRoot", "Vale", false, "2,3,4", 2, {}, false, false, {kScenario, 5},
     {{kScenario, 2}, {kScenario, 3, 1}}},
};

const std::vector<Row> kMenusRows = {
    {"ValeEveryLevel", "Vale", true, "", 0, {H, K, L, O}, false, false, {kMenus, 5}, {{kMenus, 2}, {kMenus, 3}}},
    {"ValeTwoPeople", "Vale", true, "", 0, {H, H, O, K}, false, false, {kMenus, 6},
     {{kMenus, 3}, {kMenus, 1}, {kMenus, 2}}},
    {"FenOneComputer", "Fen", true, "", 0, {H, L, C, C}, false, false, {kMenus, 6}, {{kMenus, 4}, {kMenus, 2}}},
    {"RealmChain", "Realm", true, "", 0, {O, H, K, L}, false, false, {kMenus, 6},
     {{kMenus, 2}, {kMenus, 2}, {kMenus, 2}}},
    {"HeathAtTheStart", "Heath", true, "", 0, {H, L, L, O}, false, false, {kMenus, 4}, {{kMenus, 0}, {kMenus, 4}}},
    {"TutorialFromScenario", "Tutorial", true, "3", 2, {}, false, false, {kScenario, 4},
     {{kScenario, 2}, {kMenus, 2}}},
    {"CragFromScenario", "Crag", true, "5", 3, {}, false, false, {kScenario, 5}, {{kScenario, 3}, {kMenus, 2}}},
    {"ThroughALinkSetup", "Vale", true, "", 0, {H, L, K, O}, false, true, {kMenus, 3}, {{kMenus, 1}, {kMenus, 2}}},
    {"ThroughALinkScenario", "Vale", true, "2,3,4", 1, {}, false, true, {kScenario, 3},
     {{kScenario, 1}, {kMenus, 2}}},
    {"ListedLinkSetup", "Vale", true, "", 0, {H, L, K, O}, false, false, {kMenus, 3}, {{kMenus, 1}, {kMenus, 2}},
     kListedLink},
    {"ListedLinkScenario", "Vale", true, "2,3,4", 1, {}, false, false, {kScenario, 3},
     {{kScenario, 1}, {kMenus, 2}}, kListedLink},
    {"ControlNameSetup", "Vale", true, "", 0, {H, K, O, L}, false, false, {kMenus, 3}, {{kMenus, 2}, {kMenus, 1}},
     kControlName},
    {"ControlNameScenario", "Vale", true, "2,3,4", 2, {}, false, false, {kScenario, 3},
     {{kScenario, 2}, {kMenus, 1}}, kControlName},
    // LOAD GAME of a game played without a data root's records.
    {"LooseThenLoadGame", "Vale", false, "2,3,4", 2, {}, false, false, {kScenario, 5},
     {{kScenario, 2}, {kMenus, 3}}},
    {"LooseTutorialThenLoadGame", "Tutorial", false, "3", 3, {}, false, false, {kScenario, 4},
     {{kScenario, 1}, {kMenus, 2}, {kScenario, 1}}},
};

// Games handed between the programs. A toskavel-scn game stopped inside
// its first round, before the person's side (2, or Ysolde's 3 in the
// Tutorial) had an army, is played on by the engine; a game set up with a
// level for each computer side is played on by toskavel-scn.
const std::vector<Row> kAcrossRows = {
    {"ScnEngineScn", "Vale", true, "1,3,4", 2, {}, false, false, {kScn, 17},
     {{kScn, 1}, {kScenario, 2}, {kScn, 8}}},
    {"ScnEngineScnBare", "Tutorial", false, "1", 1, {}, false, false, {kScn, 11},
     {{kScn, 1}, {kScenario, 2}, {kScn, 6}}},
    {"SetupScnLoadGame", "Vale", true, "2,3,4", 0, {H, K, L, O}, false, false, {kMenus, 6},
     {{kMenus, 2}, {kScn, 8}, {kMenus, 2}}},
    {"RealmLevelsThroughScn", "Realm", true, "2,3,4", 0, {H, O, K, L}, false, false, {kMenus, 6},
     {{kMenus, 1}, {kScn, 16}, {kMenus, 1}}},
    {"RealmComputerFirstThroughScn", "Realm", true, "1,3,4", 0, {L, H, O, K}, false, false, {kMenus, 6},
     {{kMenus, 2}, {kScn, 12}, {kMenus, 1}}},
    {"ScenarioScnScenario", "Fen", true, "2", 3, {}, false, false, {kScenario, 6},
     {{kScenario, 2}, {kScn, 4}, {kScenario, 2}}},
    {"ListedLinkScnLoadGameScn", "Vale", true, "1,3,4", 2, {}, false, false, {kScn, 17},
     {{kScn, 1}, {kMenus, 2}, {kScn, 8}}, kListedLink},
    {"ListedLinkSetupScnLoadGame", "Vale", true, "2,3,4", 0, {H, K, L, O}, false, false, {kMenus, 6},
     {{kMenus, 2}, {kScn, 8}, {kMenus, 2}}, kListedLink},
    {"ControlNameScnLoadGameScn", "Vale", true, "1,3,4", 2, {}, false, false, {kScn, 17},
     {{kScn, 1}, {kMenus, 2}, {kScn, 8}}, kControlName},
    // Without a data root's records, then the window in the data root and
    // toskavel-scn with --data: the game goes on without them.
    {"ScnBareThenTheDataRoot", "Vale", false, "1,3,4", 2, {}, false, false, {kScn, 17},
     {{kScn, 1}, {kScenario, 2, 1}, {kScn, 8, 1}}},
};
// clang-format on

// The levels each side must be saved with: 0 a person, 1 to 3 the
// computer's level.
std::map<int, uint32_t> expected_levels(const Row& row) {
    std::map<int, uint32_t> levels;
    if (row.setup[0] != 0) {
        for (int s = 1; s <= 4; ++s) {
            const uint32_t kind = row.setup[static_cast<size_t>(s - 1)];
            if (kind == H) levels[s] = 0;
            if (kind >= K) levels[s] = kind - K + 1;
        }
        return levels;
    }
    const std::string computers = std::string(",") + row.ai_sides + ",";
    for (int s : sides_of(row.scenario))
        levels[s] = computers.find("," + std::to_string(s) + ",") != std::string::npos ? row.level : 0;
    return levels;
}

// What the save's seats say that differs from who plays: "" when they
// name every side's player and level.
std::string seats_fault(const std::string& file, const std::map<int, uint32_t>& levels) {
    const auto sections = sections_of(file);
    const auto it = sections.find(7);
    if (it == sections.end()) return "no seats";
    auto seats = std::make_unique<toskavel_seats>();
    const std::string& b = it->second;
    if (toskavel_seats_load(reinterpret_cast<const uint8_t*>(b.data()), b.size(), seats.get()) != TOSKAVEL_OK)
        return "seats that do not read";
    for (const auto& [side, level] : levels) {
        const toskavel_seat& seat = seats->seats[side];
        const bool right =
            level == 0 ? seat.type == TOSKAVEL_SEAT_HUMAN : seat.type == TOSKAVEL_SEAT_AI && seat.ai_level == level;
        if (!right)
            return "side " + std::to_string(side) + " saved as type " + std::to_string(seat.type) + " level " +
                   std::to_string(seat.ai_level) + ", played " +
                   (level == 0 ? std::string("by a person") : "at level " + std::to_string(level));
    }
    return "";
}

class TableGame {
  public:
    explicit TableGame(const Row& row) : row_(row) {
        const fs::path root = row.place == kSampleFolder ? sample() / "root" : own_root(tmp_ / "root", true);
        root_ = root.string();
        dir_ = (root / "Scenario" / row.scenario).string();
        in_root_ = dir_;
        if (row.place == kListedLink) {
            const fs::path kept = own_root(tmp_ / "modroot", false) / "Scenario" / row.scenario;
            fs::create_directories(kept.parent_path());
            fs::copy(dir_, kept, fs::copy_options::recursive);
            rename_a_city(kept);
            fs::create_directory_symlink(kept, root / "Scenario" / (std::string(row.scenario) + "Mod"));
            dir_ = (root / "Scenario" / (std::string(row.scenario) + "Mod")).string();
        } else if (row.place == kControlName) {
            const fs::path named = root / "Scenario" / (std::string(row.scenario) + "\tCopy");
            fs::rename(dir_, named);
            dir_ = named.string();
        } else if (row.through_link) {
            fs::create_directories(tmp_ / "elsewhere");
            fs::create_directory_symlink(dir_, tmp_ / "elsewhere" / "MyVale");
            dir_ = (tmp_ / "elsewhere" / "MyVale").string();
        } else if (!row.data) {
            const fs::path copy = tmp_ / "loose" / row.scenario;
            fs::create_directories(copy.parent_path());
            fs::copy(dir_, copy, fs::copy_options::recursive);
            dir_ = copy.string();
        }
    }

    // Plays the legs, each saved into a file of its own; "" and the path of
    // each leg's save in `saves`, else why a leg could not be played.
    std::string play(const std::vector<Leg>& legs, const std::string& tag, std::vector<std::string>* saves) {
        std::string from;
        for (size_t i = 0; i < legs.size(); ++i) {
            const std::string out = (tmp_ / (tag + "-" + std::to_string(i + 1) + ".sav")).string();
            const std::string fault = play_leg(legs[i], from, out);
            if (!fault.empty()) return tag + " " + std::to_string(i + 1) + ": " + fault;
            saves->push_back(out);
            from = out;
        }
        return "";
    }

  private:
    // A data root of the row's own at `root`: the sample's files but for
    // its scenarios, which are copied (or left out) so that the row can
    // add its own.
    static fs::path own_root(const fs::path& root, bool scenarios) {
        fs::create_directories(root);
        for (const auto& e : fs::directory_iterator(sample() / "root")) {
            if (e.path().filename() != "Scenario")
                fs::create_symlink(e.path(), root / e.path().filename());
            else if (scenarios)
                fs::copy(e.path(), root / "Scenario", fs::copy_options::recursive);
        }
        return root;
    }
    // Eastwatch, a city of the sample's Vale, becomes Westwatch.
    static void rename_a_city(const fs::path& folder) {
        for (const auto& e : fs::directory_iterator(folder)) {
            if (!toskavel_text::equal_fold(e.path().filename().string(), "CITY.DAT")) continue;
            std::string bytes = read_file(e.path());
            const size_t at = bytes.find("Eastwatch");
            ASSERT_NE(at, std::string::npos);
            bytes.replace(at, 4, "West");
            write_file(e.path(), bytes);
        }
    }
    bool data(const Leg& leg) const { return leg.data < 0 ? row_.data : leg.data != 0; }
    // The scenario's folder for the leg: a leg given the data root's
    // records that the row plays without them plays in the data root.
    const std::string& dir(const Leg& leg) const { return data(leg) && !row_.data ? in_root_ : dir_; }

    std::vector<std::string> scn_args(const Leg& leg, const std::string& from, const std::string& out) const {
        std::vector<std::string> args = {dir(leg), "--turns", std::to_string(leg.count), "--diplomacy"};
        if (row_.ai_sides[0]) args.insert(args.end(), {"--ai-sides", row_.ai_sides});
        if (row_.level) args.insert(args.end(), {"--ai-difficulty", std::to_string(row_.level)});
        if (data(leg)) args.insert(args.end(), {"--data", root_, "--rules", "Default.rul"});
        if (!from.empty()) args.insert(args.end(), {"--load", from});
        args.insert(args.end(), {"--save", out});
        return args;
    }

    std::string play_leg(const Leg& leg, const std::string& from, const std::string& out) {
        if (leg.by == kScnIntoItsLoad || leg.by == kGameStatsOnStdout) return play_into_descriptor(leg, from, out);
        if (leg.by == kScn) {
            const ToolRun r = run_tool("toskavel-scn", scn_args(leg, from, out));
            return r.status == 0 ? "" : "toskavel-scn failed: " + r.err;
        }
        EngineGame game;
        toskavel_status st = TOSKAVEL_OK;
        std::string why;
        if (from.empty() && row_.setup[0] != 0)
            st = game.open_setup(dir_, row_.setup);
        else if (leg.by == kMenus)
            st = game.open_load_game(root_, from, &why);
        else if (row_.bare_load && !from.empty())
            st = game.open_scenario(dir(leg), "", 0, from);
        else
            st = game.open_scenario(dir(leg), row_.ai_sides, row_.level, from);
        if (st != TOSKAVEL_OK)
            return std::string(leg.by == kMenus ? "LOAD GAME" : "toskavel --scenario") + " refused the game (" +
                   toskavel_strerror(st) + (why.empty() ? "" : ", " + why) + ")";
        game.person_turns(leg.count);
        return toskavel_frontend_session_save_file(game.fs(), out.c_str()) == TOSKAVEL_OK ? "" : "the save failed";
    }

    std::string play_into_descriptor(const Leg& leg, const std::string& from, const std::string& out) {
        if (leg.by == kScnIntoItsLoad) {
            if (from.empty()) return "no save to load: the leg cannot be the first";
            // The row tells a file cut where the save ends only when the save
            // is the shorter: the same leg into a file of its own says so.
            const std::string own = out + ".own";
            const ToolRun alone = run_tool("toskavel-scn", scn_args(leg, from, own));
            if (alone.status != 0) return "toskavel-scn failed: " + alone.err;
            if (read_file(own).size() >= read_file(from).size()) return "the save is not shorter than its file was";
            fs::copy_file(from, out);
            const ToolRun r = run_shell_in(tmp_.path(), "\"$@\" 1<> " + shell_word(out),
                                           program_argv(tool_path("toskavel-scn"), scn_args(leg, out, "/dev/stdout")));
            return r.status == 0 ? "" : "toskavel-scn failed: " + r.err;
        }
        std::vector<std::string> args = {"--scenario", dir_, "--no-audio", "--stats"};
        if (!row_.bare_load || from.empty()) {
            if (row_.ai_sides[0]) args.insert(args.end(), {"--ai-sides", row_.ai_sides});
            if (row_.level) args.insert(args.end(), {"--ai-difficulty", std::to_string(row_.level)});
        }
        if (row_.data) args.insert(args.end(), {"--rules", "Default.rul"});
        if (!from.empty()) args.insert(args.end(), {"--load", from});
        args.insert(args.end(), {"--save", "/dev/stdout"});
        const ToolRun r =
            run_shell_in(tmp_.path(), "\"$@\" > " + shell_word(out), game_ended_once_started(tmp_ / "user", args));
        return r.status == 0 ? "" : "toskavel failed: " + r.err;
    }

    const Row& row_;
    TempDir tmp_;
    std::string root_, dir_, in_root_;
};

// "" when the row's game played on from its saves ends as the one that
// never stopped, and every save says who plays; else what differs.
std::string row_fault(const Row& row) {
    TableGame game(row);
    std::vector<std::string> whole, saves;
    std::string fault = game.play({row.whole}, "the uninterrupted game, leg", &whole);
    if (fault.empty()) fault = game.play(row.legs, "leg", &saves);
    if (!fault.empty()) return fault;
    // A game played on through LOAD GAME is played from the listed folder,
    // no longer through the link the row's first leg took: the name the
    // folder was reached by is no part of the game.
    const auto compared = [&](const std::string& file) {
        return row.through_link ? without_section(read_file(file), TOSKAVEL_SAVE_SCENARIO_ALIAS) : read_file(file);
    };
    const std::string differs = save_difference(compared(saves.back()), compared(whole[0]));
    if (!differs.empty()) fault = "ends otherwise than the uninterrupted game in " + differs;
    const std::map<int, uint32_t> levels = expected_levels(row);
    saves.push_back(whole[0]);
    for (size_t i = 0; i < saves.size(); ++i) {
        const std::string seats = seats_fault(read_file(saves[i]), levels);
        if (seats.empty()) continue;
        fault += (fault.empty() ? "" : "; ") + std::string("the save of ") +
                 (i + 1 == saves.size() ? std::string("the uninterrupted game") : "leg " + std::to_string(i + 1)) +
                 " has " + seats;
        break;
    }
    return fault;
}

// The rows with (or without) a data root; with TOSKAVEL_TABLE_EVERY=N only
// every N-th of them (the first included), for builds where the whole
// table is too slow.
void play_rows(const std::vector<Row>& rows, bool with_data = true, bool without_data = true) {
    const char* every = std::getenv("TOSKAVEL_TABLE_EVERY");
    const size_t n = every && std::atoi(every) > 0 ? static_cast<size_t>(std::atoi(every)) : 1;
    size_t seen = 0;
    for (const Row& row : rows) {
        if ((row.data ? with_data : without_data) && seen++ % n == 0) {
            EXPECT_EQ(row_fault(row), "") << row.name;
        }
    }
}

}  // namespace

TEST(SaveTable, ToskavelScnPlaysOnWithData) { play_rows(kScnRows, true, false); }

TEST(SaveTable, ToskavelScnPlaysOnWithoutData) { play_rows(kScnRows, false, true); }

TEST(SaveTable, ScenarioLoadPlaysOn) { play_rows(kScenarioRows); }

TEST(SaveTable, LoadGamePlaysOn) { play_rows(kMenusRows); }

TEST(SaveTable, GamesPassedBetweenThePrograms) { play_rows(kAcrossRows); }

// A file that holds a save and more after it (a second save, as a game
// saving twice onto one descriptor leaves) is no save: every loader
// refuses it.
TEST(SaveTable, NoLoaderTakesBytesAfterASave) {
    TempDir t;
    const std::string root = (sample() / "root").string(), vale = root + "/Scenario/Vale";
    const std::string twice = (t / "twice.sav").string();
    {
        EngineGame game;
        ASSERT_EQ(game.open_setup(vale, {H, K, L, O}), TOSKAVEL_OK);
        game.person_turns(1);
        game.save(twice);
    }
    const std::string once = read_file(twice);
    write_file(twice, once + once);
    const ToolRun scn = run_tool("toskavel-scn", {vale, "--turns", "4", "--diplomacy", "--ai-sides", "2,3,4", "--data",
                                                  root, "--load", twice, "--save", (t / "out.sav").string()});
    EXPECT_NE(scn.status, 0) << "toskavel-scn --load took it";
    EngineGame scenario;
    EXPECT_NE(scenario.open_scenario(vale, "", 0, twice), TOSKAVEL_OK) << "toskavel --scenario --load took it";
    EngineGame menus;
    std::string why;
    EXPECT_NE(menus.open_load_game(root, twice, &why), TOSKAVEL_OK) << "LOAD GAME took it";
}

namespace {

int armies(const toskavel_game& g, uint32_t side) {
    int n = 0;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack* s = toskavel_stack_at_const(&g.stacks, i);
        n += s && s->owner == side && s->unit_count > 0 ? 1 : 0;
    }
    return n;
}

}  // namespace

// Hollin and Marrak people at one machine: Hollin's army is lost in the
// first round. The round goes on to Marrak's turn without a new army for
// Hollin, and the game saved there gets none when it is loaded again.
TEST(SaveTable, ASideThatLostItsArmyStaysWithoutOne) {
    TempDir t;
    const std::string root = (sample() / "root").string(), vale = root + "/Scenario/Vale";
    const std::string path = (t / "lost.sav").string();
    EngineGame game;
    ASSERT_EQ(game.open_setup(vale, {H, H, K, L}), TOSKAVEL_OK);
    toskavel_game& g = game.fs()->session.game;
    ASSERT_EQ(g.current_side, 1);
    ASSERT_GT(armies(g, 1), 0) << "Hollin starts without an army";
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack* s = toskavel_stack_at_const(&g.stacks, i);
        if (s && s->owner == 1) toskavel_stack_free(&g.stacks, i);
    }
    game.person_turns(1);
    ASSERT_EQ(g.current_side, 2);
    ASSERT_EQ(g.turn, 1);
    EXPECT_EQ(armies(g, 1), 0) << "Hollin was given an army again as the round went on";
    game.save(path);
    EngineGame scenario;
    ASSERT_EQ(scenario.open_scenario(vale, "", 0, path), TOSKAVEL_OK);
    EXPECT_EQ(armies(scenario.fs()->session.game, 1), 0) << "toskavel --scenario --load gave Hollin an army";
    EngineGame menus;
    std::string why;
    ASSERT_EQ(menus.open_load_game(root, path, &why), TOSKAVEL_OK) << why;
    EXPECT_EQ(armies(menus.fs()->session.game, 1), 0) << "LOAD GAME gave Hollin an army";
}

namespace {

// `toskavel --scenario DIR --load SAVE` as the engine opens it: the message
// its start-up prints after "toskavel: " ("" when it opens) and the load
// screen's short words for the same failure.
struct Refusal {
    std::string line, shown;
};

Refusal scenario_load(const std::string& dir, const std::string& root, const std::string& save) {
    auto fs = std::make_unique<toskavel_frontend_session>();
    toskavel_frontend_open_report report{};
    toskavel_frontend_opts o{};
    o.scenario_dir = dir.c_str();
    o.load_path = save.c_str();
    o.seed = 1;
    o.start_gold = 100;
    o.data_root = root.c_str();
    o.rules_path = "Default.rul";
    o.report = &report;
    const toskavel_status st = toskavel_frontend_session_open(fs.get(), &o);
    toskavel_frontend_session_close(fs.get());
    if (st == TOSKAVEL_OK) return {};
    char line[4600], shown[400];
    toskavel_explain_open(&o, &report, st, line, sizeof line);
    toskavel_explain_save_short(&report, shown, sizeof shown);
    return {line, shown};
}

// The seats section of a save read, changed and written again.
std::string seats_changed(const std::string& file, void (*change)(toskavel_seats&)) {
    const std::string bytes = sections_of(file).at(TOSKAVEL_SAVE_SEATS);
    toskavel_seats seats{};
    EXPECT_EQ(toskavel_seats_load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &seats), TOSKAVEL_OK);
    change(seats);
    EXPECT_EQ(toskavel_seats_invariants_ok(&seats), 1);
    std::string out(toskavel_seats_save_size(&seats), '\0');
    EXPECT_EQ(toskavel_seats_save(&seats, reinterpret_cast<uint8_t*>(out.data()), out.size()), out.size());
    return out;
}

// The game section with only side 1 alive.
std::string only_side_one_alive(const std::string& file) {
    std::string game = sections_of(file).at(TOSKAVEL_SAVE_GAME);
    for (size_t side = 2; side < 8; ++side) game.at(16 + 9 * side) = 0;
    return game;
}

}  // namespace

// A Vale game at turn 4 saved by the engine, then damaged in one part with
// every digest made right: a starting-armies part that is not 0 or 1 as 4
// bytes, or is given twice; seats out of step with the game (another
// round, a person on a dead side, too few seats for the live sides, seven
// people, a game in which only side 1 lives). Every loader names the part
// (toskavel-scn, `toskavel --scenario --load` and the load screen's
// words); none calls the save one of another scenario.
TEST(SaveTable, EveryLoaderNamesADamagedStartingArmiesPartOrOutOfStepSeats) {
    TempDir t;
    const std::string root = (sample() / "root").string(), vale = root + "/Scenario/Vale";
    const std::string path = (t / "turn4.sav").string();
    {
        EngineGame game;
        ASSERT_EQ(game.open_scenario(vale, "2,3,4", 1, ""), TOSKAVEL_OK);
        game.person_turns(3);
        ASSERT_EQ(game.fs()->session.game.turn, 4);
        game.save(path);
    }
    const std::string whole = read_file(path);
    ASSERT_EQ(sections_of(whole).count(TOSKAVEL_SAVE_START_STACKS), 1u);
    ASSERT_EQ(sections_of(whole).count(TOSKAVEL_SAVE_SEATS), 1u);
    const std::string armies = "its starting armies are damaged", seats = "its player seats are damaged";
    const struct {
        const char* what;
        uint16_t type;
        std::string bytes;
        int copies;
        const std::string& part;
    } cases[] = {
        {"starting armies 2", 12, std::string("\x02\0\0\0", 4), 1, armies},
        {"starting armies 0x100", 12, std::string("\0\x01\0\0", 4), 1, armies},
        {"starting armies 0xffffffff", 12, std::string("\xff\xff\xff\xff", 4), 1, armies},
        {"starting armies of 0 bytes", 12, "", 1, armies},
        {"starting armies of 1 byte", 12, std::string("\x01", 1), 1, armies},
        {"starting armies of 3 bytes", 12, std::string("\x01\0\0", 3), 1, armies},
        {"starting armies of 5 bytes", 12, std::string("\x01\0\0\0\0", 5), 1, armies},
        {"starting armies of 8 bytes", 12, std::string("\x01\0\0\0\x01\0\0\0", 8), 1, armies},
        {"starting armies twice", 12, std::string("\x01\0\0\0", 4), 2, armies},
        {"seats of round 0", 7, seats_changed(whole, [](toskavel_seats& s) { s.round = 0; }), 1, seats},
        {"seats of round 65535", 7, seats_changed(whole, [](toskavel_seats& s) { s.round = 65535; }), 1, seats},
        {"a person seated on a dead side", 7,
         seats_changed(whole,
                       [](toskavel_seats& s) {
                           toskavel_seats_set_hotseat(&s, 1);
                           EXPECT_EQ(toskavel_seats_set_human(&s, 6), TOSKAVEL_OK);
                       }),
         1, seats},
        {"seats for 2 sides", 7, seats_changed(whole, [](toskavel_seats& s) { s.side_count = 2; }), 1, seats},
        {"seats for 4 sides", 7, seats_changed(whole, [](toskavel_seats& s) { s.side_count = 4; }), 1, seats},
        {"seven people", 7,
         seats_changed(whole,
                       [](toskavel_seats& s) {
                           toskavel_seats_set_hotseat(&s, 1);
                           for (int32_t side = 1; side < 8; ++side)
                               EXPECT_EQ(toskavel_seats_set_human(&s, side), TOSKAVEL_OK);
                       }),
         1, seats},
        {"only side 1 alive", 1, only_side_one_alive(whole), 1, seats},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bad = (t / "bad.sav").string();
        write_file(bad, with_section(whole, c.type, c.bytes, c.copies));
        const ToolRun scn = run_tool("toskavel-scn", {vale, "--turns", "0", "--diplomacy", "--load", bad});
        EXPECT_EQ(scn.status, 1);
        EXPECT_EQ(scn.err, "toskavel-scn: cannot load save '" + bad + "': " + c.part + "\n");
        const Refusal engine = scenario_load(vale, root, bad);
        EXPECT_EQ(engine.line, "cannot load saved game '" + bad + "': " + c.part);
        std::string upper = c.part;
        for (char& ch : upper) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
        EXPECT_EQ(engine.shown, upper);
        EngineGame menus;
        std::string why;
        EXPECT_NE(menus.open_load_game(root, bad, &why), TOSKAVEL_OK) << "LOAD GAME took it";
    }
    // The save as written loads everywhere.
    EXPECT_EQ(run_tool("toskavel-scn", {vale, "--turns", "0", "--diplomacy", "--load", path}).status, 0);
    EXPECT_EQ(scenario_load(vale, root, path).line, "");
}

namespace {

// clang-format off
const std::vector<Row> kDescriptorRows = {
    // The game as it opens, every side given its starting army: a computer
    // side's army loses men taking a city in the round toskavel-scn plays.
    {"ScnIntoTheFileItLoaded", "Vale", true, "2,3,4", 2, {}, false, false, {kScenario, 3},
     {{kScenario, 0}, {kScnIntoItsLoad, 4}, {kScenario, 2}}},
    {"GameStatsAndSaveOnStdout", "Vale", true, "2,3,4", 3, {}, false, false, {kScenario, 3},
     {{kScenario, 1}, {kGameStatsOnStdout, 0}, {kScenario, 2}}},
    {"GameStatsAndSaveOnStdoutAtTheStart", "Fen", true, "2", 1, {}, true, false, {kScenario, 2},
     {{kGameStatsOnStdout, 0}, {kScenario, 2}}},
};
// clang-format on

}  // namespace

// Saves that went into a descriptor the shell set up are played on as any.
TEST(SaveTable, SavesIntoDescriptorsPlayOn) {
    if (access(tool_path("toskavel").c_str(), X_OK) != 0) GTEST_SKIP() << "the game is built only with SDL2";
    play_rows(kDescriptorRows);
}
