// A game passed between the engine and toskavel-scn goes on as one that was
// never interrupted: a save stands inside the turn of the side to move, with
// that turn's income, production, move points and fog done, whichever
// program wrote it; and a decided game is played no further by the tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/formats/codepatch.h"
#include "lib/formats/scenario.h"
#include "lib/frontend/frontend_session.h"
#include "lib/game/ai.h"
#include "lib/game/game.h"
#include "lib/game/gamedata.h"
#include "lib/mechanics/movement.h"
#include "lib/session/newgame_setup.h"
#include "lib/session/seats.h"
#include "lib/session/session.h"
#include "tests/sample/sample_scenario.h"
#include "tests/support/files.h"
#include "tests/support/game_state_text.h"
#include "tests/support/save_bytes.h"
#include "tests/support/started_game.h"
#include "tests/tools/tool_sample.h"

using namespace toskavel_test;

namespace {

std::string scenario(const char* name) { return (sample() / "root" / "Scenario" / name).string(); }

// Vale started in the engine's window from its setup screen: Hollin (side
// 1) a person, the other sides the computer at the lowest level, saved at
// once, with the hand-over banner up for Hollin, as quitting at once saves
// (or, `confirmed`, once Hollin's player has taken the turn).
void write_window_start(const std::string& path, bool confirmed = false) {
    const std::string vale = scenario("Vale");
    toskavel_newgame_setup setup{};
    ASSERT_NO_FATAL_FAILURE(choose_sides(
        vale, {TOSKAVEL_SLOT_HUMAN, TOSKAVEL_SLOT_AI_KNIGHT, TOSKAVEL_SLOT_AI_KNIGHT, TOSKAVEL_SLOT_AI_KNIGHT},
        &setup));
    StartedGame game;
    ASSERT_NO_FATAL_FAILURE(start_game(&game, vale, setup, 1, 100));
    ASSERT_EQ(game.fs->session.game.current_side, 1);
    if (confirmed)
        while (toskavel_frontend_session_confirm(game.fs.get())) {}
    ASSERT_EQ(toskavel_frontend_session_save_file(game.fs.get(), path.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(game.fs.get());
}

// Vale played without a break for `side_turns` side-turns as the tool plays
// it (seed 1, treasury 100, every fix as by default, no game data; the
// computer, at the lowest level, plays sides 1 to 4 with the neutral costs),
// then the next side's turn begun, as a player finds it (unless
// `begin_next` is false: then it stands before that turn's start).
struct Uninterrupted {
    toskavel_codepatch switches{};
    std::unique_ptr<toskavel_session> session = std::make_unique<toskavel_session>();
    std::vector<uint8_t> scratch;
    toskavel_scenario* scn = nullptr;
    explicit Uninterrupted(int side_turns, bool begin_next = true) {
        toskavel_codepatch_defaults(&switches);
        EXPECT_EQ(toskavel_scenario_open(&scn, scenario("Vale").c_str()), TOSKAVEL_OK);
        toskavel_game_config cfg{};
        cfg.seed = 1;
        cfg.start_gold = 100;
        cfg.switches = &switches;
        toskavel_gamedata_cfg(nullptr, &cfg, &switches);
        EXPECT_EQ(toskavel_session_init(session.get(), scn, &cfg), TOSKAVEL_OK);
        toskavel_move_costs costs;
        toskavel_move_cost_table_neutral(&costs);
        scratch.resize(toskavel_path_scratch_bytes_for_map(session->game.map, &costs));
        toskavel_path_scratch ps{scratch.data(), scratch.size()};
        toskavel_game_begin_turn(&session->game);
        for (int k = 0; k < side_turns; ++k) {
            toskavel_ai_report report{};
            EXPECT_EQ(toskavel_session_ai_turn(session.get(), 1, &costs, &ps, &report), TOSKAVEL_OK);
            EXPECT_EQ(toskavel_session_end_turn(session.get()), -1);
            if (begin_next || k + 1 < side_turns) toskavel_game_begin_turn(&session->game);
        }
    }
    // The session saved as it stands.
    void save(const std::string& path) const {
        std::vector<uint8_t> bytes(toskavel_session_save_size(session.get()));
        uint64_t written = 0;
        ASSERT_EQ(toskavel_session_save(session.get(), bytes.data(), bytes.size(), &written), TOSKAVEL_OK);
        write_file(path, std::string(bytes.begin(), bytes.end()));
    }
    ~Uninterrupted() {
        toskavel_session_free(session.get());
        toskavel_scenario_close(scn);
    }
};

// Vale set up in the menus on the sample data root with its rules, seed 1
// and a treasury of 100 as the tool starts it: Hollin a person, Marrak,
// Ysolde and Tarn the computer at levels 2, 1 and 3, saved at Hollin's
// first banner.
struct MenusGame {
    std::string vale = scenario("Vale"), root = (sample() / "root").string();
    toskavel_newgame_setup setup{};
    std::unique_ptr<toskavel_seats> seats = std::make_unique<toskavel_seats>();
    std::unique_ptr<toskavel_frontend_session> fs = std::make_unique<toskavel_frontend_session>();
    toskavel_frontend_opts o{};
    explicit MenusGame(const std::string& path) {
        choose_sides(vale,
                     {TOSKAVEL_SLOT_HUMAN, TOSKAVEL_SLOT_AI_LORD, TOSKAVEL_SLOT_AI_KNIGHT, TOSKAVEL_SLOT_AI_OVERLORD},
                     &setup);
        toskavel_seats_init(seats.get(), 8);
        o.scenario_dir = vale.c_str();
        o.seed = 1;
        o.start_gold = 100;
        o.data_root = root.c_str();
        o.rules_path = "Default.rul";
        o.seats = seats.get();
        o.setup = &setup;
        EXPECT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
        EXPECT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
    }
    // The same opened by LOAD GAME from the save at `path`.
    MenusGame(const std::string& path, bool) {
        toskavel_seats_init(seats.get(), 8);
        o.scenario_dir = vale.c_str();
        o.seed = 1;
        o.start_gold = 100;
        o.data_root = root.c_str();
        o.rules_path = "Default.rul";
        o.seats = seats.get();
        o.load_path = path.c_str();
        EXPECT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
    }
    ~MenusGame() { toskavel_frontend_session_close(fs.get()); }
};

}  // namespace

// A save the window made at the start of a game, played on by the tool,
// gives the round lines of the game the tool plays from its own start: the
// turn the save stood in is not begun (and paid) once more. So does a save
// the window wrote in a person's moves before saves said whether the turn
// had begun: the window had begun it.
TEST(ScnLoadTurn, AWindowSavePlaysOnAsTheUninterruptedGame) {
    TempDir t;
    const std::string save = (t / "window.sav").string(), older = (t / "older.sav").string();
    write_window_start(save);
    write_window_start(older, true);
    write_file(older, without_section(read_file(older), 11));
    const std::vector<std::string> args = {scenario("Vale"), "--turns", "8", "--ai-sides", "2,3,4", "--diplomacy"};
    const ToolRun whole = run_tool("toskavel-scn", args);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(round_lines(whole.out).size(), 8u);
    for (const std::string& file : {save, older}) {
        SCOPED_TRACE(file);
        std::vector<std::string> loaded_args = args;
        loaded_args.insert(loaded_args.end(), {"--load", file});
        const ToolRun loaded = run_tool("toskavel-scn", loaded_args);
        ASSERT_EQ(loaded.status, 0) << loaded.err;
        EXPECT_EQ(round_lines(loaded.out), round_lines(whole.out));
    }
}

// The tool's own save stands inside the turn of the side to move, begun:
// its turn section says so, and the game it holds, read by the session
// alone (no program begins anything after the load), is the uninterrupted
// game once that turn has begun.
TEST(ScnLoadTurn, AToolSaveStandsInsideTheNextSidesTurn) {
    for (int turns : {3, 5}) {
        SCOPED_TRACE(turns);
        TempDir t;
        const std::string save = (t / "tool.sav").string();
        const ToolRun r = run_tool("toskavel-scn", {scenario("Vale"), "--turns", std::to_string(turns), "--ai-sides",
                                                    "1,2,3,4", "--diplomacy", "--save", save});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string file = read_file(save);
        EXPECT_EQ(sections_of(file).at(11), std::string("\x01\x00\x00\x00", 4));

        const Uninterrupted model(turns);
        toskavel_codepatch switches{};
        toskavel_codepatch_defaults(&switches);
        toskavel_game_config cfg{};
        cfg.seed = 1;
        cfg.start_gold = 100;
        cfg.switches = &switches;
        toskavel_gamedata_cfg(nullptr, &cfg, &switches);
        auto loaded = std::make_unique<toskavel_session>();
        ASSERT_EQ(toskavel_session_load(loaded.get(), reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                                        model.session->game.map, &cfg, &switches),
                  TOSKAVEL_OK);
        EXPECT_EQ(game_state_text(loaded->game), game_state_text(model.session->game));
        toskavel_session_free(loaded.get());
    }
}

// A save the tool wrote before saves said whether the turn had begun: it
// stopped before the next side's turn start. The tool begins that turn
// when it plays on, and goes on as the game that was never interrupted.
TEST(ScnLoadTurn, AnOlderToolSaveHasItsTurnBegunOnLoading) {
    const int before = 3, after = 5;
    TempDir t;
    const std::string older = (t / "older.sav").string(), current = (t / "current.sav").string();
    {
        const Uninterrupted stopped(before, false);
        ASSERT_NO_FATAL_FAILURE(stopped.save(current));
    }
    // What this version writes for it says the turn had not begun.
    EXPECT_EQ(sections_of(read_file(current)).at(11), std::string(4, '\0'));
    write_file(older, without_section(read_file(current), 11));
    // The turn count comes right after the folder.
    const auto tool_args = [](int turns) {
        return std::vector<std::string>{scenario("Vale"), "--turns", std::to_string(turns),
                                        "--ai-sides",     "1,2,3,4", "--diplomacy"};
    };
    const ToolRun whole = run_tool("toskavel-scn", tool_args(before + after));
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::vector<std::string> lines = round_lines(whole.out);
    ASSERT_EQ(lines.size(), size_t(before + after));
    const std::vector<std::string> rest(lines.begin() + before, lines.end());
    for (const std::string& file : {older, current}) {
        SCOPED_TRACE(file);
        std::vector<std::string> loaded_args = tool_args(after);
        loaded_args.insert(loaded_args.end(), {"--load", file});
        const ToolRun loaded = run_tool("toskavel-scn", loaded_args);
        ASSERT_EQ(loaded.status, 0) << loaded.err;
        EXPECT_EQ(round_lines(loaded.out), rest);
    }
}

// A tool save, at any side-turn, loaded the way the window's LOAD GAME
// loads it, stands where the uninterrupted game stands once that side's
// turn has begun: treasuries, production, move points and fog alike.
TEST(ScnLoadTurn, AToolSaveLoadsInTheWindowAsTheUninterruptedGame) {
    for (int turns : {4, 6}) {
        SCOPED_TRACE(turns);
        TempDir t;
        const std::string save = (t / "tool.sav").string();
        const ToolRun r = run_tool("toskavel-scn", {scenario("Vale"), "--turns", std::to_string(turns), "--ai-sides",
                                                    "1,2,3,4", "--diplomacy", "--save", save});
        ASSERT_EQ(r.status, 0) << r.err;

        const Uninterrupted model(turns);
        auto seats = std::make_unique<toskavel_seats>();
        toskavel_seats_init(seats.get(), 8);
        auto fs = std::make_unique<toskavel_frontend_session>();
        const std::string vale = scenario("Vale");
        toskavel_frontend_opts o{};
        o.scenario_dir = vale.c_str();
        o.load_path = save.c_str();
        o.seed = 1;
        o.start_gold = 100;
        o.seats = seats.get();
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
        EXPECT_EQ(game_state_text(fs->session.game), game_state_text(model.session->game));
        toskavel_frontend_session_close(fs.get());
    }
}

// A won Crag game: the tool plays no further turn of it, says who won, and
// writes the game as it was.
TEST(ScnLoadTurn, ADecidedGameIsPlayedNoFurther) {
    TempDir t;
    const std::string crag = scenario("Crag"), save = (t / "won.sav").string();
    {
        toskavel_codepatch switches{};
        toskavel_codepatch_defaults(&switches);
        toskavel_scenario* scn = nullptr;
        ASSERT_EQ(toskavel_scenario_open(&scn, crag.c_str()), TOSKAVEL_OK);
        toskavel_game_config cfg{};
        cfg.seed = 1;
        cfg.start_gold = 100;
        cfg.switches = &switches;
        auto session = std::make_unique<toskavel_session>();
        ASSERT_EQ(toskavel_session_init(session.get(), scn, &cfg), TOSKAVEL_OK);
        toskavel_game& g = session->game;
        toskavel_game_begin_turn(&g);
        // Side 1 takes side 5's only city; side 5, with no city and no
        // stack, is out at the turn's end and side 1 has won.
        for (int32_t c = 0; c < g.cities.count; ++c) {
            if (g.cities.cities[c].owner == 5) {
                ASSERT_EQ(toskavel_game_capture_city(&g, static_cast<uint32_t>(c), 1), TOSKAVEL_OK);
            }
        }
        ASSERT_EQ(toskavel_session_end_turn(session.get()), 1);
        std::vector<uint8_t> bytes(toskavel_session_save_size(session.get()));
        uint64_t written = 0;
        ASSERT_EQ(toskavel_session_save(session.get(), bytes.data(), bytes.size(), &written), TOSKAVEL_OK);
        write_file(save, std::string(bytes.begin(), bytes.end()));
        toskavel_session_free(session.get());
        toskavel_scenario_close(scn);
    }
    const std::string game_before = sections_of(read_file(save)).at(1);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const ToolRun r =
            run_tool("toskavel-scn", {crag, "--turns", "6", "--diplomacy", "--load", save, "--save", save});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, crag +
                             ": headless simulation, 6 side-turns (neutral placeholder production)\n"
                             "  winner: side 1\n");
        EXPECT_EQ(sections_of(read_file(save)).at(1), game_before);
    }
}

// The menus game played on by the tool, whatever computer sides and level
// its options name, ends where the window's uninterrupted game stands after
// the same 48 side-turns: the save's seats say who plays and at which level.
TEST(ScnLoadTurn, AMenusGameIsPlayedOnAtItsSeatsLevels) {
    TempDir t;
    const std::string start = (t / "start.sav").string(), end = (t / "end.sav").string();
    MenusGame window(start);
    for (const char* level : {"1", "3"}) {
        SCOPED_TRACE(level);
        const ToolRun r = run_tool("toskavel-scn", {window.vale, "--turns", "48", "--ai-sides", "2,3,4",
                                                    "--ai-difficulty", level, "--diplomacy", "--data", window.root,
                                                    "--rules", "Default.rul", "--load", start, "--save", end});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(seat_line(read_file(end)), "- P C2 C1 C3 - - -");
    }
    for (int round = 1; round <= 12; ++round) {
        while (toskavel_frontend_session_confirm(window.fs.get())) {}
        ASSERT_EQ(toskavel_frontend_session_end_turn(window.fs.get()), -1);
    }
    const MenusGame loaded(end, true);
    EXPECT_EQ(loaded.fs->session.game.turn, 13);
    EXPECT_EQ(game_state_text(loaded.fs->session.game), game_state_text(window.fs->session.game));
}

// Every save the tool writes says who plays each side and at which level:
// a save's own seats as they were; for a game without seats, the computer
// at --ai-difficulty (1 without it) on the sides of --ai-sides and a person
// on every other.
TEST(ScnLoadTurn, EverySaveOfTheToolSaysWhoPlaysEachSide) {
    TempDir t;
    const std::string vale = scenario("Vale"), older = (t / "older.sav").string(), menus = (t / "menus.sav").string(),
                      out = (t / "out.sav").string();
    ASSERT_EQ(
        run_tool("toskavel-scn", {vale, "--turns", "3", "--ai-sides", "2", "--diplomacy", "--save", older}).status, 0);
    write_file(older, without_section(read_file(older), 7));
    { const MenusGame game(menus); }
    const struct {
        const char* way;
        std::vector<std::string> options;
        const char* expected;
    } cases[] = {
        {"a new game", {"--turns", "2"}, "- P P P P - - -"},
        {"a new game with computer sides",
         {"--turns", "6", "--ai-sides", "2,3,4", "--ai-difficulty", "2"},
         "- P C2 C2 C2 - - -"},
        {"a save without seats",
         {"--turns", "2", "--ai-sides", "1,3", "--ai-difficulty", "3", "--load", older},
         "- C3 P C3 P - - -"},
        {"a save without seats, no computer sides", {"--turns", "1", "--load", older}, "- P P P P - - -"},
        {"a save with seats",
         {"--turns", "4", "--ai-sides", "1", "--ai-difficulty", "3", "--load", menus},
         "- P C2 C1 C3 - - -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        std::vector<std::string> args = {vale, "--diplomacy", "--save", out};
        args.insert(args.begin() + 1, c.options.begin(), c.options.end());
        const ToolRun r = run_tool("toskavel-scn", args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(seat_line(read_file(out)), c.expected);
    }
}
