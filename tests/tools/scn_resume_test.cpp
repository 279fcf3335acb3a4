// toskavel-scn games broken into pieces (save, then --load and play on)
// end as the game played in one run: the same round lines and, byte for
// byte, the same save. The cases are games in which an army falls before a
// break, so that a free slot of the stack pool lies below a stack in use,
// and games without a fall beside them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/tools/tool_sample.h"

using namespace toskavel_test;

namespace {

struct Case {
    const char* scenario;
    const char* ai_sides;
    int difficulty;
    std::vector<int> pieces;  // side-turns of each run; the whole game plays their sum
};

std::vector<std::string> game_args(const Case& c, int turns, const std::string& save) {
    const std::string root = (sample() / "root").string();
    return {root + "/Scenario/" + c.scenario,
            "--turns",
            std::to_string(turns),
            "--ai-sides",
            c.ai_sides,
            "--ai-difficulty",
            std::to_string(c.difficulty),
            "--data",
            root,
            "--diplomacy",
            "--save",
            save};
}

}  // namespace

TEST(ScnResume, APieceworkGameEndsAsTheWholeGame) {
    const Case cases[] = {
        {"Fen", "2", 2, {6, 6}},    {"Fen", "2", 2, {4, 4, 4}},           {"Fen", "1,2", 2, {6, 6}},
        {"Crag", "1,2", 2, {6, 6}}, {"Tutorial", "1,2,3,4", 3, {20, 20}}, {"Realm", "2", 2, {20, 20}},
        {"Vale", "2", 2, {6, 6}},   {"Heath", "1,2,3,4", 1, {6, 6}},
    };
    for (const Case& c : cases) {
        std::string what = std::string(c.scenario) + " sides " + c.ai_sides + " level " + std::to_string(c.difficulty);
        int total = 0;
        for (const int n : c.pieces) {
            what += " " + std::to_string(n);
            total += n;
        }
        SCOPED_TRACE(what);
        TempDir t;
        const std::string whole_save = (t / "whole.sav").string(), piece_save = (t / "piece.sav").string();
        const ToolRun whole = run_tool("toskavel-scn", game_args(c, total, whole_save));
        ASSERT_EQ(whole.status, 0) << whole.err;
        ASSERT_EQ(round_lines(whole.out).size(), static_cast<size_t>(total));

        std::vector<std::string> rounds;
        for (size_t p = 0; p < c.pieces.size(); ++p) {
            std::vector<std::string> args = game_args(c, c.pieces[p], piece_save);
            if (p > 0) args.insert(args.end(), {"--load", piece_save});
            const ToolRun piece = run_tool("toskavel-scn", args);
            ASSERT_EQ(piece.status, 0) << piece.err;
            for (const std::string& line : round_lines(piece.out)) rounds.push_back(line);
        }
        EXPECT_EQ(rounds, round_lines(whole.out));
        EXPECT_TRUE(read_file(piece_save) == read_file(whole_save));
    }
}
