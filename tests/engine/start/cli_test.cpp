/*
 * Tests the command-line parser and the checks that run after it. Parse fills a toskavel_cli from
 * argv and returns an action and a message. check_combinations and check_setup then refuse some
 * option sets, and choose picks the kind of run. derive_data_root finds the data folder two levels
 * above a scenario folder. The last test uses inotify to check that the root search opens nothing
 * off the terrain art's path unless the art is found.
 */
#include "engine/start/cli.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"

namespace {

struct Parsed {
    toskavel_cli_action action;
    toskavel_cli cli;
    std::string message;
};

// argv has 32 slots and the name takes one, so at most 31 words fit.
Parsed parse(const std::vector<const char*>& words) {
    // argv as main gets it: the program's name first.
    const char* argv[32] = {"toskavel"};
    int argc = 1;
    for (const char* w : words) argv[argc++] = w;
    Parsed p{};
    char message[256];
    p.action = toskavel_cli_parse(argc, argv, &p.cli, message, sizeof message);
    p.message = message;
    return p;
}

struct RefusalCase {
    std::vector<const char*> words;
    std::string message;
};

// The first bad argument is named, in the order given, so "--bogus" before "--version" still
// fails. An empty --save is refused wherever it stands, and it also overrides an earlier good one.
// --music needs a whole number 1..99; trailing junk, an empty value and overflowing digits are
// refused. --probe and --map-controller are unknown when they do not come first.
TEST(Cli, RefusalsNameTheArgument) {
    const RefusalCase cases[] = {
        {{"--bogus"}, "unknown argument '--bogus'"},
        {{"--stats", "--probe"}, "unknown argument '--probe'"},
        {{"--loop", "--map-controller"}, "unknown argument '--map-controller'"},
        {{"--bogus", "--version"}, "unknown argument '--bogus'"},
        {{"--preset"}, "--preset requires a FILE argument"},
        {{"--scenario"}, "--scenario requires a DIR argument"},
        {{"--load"}, "--load requires a FILE argument"},
        {{"--save"}, "--save requires a FILE argument"},
        // A save that no file can take is refused before the game is played.
        {{"--scenario", "Vale", "--save", ""}, "--save requires a FILE argument"},
        {{"--save", "", "--scenario", "Vale"}, "--save requires a FILE argument"},
        {{"--save", "a.sav", "--save", ""}, "--save requires a FILE argument"},
        {{"--ai-sides"}, "--ai-sides requires a LIST argument"},
        {{"--ai-difficulty"}, "--ai-difficulty requires a NUMBER argument"},
        {{"--movie"}, "--movie requires a FILE argument"},
        {{"--music"}, "--music requires a TRACK argument (1..99)"},
        {{"--data"}, "--data requires a DIR argument"},
        {{"--rules"}, "--rules requires a FILE argument"},
        {{"--music", "0"}, "--music: expected track 1..99, got '0'"},
        {{"--music", "100"}, "--music: expected track 1..99, got '100'"},
        {{"--music", "7x"}, "--music: expected track 1..99, got '7x'"},
        {{"--music", ""}, "--music: expected track 1..99, got ''"},
        {{"--music", "99999999999999999999"}, "--music: expected track 1..99, got '99999999999999999999'"},
        // --music is checked where it stands, before later arguments.
        {{"--music", "0", "--bogus"}, "--music: expected track 1..99, got '0'"},
    };
    for (const RefusalCase& c : cases) {
        const Parsed p = parse(c.words);
        EXPECT_EQ(p.action, toskavel_cli_action::fail) << c.message;
        EXPECT_EQ(p.message, c.message);
    }
}

// --version ends the walk: later words, even a --music with no value, are not checked.
TEST(Cli, VersionStopsTheWalk) {
    EXPECT_EQ(parse({"--version", "--bogus"}).action, toskavel_cli_action::version);
    EXPECT_EQ(parse({"--stats", "--version", "--music"}).action, toskavel_cli_action::version);
}

// --probe and --map-controller act as modes only as the first word, and nothing after them is
// checked. --probe takes an optional output name, which is "-" when none is given.
TEST(Cli, FirstArgumentModes) {
    Parsed p = parse({"--probe"});
    EXPECT_EQ(p.action, toskavel_cli_action::probe);
    EXPECT_STREQ(p.cli.probe_out, "-");
    p = parse({"--probe", "out.json", "--bogus"});
    EXPECT_EQ(p.action, toskavel_cli_action::probe);
    EXPECT_STREQ(p.cli.probe_out, "out.json");
    EXPECT_EQ(parse({"--map-controller", "--bogus"}).action, toskavel_cli_action::map_controller);
}

// A repeated option keeps its last value, and "07" reads as 7. Flags are stored as 1.
TEST(Cli, OptionsAndLastValueWins) {
    const Parsed p = parse({"--scenario", "a", "--scenario", "b", "--music", "99", "--music", "07", "--stats",
                            "--fullscreen", "--no-audio", "--save", "s", "--rules", "r", "--ai-sides", "1,2"});
    ASSERT_EQ(p.action, toskavel_cli_action::run) << p.message;
    EXPECT_STREQ(p.cli.scenario, "b");
    EXPECT_EQ(p.cli.music, 7);
    EXPECT_EQ(p.cli.stats, 1u);
    EXPECT_EQ(p.cli.fullscreen, 1u);
    EXPECT_EQ(p.cli.no_audio, 1u);
    EXPECT_STREQ(p.cli.save, "s");
    EXPECT_STREQ(p.cli.rules, "r");
    EXPECT_STREQ(p.cli.ai_sides, "1,2");
}

// --load, --ai-sides, --ai-difficulty or --save alone fail with one shared message. --save with
// --data passes, as does each of them with --scenario.
TEST(Cli, Combinations) {
    struct Case {
        std::vector<const char*> words;
        bool ok;
    };
    const Case cases[] = {
        {{"--load", "f"}, false},
        {{"--ai-sides", "1"}, false},
        {{"--ai-difficulty", "3"}, false},
        {{"--save", "f"}, false},
        {{"--save", "f", "--data", "d"}, true},
        {{"--save", "f", "--scenario", "s"}, true},
        {{"--ai-difficulty", "3", "--scenario", "s"}, true},
        {{"--load", "f", "--scenario", "s"}, true},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.words);
        ASSERT_EQ(p.action, toskavel_cli_action::run);
        char message[128] = "";
        EXPECT_EQ(toskavel_cli_check_combinations(&p.cli, message, sizeof message), c.ok) << c.words[0];
        if (!c.ok) {
            EXPECT_STREQ(message, "--load/--save/--ai-sides/--ai-difficulty require --scenario DIR");
        }
    }
}

// --setup with --load is refused even with a scenario. Without --scenario it passes only when the
// boolean argument is true.
TEST(Cli, SetupChecks) {
    char message[128] = "";
    Parsed p = parse({"--setup", "--scenario", "s", "--load", "f"});
    EXPECT_FALSE(toskavel_cli_check_setup(&p.cli, true, message, sizeof message));
    EXPECT_STREQ(message, "--setup cannot be combined with --load/--ai-sides");
    p = parse({"--setup"});
    EXPECT_FALSE(toskavel_cli_check_setup(&p.cli, false, message, sizeof message));
    EXPECT_STREQ(message, "--setup requires --scenario DIR");
    EXPECT_TRUE(toskavel_cli_check_setup(&p.cli, true, message, sizeof message));
    p = parse({"--setup", "--scenario", "s"});
    EXPECT_TRUE(toskavel_cli_check_setup(&p.cli, false, message, sizeof message));
}

// Accepts "3" and refuses 0, 4, a negative value, trailing junk, an empty string, a leading space
// and digits that overflow.
TEST(Cli, AiDifficulty) {
    uint32_t level = 0;
    EXPECT_TRUE(toskavel_cli_parse_ai_difficulty("3", &level));
    EXPECT_EQ(level, 3u);
    for (const char* bad : {"4", "0", "-1", "2x", "", " 2", "99999999999999999999"})
        EXPECT_FALSE(toskavel_cli_parse_ai_difficulty(bad, &level)) << bad;
}

toskavel_cli_run choose(const std::vector<const char*>& words, bool have_data_root) {
    const Parsed p = parse(words);
    return toskavel_cli_choose(&p.cli, have_data_root);
}

// No options, or only --no-audio, gives nothing, while --loop or --stats gives the test image.
// --data with a data root gives menus, a scenario always gives a scenario run, and --setup with a
// scenario gives menus even without a data root.
TEST(Cli, ChoosingTheRun) {
    EXPECT_EQ(choose({}, false), toskavel_cli_run::nothing);
    EXPECT_EQ(choose({"--no-audio"}, false), toskavel_cli_run::nothing);
    EXPECT_EQ(choose({"--loop"}, false), toskavel_cli_run::test_image);
    EXPECT_EQ(choose({"--stats"}, false), toskavel_cli_run::test_image);
    EXPECT_EQ(choose({"--data", "d"}, true), toskavel_cli_run::menus);
    EXPECT_EQ(choose({"--scenario", "s"}, true), toskavel_cli_run::scenario);
    EXPECT_EQ(choose({"--scenario", "s"}, false), toskavel_cli_run::scenario);
    EXPECT_EQ(choose({"--setup", "--scenario", "s"}, false), toskavel_cli_run::menus);
}

// The root is the folder two above the scenario folder once the path is normalised (trailing
// slash, ".", "//", ".."). It counts only if Terrain/DATA/Plains0.PCX exists there; "bare" lacks
// it, so the call fails and out is left empty.
TEST(Cli, DataRootFromTheScenarioFolder) {
    toskavel_test::TempDir dir;
    const std::string root = dir.str() + "/root";
    toskavel_test::write_file(root + "/Terrain/DATA/Plains0.PCX", "x");
    toskavel_test::write_file(root + "/Scenario/Vale/MAP.DAT", "m");
    toskavel_test::write_file(dir.str() + "/bare/Scenario/Vale/MAP.DAT", "m");
    char out[TOSKAVEL_CLI_PATH_MAX];
    // Gives "Scenario/Other/../Vale" a real folder to pass through.
    std::filesystem::create_directories(root + "/Scenario/Other");
    // Named as the folder it is, never through the scenario's own path.
    const struct {
        std::string scenario, root;
    } found[] = {
        {root + "/Scenario/Vale", root},
        {root + "/Scenario/Vale/", root},
        {root + "/./Scenario//Vale/.", root},
        {root + "/Scenario/Other/../Vale", root},
        {root + "/Terrain/../Scenario/Vale", root},
    };
    for (const auto& f : found) {
        SCOPED_TRACE(f.scenario);
        EXPECT_TRUE(toskavel_cli_derive_data_root(f.scenario.c_str(), out, sizeof out));
        EXPECT_EQ(std::string(out), f.root);
    }
    // A relative scenario path gives a relative root.
    const std::string relative = std::filesystem::relative(root + "/Scenario/Vale").string();
    ASSERT_NE(relative[0], '/');
    EXPECT_TRUE(toskavel_cli_derive_data_root(relative.c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), std::filesystem::relative(root).string());
    // A link on the way: "LINK/Vale/../.." is the folder above the link's
    // target, which is the folder named (by its real path), not the one
    // dropping two parts of the text would give.
    std::filesystem::create_directory_symlink(root + "/Scenario", dir.path() / "linked");
    const std::string real = std::filesystem::canonical(root).string();
    EXPECT_TRUE(toskavel_cli_derive_data_root((dir.str() + "/linked/Vale").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), real);
    // A scenario folder that is itself a link: the folder two above its
    // target, wherever the link is.
    for (const std::string& link : {dir.str() + "/Vale", root + "/Scenario/Other/Vale"}) {
        SCOPED_TRACE(link);
        std::filesystem::create_directory_symlink(root + "/Scenario/Vale", link);
        EXPECT_TRUE(toskavel_cli_derive_data_root(link.c_str(), out, sizeof out));
        EXPECT_EQ(std::string(out), real);
    }
    EXPECT_FALSE(toskavel_cli_derive_data_root((dir.str() + "/bare/Scenario/Vale").c_str(), out, sizeof out));
    EXPECT_STREQ(out, "");
    // A path as long as the buffer leaves no room for the terminator and is refused with out
    // empty.
    const std::string long_path(TOSKAVEL_CLI_PATH_MAX, 'a');
    EXPECT_FALSE(toskavel_cli_derive_data_root(long_path.c_str(), out, sizeof out));
    EXPECT_STREQ(out, "");
}

// The folder above a scenario kept outside a data root (a home or temporary
// folder) is looked into only along the terrain art's path: what else it
// holds is never opened, however much that is. Where the art is there, the
// index still has the last word.
TEST(Cli, AFolderWithoutTheTerrainArtIsNotIndexed) {
    // Each case rebuilds the art under a different spelling. The art matches in any letter case at
    // every part, a folder with the art's name does not count, and other terrain files do not
    // count either.
    toskavel_test::TempDir dir;
    const std::string root = dir.str() + "/root";
    toskavel_test::write_file(root + "/Scenario/Vale/MAP.DAT", "m");
    toskavel_test::write_file(root + "/many/deep/file", "x");
    const struct {
        const char* case_name;
        std::string art;
        bool root_found;
    } cases[] = {
        {"no terrain folder", "", false},
        {"a terrain folder without the art", root + "/TERRAIN/DATA/forest0.pcx", false},
        {"the art as a folder", root + "/Terrain/Data/plains0.pcx/x", false},
        {"the art in other letter case", root + "/tErRaIn/dAtA/PLAINS0.pcx", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.case_name);
        // Removes every spelling used by earlier cases.
        std::filesystem::remove_all(root + "/TERRAIN");
        std::filesystem::remove_all(root + "/Terrain");
        std::filesystem::remove_all(root + "/tErRaIn");
        if (!c.art.empty()) toskavel_test::write_file(c.art, "x");
        // Non-blocking, so read returns -1 at once when no open event happened.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        // "many" lies off the art's path, so an open there shows that the folder was walked.
        ASSERT_GE(inotify_add_watch(watch, (root + "/many").c_str(), IN_OPEN), 0);
        char out[TOSKAVEL_CLI_PATH_MAX];
        EXPECT_EQ(toskavel_cli_derive_data_root((root + "/Scenario/Vale").c_str(), out, sizeof out), c.root_found);
        alignas(inotify_event) char events[4096];
        const ssize_t n = read(watch, events, sizeof events);
        // The index enters every folder; only a found art calls for it.
        if (c.root_found)
            EXPECT_GT(n, 0) << "the index was not built";
        else
            EXPECT_LT(n, 0) << "a folder off the art's path was opened";
        close(watch);
    }
}

}  // namespace
