/*
 * Tests the codepatch set, whose words[0] is a master switch and words[1 + g] switches group g. It
 * covers the map from fix numbers to groups and names, and the text form. Parsing reads key=value
 * lines and counts applied, unknown and bad lines in a report that keeps up to 16 names of each
 * kind. Serializing writes text that parses back to the same on/off words.
 */
#include "lib/formats/codepatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Group names in group order. Entry g must equal toskavel_codepatch_group_name(g).
const char* const NAMES[19] = {
    "diplomacy-bugs",
    "diplomacy-mod",
    "acid-lightning-bugs",
    "spell-weighing-bug",
    "spells",
    "ai-skills",
    "print-conquered-city",
    "low-space-bug",
    "version",
    "hp",
    "neutrals",
    "city",
    "upkeep",
    "quest-penalty",
    "quest-communism",
    "quests",
    "sites-income",
    "map-view",
    "production-time",
};

// Every word is zero, the master switch included, so anything on afterwards came from the call
// under test.
toskavel_codepatch all_off() {
    toskavel_codepatch s;
    std::memset(&s, 0, sizeof s);
    return s;
}

// Parses over the defaults, not over an empty set, so lines that fail leave default values such as
// hp on.
toskavel_codepatch parsed(const std::string& text, toskavel_codepatch_report* rep = nullptr) {
    toskavel_codepatch s;
    toskavel_codepatch_defaults(&s);
    EXPECT_EQ(toskavel_codepatch_parse(&s, text.data(), text.size(), rep), TOSKAVEL_OK);
    return s;
}

}  // namespace

// Fixes 0 to 18 are on by default, while fix 19, in the production-time group, stays off. Fixes
// past 19 are off.
TEST(Codepatch, Defaults) {
    toskavel_codepatch s = all_off();
    toskavel_codepatch_defaults(&s);
    EXPECT_NE(s.words[0], 0u);
    for (uint32_t fix = 0; fix < 19; ++fix) EXPECT_EQ(toskavel_codepatch_enabled(&s, fix), 1) << fix;
    EXPECT_EQ(toskavel_codepatch_enabled(&s, 19), 0);
    EXPECT_EQ(toskavel_codepatch_enabled(&s, 20), 0);
    EXPECT_EQ(toskavel_codepatch_enabled(&s, 0xffffffffu), 0);
    toskavel_codepatch_defaults(nullptr);
}

// Fixes 0 and 1 share group 0, and each later fix n maps to n - 1. Anything past 19 maps to 19,
// one past the last group, whose name is empty. Lookup by name is exact and case-sensitive, and it
// leaves found untouched on failure.
TEST(Codepatch, FixGroupsAndNames) {
    const struct {
        uint32_t fix, group;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {10, 9}, {11, 10}, {18, 17}, {19, 18}, {20, 19}, {1000, 19}};
    for (const auto& c : cases) EXPECT_EQ(toskavel_codepatch_fix_group(c.fix), c.group) << c.fix;
    for (uint32_t g = 0; g < 19; ++g) {
        EXPECT_STREQ(toskavel_codepatch_group_name(g), NAMES[g]);
        uint32_t found = 99;
        EXPECT_EQ(toskavel_codepatch_group_by_name(NAMES[g], &found), 1);
        EXPECT_EQ(found, g);
        EXPECT_EQ(toskavel_codepatch_group_by_name(NAMES[g], nullptr), 1);
    }
    EXPECT_STREQ(toskavel_codepatch_group_name(19), "");
    uint32_t g = 77;
    for (const char* bad : {"HP", "hp ", "", "diplomacy", "production-time2"}) {
        EXPECT_EQ(toskavel_codepatch_group_by_name(bad, &g), 0) << bad;
    }
    EXPECT_EQ(toskavel_codepatch_group_by_name(nullptr, &g), 0);
    EXPECT_EQ(g, 77u);
}

// A zero master word turns every fix and group off. Clearing words[1] turns off both fixes 0 and
// 1. words[19] set to 7 enables fix 19, but group_enabled(19) still returns 0 because 19 is past
// the last group.
TEST(Codepatch, MasterSwitchAndGroups) {
    toskavel_codepatch s;
    toskavel_codepatch_defaults(&s);
    s.words[0] = 0;
    for (uint32_t fix = 0; fix < 20; ++fix) EXPECT_EQ(toskavel_codepatch_enabled(&s, fix), 0);
    for (uint32_t g = 0; g < 19; ++g) EXPECT_EQ(toskavel_codepatch_group_enabled(&s, g), 0);

    toskavel_codepatch_defaults(&s);
    s.words[0] = 0x80000000u;  // any non-zero word is on
    s.words[1] = 0;            // diplomacy-bugs
    EXPECT_EQ(toskavel_codepatch_enabled(&s, 0), 0);
    EXPECT_EQ(toskavel_codepatch_enabled(&s, 1), 0);
    EXPECT_EQ(toskavel_codepatch_enabled(&s, 2), 1);
    s.words[19] = 7;
    EXPECT_EQ(toskavel_codepatch_enabled(&s, 19), 1);
    EXPECT_EQ(toskavel_codepatch_group_enabled(&s, 19), 0);
    for (uint32_t fix = 0; fix < 20; ++fix) EXPECT_EQ(toskavel_codepatch_enabled(nullptr, fix), 0);
    EXPECT_EQ(toskavel_codepatch_group_enabled(nullptr, 0), 0);
}

// Keys, the codepatch_fixes master key among them, are case-sensitive, while on/off values are
// not. Whitespace around key, '=' and value is trimmed, as is a trailing \r, but a space inside
// the value makes it bad. Lines starting with # and blank lines are skipped, and a later line
// overrides an earlier one. A line with no '=' counts as an unknown key.
TEST(CodepatchText, LinesApplyInOrder) {
    const struct {
        const char* text;
        uint32_t word;  // word index looked at
        uint32_t want;
        uint32_t applied, unknown, bad;
    } cases[] = {
        {"codepatch.hp=ON\n", 10, 1, 1, 0, 0},
        {"codepatch.hp=off", 10, 0, 1, 0, 0},
        {"codepatch.HP = on\n", 10, 1, 0, 1, 0},
        {"codepatch.hp=yes\n", 10, 1, 0, 0, 1},
        {"codepatch_fixes = off\n", 0, 0, 1, 0, 0},
        {"  \tcodepatch_fixes\t=\tOff \t\r\n", 0, 0, 1, 0, 0},
        {"codepatch.production-time=on\r\n", 19, 1, 1, 0, 0},
        {"codepatch.hp=off\ncodepatch.hp=on\n", 10, 1, 2, 0, 0},
        {"# codepatch.hp=off\n\n   \n", 10, 1, 0, 0, 0},
        {"codepatch.=off\n", 10, 1, 0, 1, 0},
        {"just words\n", 10, 1, 0, 1, 0},
        {"codepatch.hp=\n", 10, 1, 0, 0, 1},
        {"codepatch.hp=o n\n", 10, 1, 0, 0, 1},
        {"Codepatch_fixes=off\n", 0, 1, 0, 1, 0},
    };
    for (const auto& c : cases) {
        toskavel_codepatch_report rep;
        // The 0x55 fill shows that parse resets every report counter before counting.
        std::memset(&rep, 0x55, sizeof rep);
        toskavel_codepatch s = parsed(c.text, &rep);
        EXPECT_EQ(s.words[c.word], c.want) << c.text;
        EXPECT_EQ(rep.applied, c.applied) << c.text;
        EXPECT_EQ(rep.unknown_keys, c.unknown) << c.text;
        EXPECT_EQ(rep.bad_values, c.bad) << c.text;
    }
}

// An unknown name is kept as the trimmed key, or as the whole line when there is no '=', cut to 47
// characters. A bad value keeps the key only.
TEST(CodepatchText, ReportNamesAreKeptAndCut) {
    std::string text = "codepatch.HP = on\nno equals sign here\ncodepatch.hp=maybe\n";
    text += "codepatch." + std::string(60, 'x') + "=on\n";
    toskavel_codepatch_report rep;
    parsed(text, &rep);
    ASSERT_EQ(rep.unknown_names_kept, 3u);
    EXPECT_STREQ(rep.unknown_names[0], "codepatch.HP");
    EXPECT_STREQ(rep.unknown_names[1], "no equals sign here");
    EXPECT_EQ(std::string(rep.unknown_names[2]), ("codepatch." + std::string(60, 'x')).substr(0, 47));
    ASSERT_EQ(rep.bad_value_names_kept, 1u);
    EXPECT_STREQ(rep.bad_value_names[0], "codepatch.hp");
}

// The counts keep rising past 16, but only the first 16 names are stored. Every number is a bad
// value, since only on and off are accepted.
TEST(CodepatchText, OnlySixteenNamesKept) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "unknown" + std::to_string(i) + "=on\n";
    for (int i = 0; i < 18; ++i) text += "codepatch.city=" + std::to_string(i) + "\n";
    toskavel_codepatch_report rep;
    parsed(text, &rep);
    EXPECT_EQ(rep.unknown_keys, 20u);
    EXPECT_EQ(rep.unknown_names_kept, 16u);
    EXPECT_STREQ(rep.unknown_names[15], "unknown15");
    EXPECT_EQ(rep.bad_values, 18u);
    EXPECT_EQ(rep.bad_value_names_kept, 16u);
}

// A null text with any length still returns OK, leaves the set alone and zeroes the report.
TEST(CodepatchText, NullTextLeavesSetAndClearsReport) {
    toskavel_codepatch s = all_off();
    s.words[3] = 9;
    toskavel_codepatch_report rep;
    std::memset(&rep, 0x55, sizeof rep);
    EXPECT_EQ(toskavel_codepatch_parse(&s, nullptr, 10, &rep), TOSKAVEL_OK);
    EXPECT_EQ(s.words[3], 9u);
    EXPECT_EQ(rep.applied, 0u);
    EXPECT_EQ(rep.unknown_names_kept, 0u);
    // The length bounds the text: the second line is never seen.
    const char text[] = "codepatch.hp=off\ncodepatch.city=off\n";
    toskavel_codepatch_defaults(&s);
    // 17 is the length of the first line with its newline.
    EXPECT_EQ(toskavel_codepatch_parse(&s, text, 17, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(s.words[10], 0u);
    EXPECT_EQ(s.words[12], 1u);
}

// The text opens with a # line, then codepatch_fixes, then one line per group in group order.
// words[12]=42 is written as city=on and reads back as 1, so the round trip keeps only on and off.
// 20 lines apply: the master key plus 19 groups.
TEST(CodepatchText, SerializeRoundTrip) {
    toskavel_codepatch s;
    toskavel_codepatch_defaults(&s);
    s.words[5] = 0;
    s.words[12] = 42;
    char buf[2048];
    size_t written = 0;
    ASSERT_EQ(toskavel_codepatch_serialize(&s, buf, sizeof buf, &written), TOSKAVEL_OK);
    EXPECT_EQ(written, std::strlen(buf));
    const std::string text(buf);
    EXPECT_EQ(text.substr(0, 2), "# ");
    EXPECT_NE(text.find("\ncodepatch_fixes=on\ncodepatch.diplomacy-bugs=on\n"), std::string::npos);
    EXPECT_NE(text.find("\ncodepatch.spells=off\n"), std::string::npos);
    EXPECT_NE(text.find("\ncodepatch.city=on\n"), std::string::npos);
    const std::string last = "\ncodepatch.production-time=off\n";
    ASSERT_GT(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    toskavel_codepatch back = all_off();
    toskavel_codepatch_report rep;
    ASSERT_EQ(toskavel_codepatch_parse(&back, buf, written, &rep), TOSKAVEL_OK);
    EXPECT_EQ(rep.applied, 20u);
    EXPECT_EQ(rep.unknown_keys + rep.bad_values, 0u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(back.words[i], s.words[i] ? 1u : 0u) << i;
}

// need is the text length without the NUL. A buffer of exactly need bytes is refused with OVERRUN
// and written set to 0, while need + 1 succeeds. A null buffer or a zero size also gives OVERRUN.
TEST(CodepatchText, SerializeNeedsRoom) {
    toskavel_codepatch s;
    toskavel_codepatch_defaults(&s);
    char buf[2048];
    size_t need = 0;
    ASSERT_EQ(toskavel_codepatch_serialize(&s, buf, sizeof buf, &need), TOSKAVEL_OK);
    size_t written = 5;
    EXPECT_EQ(toskavel_codepatch_serialize(&s, buf, need, &written), TOSKAVEL_OVERRUN);  // no room for the NUL
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(toskavel_codepatch_serialize(&s, buf, need + 1, &written), TOSKAVEL_OK);
    EXPECT_EQ(written, need);
    EXPECT_EQ(toskavel_codepatch_serialize(&s, buf, 10, nullptr), TOSKAVEL_OVERRUN);
    EXPECT_EQ(toskavel_codepatch_serialize(&s, nullptr, 10, &written), TOSKAVEL_OVERRUN);
    EXPECT_EQ(toskavel_codepatch_serialize(&s, buf, 0, &written), TOSKAVEL_OVERRUN);
}
