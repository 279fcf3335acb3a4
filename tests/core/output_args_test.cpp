// The outputs a command line names, whichever way an output's option is
// spelled on it.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "lib/core/output_args.h"

namespace {

constexpr toskavel_output_option kGame[] = {
    {"--save", 0},
    {"--probe", TOSKAVEL_OUTPUT_DASH_IS_STDOUT | TOSKAVEL_OUTPUT_BARE_IS_STDOUT},
};
constexpr toskavel_output_option kPositional[] = {
    {nullptr, TOSKAVEL_OUTPUT_DASH_IS_STDOUT | TOSKAVEL_OUTPUT_BARE_IS_STDOUT}};

std::vector<std::string> found(std::vector<const char*> line, const toskavel_output_option* options, size_t count) {
    line.insert(line.begin(), "prog");
    const char* out[16] = {};
    const size_t n = toskavel_output_args_find(static_cast<int>(line.size()), line.data(), options, count, out, 16);
    return std::vector<std::string>(out, out + n);
}

TEST(OutputArgs, EverySpellingOfAnOutputsOptionGivesItsValue) {
    using V = std::vector<std::string>;
    const struct {
        std::vector<const char*> line;
        V outputs;
    } cases[] = {
        {{"--scenario", "V", "--save", "A"}, {"A"}},
        {{"--save=A"}, {"A"}},
        {{"--sav", "A"}, {"A"}},
        {{"--s=A", "B"}, {"A"}},
        {{"-save", "A"}, {"A"}},
        {{"-sa=A"}, {"A"}},
        {{"--SAVE", "A"}, {"A"}},
        {{"--Sav=A"}, {"A"}},
        // The value may hold "=" itself; an empty one is no output.
        {{"--save=a=b"}, {"a=b"}},
        {{"--save", ""}, {}},
        // An "=" apart from the option or the value: the next word is the
        // value, and a lone "=" one the parser may take too.
        {{"--save=", "A"}, {"A"}},
        {{"--sav=", "A", "B"}, {"A"}},
        {{"--save", "=", "A"}, {"=", "A"}},
        {{"-SA", "=", "A"}, {"=", "A"}},
        {{"--save=", "=", "A"}, {"=", "A"}},
        {{"--save", "="}, {"="}},
        {{"--scenario", "V", "--save="}, {}},
        {{"--probe=", "-"}, {"/dev/stdout"}},
        {{"--probe", "=", "-"}, {"=", "/dev/stdout"}},
        {{"--probe="}, {}},
        {{"--probe", "="}, {"="}},
        // After another option, a lone "=" and the word after it are none.
        {{"--scenario", "=", "A", "--turns=", "B"}, {}},
        {{"--scenario", "V", "=", "A"}, {}},
        // Given last, --save has no value; --probe is standard output.
        {{"--scenario", "V", "--save"}, {}},
        {{"--probe"}, {"/dev/stdout"}},
        {{"--pro"}, {"/dev/stdout"}},
        {{"--probe", "-"}, {"/dev/stdout"}},
        {{"--probe=-"}, {"/dev/stdout"}},
        {{"--save", "-"}, {"-"}},
        // Each time it is given, also as another option's value.
        {{"--save", "A", "--save", "B"}, {"A", "B"}},
        {{"--save", "--save", "B"}, {"--save", "B"}},
        {{"--load", "--sav", "B"}, {"B"}},
        // Not the option: dashes alone, a longer name, no dash, another name.
        {{"--", "A", "-", "B", "--=C"}, {}},
        {{"--saves", "A", "--save-as", "B", "save", "C", "--scenario", "D"}, {}},
        {{"---save", "A", "--savex=B"}, {}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const char* w : c.line) shown += std::string(" '") + w + "'";
        SCOPED_TRACE(shown);
        EXPECT_EQ(found(c.line, kGame, std::size(kGame)), c.outputs);
    }
}

TEST(OutputArgs, APositionalOutputIsTheLastWord) {
    using V = std::vector<std::string>;
    EXPECT_EQ(found({}, kPositional, 1), V{"/dev/stdout"});
    EXPECT_EQ(found({"-"}, kPositional, 1), V{"/dev/stdout"});
    EXPECT_EQ(found({"--help", "report.json"}, kPositional, 1), V{"report.json"});
    EXPECT_EQ(found({""}, kPositional, 1), V{});
}

TEST(OutputArgs, NoMoreThanTheRoomGiven) {
    const char* line[] = {"prog", "--save", "A", "--save", "B", "--save", "C"};
    const char* out[2] = {};
    EXPECT_EQ(toskavel_output_args_find(7, line, kGame, 1, out, 2), 2u);
    EXPECT_STREQ(out[0], "A");
    EXPECT_STREQ(out[1], "B");
    EXPECT_EQ(toskavel_output_args_find(7, line, kGame, 1, nullptr, 2), 0u);
}

}  // namespace
