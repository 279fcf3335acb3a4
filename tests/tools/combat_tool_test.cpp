// toskavel-combat: its options, lines and exit statuses; the printed battle
// is checked against the independent battle model.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/battle_model.h"
#include "tests/support/files.h"

using toskavel_test::ModelBattle;
using toskavel_test::run_tool;

namespace {

// The exact stderr text of every refused command line; UsageErrors compares it byte for byte.
const char* kUsage = "usage: toskavel-combat [--battle] [--seed N] [--terrain TOK] [--city D]\n";

// Replays the battle on the test-side model with a fixed roster of two attackers and two
// defenders, then formats the heading, one line per round and the result line, so the tool's whole
// stdout must match this text byte for byte.
std::string expected_output(uint64_t seed, const std::string& terrain, bool city, int64_t defence) {
    ModelBattle m;
    m.attackers = {{"Hero", 6, 28, true}, {"Griffin", 4, 20, false, {"fly"}}};
    m.defenders = {{"Pikemen", 4, 22}, {"Militia", 3, 18}};
    // Only the first 8 bytes of the terrain fight and are shown, so "mountainous" becomes
    // "mountain"; an empty terrain stays empty and the heading shows "(open)".
    const std::string tok = terrain.substr(0, 8);
    if (!tok.empty()) {
        // A non-empty terrain becomes a token of the second attacker and the first defender only.
        m.attackers[1].tokens.push_back(tok);
        m.defenders[0].tokens.push_back(tok);
    }
    m.terrain = tok;
    m.in_city = city;
    m.city_defence = defence;
    m.run(seed);
    std::string out = "battle: seed=" + std::to_string(seed) + " terrain=" + (tok.empty() ? "(open)" : tok) +
                      (city ? " [city]" : "") + " (placeholder formulas, no .rul clamps)\n";
    char line[160];
    for (const auto& r : m.rounds) {
        // r.loser indexes the defenders when the attacker won the round, otherwise the attackers.
        const auto& loser = r.attacker_won ? m.defenders[r.loser] : m.attackers[r.loser];
        // %-3u left-aligns the round number in three columns, so round 1 prints as "r1" and two
        // spaces of padding before " A#".
        std::snprintf(line, sizeof line, "  r%-3u A#%u vs D#%u -> %s loses a hit: %s now %u\n", r.round, r.a, r.d,
                      r.attacker_won ? "defender" : "attacker", loser.name.c_str(), r.loser_hits);
        out += line;
    }
    // The defender wins only when no attacker is left alive; every other ending is printed as an
    // attacker win.
    std::snprintf(line, sizeof line, "result: %s in %u rounds; survivors A=%u D=%u\n",
                  m.attackers_alive == 0 ? "DEFENDER wins" : "ATTACKER wins", static_cast<unsigned>(m.rounds.size()),
                  m.attackers_alive, m.defenders_alive);
    return out + line;
}

}  // namespace

// No seed means seed 1. The seed may be hex (0x10), octal (020) or decimal (16), up to the largest
// 64-bit value. Options come in any order. --city turns on the city with its defence, which may be
// negative.
TEST(CombatTool, PrintsTheBattleOfTheSeed) {
    const struct {
        std::vector<std::string> args;
        uint64_t seed;
        std::string terrain;
        bool city;
        int64_t defence;
    } cases[] = {
        {{}, 1, "", false, 0},
        {{"--battle"}, 1, "", false, 0},
        {{"--seed", "0x10"}, 16, "", false, 0},
        {{"--seed", "020"}, 16, "", false, 0},
        {{"--seed", "16"}, 16, "", false, 0},
        {{"--seed", "18446744073709551615"}, 18446744073709551615ull, "", false, 0},
        {{"--seed", "7", "--terrain", "hills"}, 7, "hills", false, 0},
        {{"--terrain", "mountainous", "--seed", "3"}, 3, "mountainous", false, 0},
        {{"--seed", "5", "--city", "250"}, 5, "", true, 250},
        {{"--city", "-300", "--terrain", "swamp", "--seed", "42"}, 42, "swamp", true, -300},
    };
    for (const auto& c : cases) {
        const auto run = run_tool("toskavel-combat", c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, expected_output(c.seed, c.terrain, c.city, c.defence))
            << (c.args.empty() ? "" : c.args.back());
    }
}

// A terrain token is quoted back with the bytes a terminal acts on escaped:
// it can neither forge a line nor send a control sequence. It still fights
// as given, cut to its 8 bytes.
TEST(CombatTool, TerrainIsShownEscaped) {
    const struct {
        std::string terrain, shown;
    } cases[] = {
        {"ab\ncd", "ab\\ncd"},
        {"T\x1b]0;pwn", "T\\x1b]0;pwn"},
        {"\xc2\x9b"
         "31mred",
         "\\xc2\\x9b"
         "31mred"},
        {"\x9b"
         "31m\xc3\xa9",
         "\\x9b"
         "31m\xc3\xa9"},
    };
    for (const auto& c : cases) {
        const auto run = run_tool("toskavel-combat", {"--terrain", c.terrain});
        EXPECT_EQ(run.status, 0) << run.err;
        // The expectation is the model's output for the raw token cut to 8 bytes. Only the
        // heading's terrain text is then swapped for its escaped form, so the battle itself must
        // be fought with the bytes as given.
        std::string expect = expected_output(1, c.terrain, false, 0);
        const std::string raw = "battle: seed=1 terrain=" + c.terrain.substr(0, 8) + " ";
        // The model's heading must start with exactly the raw prefix, or the replace below would
        // edit the wrong text.
        ASSERT_EQ(expect.rfind(raw, 0), 0u);
        expect.replace(0, raw.size(), "battle: seed=1 terrain=" + c.shown + " ");
        EXPECT_EQ(run.out, expect) << c.shown;
    }
}

// Two runs with one seed must print the same battle. A hex seed is shown in decimal in the
// heading, and seed 17 must print a different battle.
TEST(CombatTool, SameSeedSameBattle) {
    const auto first = run_tool("toskavel-combat", {"--seed", "0x10"});
    const auto second = run_tool("toskavel-combat", {"--seed", "0x10"});
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(first.out.rfind("battle: seed=16 terrain=(open) (placeholder formulas, no .rul clamps)\n", 0), 0u);
    EXPECT_NE(first.out, run_tool("toskavel-combat", {"--seed", "17"}).out);
}

// Each case must exit with status 2, print only the usage line and nothing to stdout. The cases
// are a missing value, a seed that is not a plain non-negative number or exceeds 64 bits, a --city
// value that is not a number or is too large, an unknown option, a bare word and an extra
// argument.
TEST(CombatTool, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"--seed"},
        {"--seed", "abc"},
        {"--seed", "-5"},
        {"--seed", "12x"},
        {"--seed", "0x"},
        {"--seed", ""},
        {"--seed", "99999999999999999999"},
        {"--terrain"},
        {"--city"},
        {"--city", "ten"},
        {"--city", "99999999999"},
        {"--fast"},
        {"battle"},
        {"--seed", "1", "extra"},
    };
    for (const auto& args : cases) {
        const auto run = run_tool("toskavel-combat", args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_EQ(run.err, kUsage) << args.back();
        EXPECT_EQ(run.out, "") << args.back();
    }
}
