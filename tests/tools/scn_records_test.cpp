// toskavel-scn games saved and played on by a run given other records than
// the game was played with (a data root's army, hero, spell and item
// records and its rules file, or none): the game goes on with its own and
// ends as the game played in one run, or the run says on standard error
// what it lacks of them before it plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/new_game.h"
#include "tests/support/record_bytes.h"
#include "tests/support/records_digest_model.h"
#include "tests/support/save_bytes.h"
#include "tests/tools/tool_sample.h"

using namespace toskavel_test;

namespace {

const std::vector<std::string> kNone = {};

std::vector<std::string> with_data(const std::string& rules = "Default.rul") {
    const std::string root = (sample() / "root").string();
    std::vector<std::string> args = {"--data", root};
    if (!rules.empty()) args.insert(args.end(), {"--rules", rules});
    return args;
}

ToolRun play(int turns, const std::vector<std::string>& records, const std::string& load, const std::string& save) {
    std::vector<std::string> args = {(sample() / "root" / "Scenario" / "Vale").string(),
                                     "--turns",
                                     std::to_string(turns),
                                     "--diplomacy",
                                     "--ai-sides",
                                     "1,2,3,4"};
    args.insert(args.end(), records.begin(), records.end());
    if (!load.empty()) args.insert(args.end(), {"--load", load});
    args.insert(args.end(), {"--save", save});
    return run_tool("toskavel-scn", args);
}

// The records section of a save as it lies on disk; "-" for none.
std::string records_of(const std::string& file) {
    const auto sections = sections_of(file);
    const auto it = sections.find(13);
    return it == sections.end() ? "-" : it->second;
}

// A data root of the sample's records in `dir`, made afresh.
std::string fresh_root(const TempDir& t, const std::string& name) {
    const std::string root = (t / name).string();
    EXPECT_EQ(run_tool("toskavel-make-sample", {root, (t / (name + ".manifest")).string()}).status, 0);
    return root;
}

// The sample's Archers record with another strength and moves.
void write_other_archers(const std::string& root) { write_file(root + "/army/Archers.arm", other_archers_bytes()); }

}  // namespace

// A Vale game of four computer sides: one side-turn with one set of
// records, eleven more by a run given another. The game goes on with the
// records of its first run, as the game played in one run with them.
TEST(ScnRecords, AGameGoesOnWithTheRecordsItWasPlayedWith) {
    const std::string root = (sample() / "root").string();
    const struct {
        const char* what;
        std::vector<std::string> first, then;
        std::string err;  // after "toskavel-scn: save 'S' "
    } cases[] = {
        {"without records, then with --data", kNone, with_data(),
         "was played without a data root's records: it goes on without those of the data root '" + root +
             "' and --rules 'Default.rul'\n"},
        {"without records, then with --data alone", kNone, with_data(""),
         "was played without a data root's records: it goes on without those of the data root '" + root + "'\n"},
        {"with records and rules, then with --data alone", with_data(), with_data(""), ""},
        {"with records and rules, then other rules", with_data(), with_data("Other.rul"),
         "was played with the rules 'Default.rul': it goes on so, not with --rules 'Other.rul'\n"},
        {"with records, then with rules", with_data(""), with_data(),
         "was played with no rules file: it goes on so, not with --rules 'Default.rul'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        const std::string whole = (t / "whole.sav").string(), first = (t / "first.sav").string(),
                          then = (t / "then.sav").string();
        const ToolRun straight = play(12, c.first, "", whole);
        ASSERT_EQ(straight.status, 0) << straight.err;
        const ToolRun one = play(1, c.first, "", first);
        ASSERT_EQ(one.status, 0) << one.err;
        const ToolRun rest = play(11, c.then, first, then);
        ASSERT_EQ(rest.status, 0) << rest.err;
        std::string err = c.err.empty() ? "" : "toskavel-scn: save 'S' " + c.err;
        for (size_t at = err.find("'S'"); at != std::string::npos; at = err.find("'S'", at))
            err.replace(at, 3, "'" + first + "'");
        EXPECT_EQ(rest.err, err);
        std::vector<std::string> rounds = round_lines(one.out);
        for (const std::string& line : round_lines(rest.out)) rounds.push_back(line);
        EXPECT_EQ(rounds, round_lines(straight.out));
        EXPECT_TRUE(read_file(then) == read_file(whole)) << "ends otherwise than the game played in one run";
    }
}

// A run without the records the game was played with says so, naming the
// save and what it lacks, and plays on; its save still names them.
TEST(ScnRecords, ARunWithoutTheRecordsSaysSo) {
    TempDir t;
    const std::string first = (t / "first.sav").string(), then = (t / "then.sav").string();
    ASSERT_EQ(play(1, with_data(), "", first).status, 0);
    const std::string named = records_of(read_file(first));
    EXPECT_EQ(named, std::string("\x01") + "Default.rul");
    const ToolRun bare = play(11, kNone, first, then);
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.err, "toskavel-scn: save '" + first +
                            "' was played with a data root's army, hero, spell and item records and the rules "
                            "'Default.rul'; without a data root it goes on without them\n");
    EXPECT_EQ(round_lines(bare.out).size(), 11u);
    EXPECT_EQ(records_of(read_file(then)), named);

    // A data root without the rules file the game was played with.
    const std::string other = (t / "other").string();
    ASSERT_EQ(run_tool("toskavel-make-sample", {other, (t / "manifest").string()}).status, 0);
    std::filesystem::remove(t / "other" / "Default.rul");
    const ToolRun ruleless = play(11, {"--data", other}, first, then);
    EXPECT_EQ(ruleless.status, 0) << ruleless.err;
    EXPECT_EQ(ruleless.err, "toskavel-scn: save '" + first +
                                "' was played with the rules 'Default.rul', which the data root '" + other +
                                "' does not give: it goes on without them\n");
    EXPECT_EQ(records_of(read_file(then)), named);
}

// A save from before the records were recorded plays on with the records
// the run is given, as it always did, and its next save names them.
TEST(ScnRecords, AnOlderSavePlaysOnWithTheRecordsGiven) {
    TempDir t;
    const std::string whole = (t / "whole.sav").string(), first = (t / "first.sav").string(),
                      older = (t / "older.sav").string(), then = (t / "then.sav").string();
    ASSERT_EQ(play(12, with_data(), "", whole).status, 0);
    ASSERT_EQ(play(1, with_data(), "", first).status, 0);
    write_file(older, without_section(read_file(first), 13));
    ASSERT_EQ(records_of(read_file(older)), "-");
    const ToolRun rest = play(11, with_data(), older, then);
    ASSERT_EQ(rest.status, 0) << rest.err;
    EXPECT_EQ(rest.err, "");
    EXPECT_TRUE(read_file(then) == read_file(whole));
}

// A game the window played with the data root it found above the scenario
// (its records and "Default.rul"), played on by a run without --data: the
// run says what it lacks.
TEST(ScnRecords, AWindowGamePlayedOnWithoutDataSaysSo) {
    TempDir t;
    const std::string root = (sample() / "root").string(), vale = root + "/Scenario/Vale";
    const std::string window = (t / "window.sav").string(), then = (t / "then.sav").string();
    ASSERT_NO_FATAL_FAILURE(save_new_game(vale, window, root, "Default.rul"));
    const ToolRun bare = play(4, kNone, window, then);
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.err, "toskavel-scn: save '" + window +
                            "' was played with a data root's army, hero, spell and item records and the rules "
                            "'Default.rul'; without a data root it goes on without them\n");
    // With the data root the game goes on quietly with its own records.
    const ToolRun with = play(4, with_data(""), window, then);
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.err, "");
}

// A game played on the sample data root, played on by a run given a data
// root whose records of the same names hold otherwise: the run names the
// save and which records differ, and plays on with its own, which its save
// then names. A root that holds the same records, wherever it lies, says
// nothing; nor does a save from before what the records held was kept.
TEST(ScnRecords, ARunGivenOtherRecordsOfTheSameNamesSaysWhichDiffer) {
    TempDir t;
    const std::string first = (t / "first.sav").string(), then = (t / "then.sav").string();
    ASSERT_EQ(play(1, with_data(), "", first).status, 0);
    const std::string same = fresh_root(t, "same"), archers = fresh_root(t, "archers"), more = fresh_root(t, "more");
    write_other_archers(archers);
    // One army record more, sorting first: every army kind is renumbered.
    // And the rules file with one comment more.
    ArmFields first_army;
    first_army.name = "Aardvarks";
    first_army.id = "aardvark";
    first_army.stats = {0, 1, 1, 1, 1, 0, 0};
    write_file(more + "/army/Aardvarks.arm", arm_bytes(first_army));
    write_file(more + "/Default.rul", read_file(more + "/Default.rul") + "// one more line\r\n");
    const std::string said = "toskavel-scn: save '" + first + "' was played with other ";
    const struct {
        const char* what;
        std::string root;
        std::string err;
    } cases[] = {
        {"the same records elsewhere", same, ""},
        {"other archers", archers,
         said + "army records than those of the data root '" + archers + "': it goes on with the data root's\n"},
        {"an army more and other rules", more,
         said + "army records and rules 'Default.rul' than those of the data root '" + more +
             "': it goes on with the data root's\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun rest = play(3, {"--data", c.root, "--rules", "Default.rul"}, first, then);
        EXPECT_EQ(rest.status, 0) << rest.err;
        EXPECT_EQ(rest.err, c.err);
        EXPECT_EQ(round_lines(rest.out).size(), 3u);
        // Its save holds what the records it went on with held.
        EXPECT_TRUE(sections_of(read_file(then)).at(15) == sample_record_digests(c.root));
    }
    // A save without what its records held is judged by their names.
    const std::string older = (t / "older.sav").string();
    write_file(older, without_section(read_file(first), 15));
    const ToolRun rest = play(3, {"--data", archers, "--rules", "Default.rul"}, older, then);
    EXPECT_EQ(rest.status, 0) << rest.err;
    EXPECT_EQ(rest.err, "");
}

// What toskavel-scn says of the records given it, each thing once: rules
// without a data root, a --rules naming the save's own file otherwise
// spelt, a --rules beside a save whose rules the root lacks, and a rules
// file whose name a save cannot hold.
TEST(ScnRecords, EachThingSaidOnceAndTruly) {
    TempDir t;
    const std::string root = (sample() / "root").string(), vale = root + "/Scenario/Vale";
    const std::string mine = fresh_root(t, "mine");
    write_file(mine + "/Mine.rul", read_file(mine + "/Default.rul"));
    const std::string tab = "Tab\tRules.rul";
    write_file(mine + "/" + tab, read_file(mine + "/Default.rul"));
    std::string deep = "Rules";
    while (deep.size() < 300) deep += "/Deeper";
    std::filesystem::create_directories(mine + "/" + deep);
    deep += "/Long.rul";
    write_file(mine + "/" + deep, read_file(mine + "/Default.rul"));
    const std::string played = (t / "played.sav").string(), mined = (t / "mine.sav").string(),
                      then = (t / "then.sav").string();
    ASSERT_EQ(play(1, with_data(), "", played).status, 0);
    ASSERT_EQ(play(1, {"--data", mine, "--rules", "Mine.rul"}, "", mined).status, 0);
    const std::string unnamed = "': a save cannot record its name (";
    // More than 255 bytes spelt, a name a save could hold but for the tab.
    std::string dotted;
    while (dotted.size() < 300) dotted += "./";
    const std::string unrecorded = "): saves of this game will not name the records it is played with\n";
    const struct {
        const char* what;
        std::vector<std::string> records;
        std::string load;
        std::string err;
    } cases[] = {
        {"--rules without --data",
         {"--rules", "Default.rul"},
         "",
         "toskavel-scn: --rules 'Default.rul' is not used: there is no data root to read it from\n"},
        {"--rules naming the save's rules from the root", with_data("/Default.rul"), played, ""},
        {"--rules naming the save's rules in capitals", with_data("\\DEFAULT.RUL"), played, ""},
        {"--rules beside a save whose rules the root lacks", with_data(), mined,
         "toskavel-scn: save '" + mined + "' was played with the rules 'Mine.rul', which the data root '" + root +
             "' does not give: it goes on without them, not with --rules 'Default.rul'\n"},
        {"a rules file with a tab in its name",
         {"--data", mine, "--rules", tab},
         "",
         "toskavel-scn: rules file 'Tab\\tRules.rul" + unnamed + "it holds a control character" + unrecorded},
        {"a rules file with a tab in its name, spelt long",
         {"--data", mine, "--rules", dotted + tab},
         "",
         "toskavel-scn: rules file '" + dotted + "Tab\\tRules.rul" + unnamed + "it holds a control character" +
             unrecorded},
        {"a rules file whose path is too long",
         {"--data", mine, "--rules", deep},
         "",
         "toskavel-scn: rules file '" + deep + unnamed + "it is longer than 255 bytes" + unrecorded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = play(1, c.records, c.load, then);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.err);
    }
}

// A game played on in legs, each on the data root it is given: a leg whose
// records of the same names hold otherwise than those the save names says
// so and goes on with its own, and its save names what it played with
// (checked against what a model without toskavel makes of that root), so
// that every later leg on other records says so again and one on the same
// records as the last says nothing. A leg without a data root, or without
// the rules file, keeps what the save names of them. A save from an
// earlier version (without what its records held, or without its records)
// plays on with the records given, as it did.
TEST(ScnRecords, EachLegOnOtherRecordsThanItsSavesSaysSo) {
    TempDir t;
    const std::string root = fresh_root(t, "root"), more = fresh_root(t, "more"), ruleless = fresh_root(t, "ruleless"),
                      more_ruleless = fresh_root(t, "more_ruleless");
    // One army record more, sorting first, renumbers every army kind.
    for (const std::string& r : {more, more_ruleless}) write_file(r + "/army/Aardvarks.arm", aardvarks_bytes());
    for (const std::string& r : {ruleless, more_ruleless}) std::filesystem::remove(r + "/Default.rul");
    const std::string of_root = sample_record_digests(root), of_more = sample_record_digests(more);
    ASSERT_EQ(of_root.size(), 160u);
    ASSERT_NE(of_root.substr(0, 32), of_more.substr(0, 32));
    ASSERT_EQ(of_root.substr(32), of_more.substr(32));

    const auto other = [](const std::string& r) {
        return "was played with other army records than those of the data root '" + r +
               "': it goes on with the data root's\n";
    };
    const auto lacks = [](const std::string& r) {
        return "was played with the rules 'Default.rul', which the data root '" + r +
               "' does not give: it goes on without them\n";
    };
    const std::string bare =
        "was played with a data root's army, hero, spell and item records and the rules 'Default.rul'; without a "
        "data root it goes on without them\n";
    struct Leg {
        std::string root;               // "": no data root
        std::vector<std::string> said;  // after "toskavel-scn: save 'S' "
        const std::string* held;        // what its save says the records held
    };
    const struct {
        const char* what;
        int older;  // the section the first leg's save is stripped of (0: none)
        std::vector<Leg> legs;
    } chains[] = {
        {"ROOT, B, ROOT", 0, {{more, {other(more)}, &of_more}, {root, {other(root)}, &of_root}}},
        {"ROOT, B, B", 0, {{more, {other(more)}, &of_more}, {more, {}, &of_more}}},
        {"ROOT, B, ROOT, B",
         0,
         {{more, {other(more)}, &of_more}, {root, {other(root)}, &of_root}, {more, {other(more)}, &of_more}}},
        {"ROOT, no data root, ROOT", 0, {{"", {bare}, &of_root}, {root, {}, &of_root}}},
        {"ROOT, B, no data root, B",
         0,
         {{more, {other(more)}, &of_more}, {"", {bare}, &of_more}, {more, {}, &of_more}}},
        {"ROOT, B, no data root, ROOT",
         0,
         {{more, {other(more)}, &of_more}, {"", {bare}, &of_more}, {root, {other(root)}, &of_root}}},
        {"ROOT, ROOT without the rules, ROOT", 0, {{ruleless, {lacks(ruleless)}, &of_root}, {root, {}, &of_root}}},
        {"ROOT, B without the rules, ROOT",
         0,
         {{more_ruleless, {lacks(more_ruleless), other(more_ruleless)}, &of_more}, {root, {other(root)}, &of_root}}},
        {"ROOT saved without what its records held, B, ROOT",
         15,
         {{more, {}, &of_more}, {root, {other(root)}, &of_root}}},
        {"ROOT saved without its records, B, ROOT", 13, {{more, {}, &of_more}, {root, {other(root)}, &of_root}}},
    };
    for (const auto& chain : chains) {
        SCOPED_TRACE(chain.what);
        TempDir legs;
        std::string save = (legs / "leg1.sav").string();
        const ToolRun first = play(7, {"--data", root, "--rules", "Default.rul"}, "", save);
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(first.err, "");
        EXPECT_EQ(sections_of(read_file(save)).at(15), of_root);
        if (chain.older) write_file(save, without_section(read_file(save), static_cast<uint16_t>(chain.older)));
        int turns = 6;
        for (const Leg& leg : chain.legs) {
            SCOPED_TRACE("leg " + std::to_string(&leg - chain.legs.data() + 2));
            const std::string next = (legs / ("leg" + std::to_string(&leg - chain.legs.data() + 2) + ".sav")).string();
            const std::vector<std::string> records =
                leg.root.empty() ? kNone : std::vector<std::string>{"--data", leg.root, "--rules", "Default.rul"};
            const ToolRun run = play(turns, records, save, next);
            ASSERT_EQ(run.status, 0) << run.err;
            std::string err;
            for (const std::string& line : leg.said) err += "toskavel-scn: save '" + save + "' " + line;
            EXPECT_EQ(run.err, err);
            EXPECT_EQ(round_lines(run.out).size(), static_cast<size_t>(turns));
            const auto sections = sections_of(read_file(next));
            EXPECT_EQ(sections.at(13), std::string("\x01") + "Default.rul");
            ASSERT_EQ(sections.count(15), 1u);
            EXPECT_TRUE(sections.at(15) == *leg.held) << "the save does not hold what its leg's records held";
            save = next;
            --turns;
        }
    }
}
