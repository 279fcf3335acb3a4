// How the engine words a failed open: names that hold the bytes a terminal
// acts on are shown escaped in every message, a file of a folder is named
// with its fault.
#include "engine/start/open_failure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "lib/frontend/frontend_session.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using toskavel_test::TempDir;
using toskavel_test::write_file;

// ESC, a newline and DEL, and how messages show them.
const char* const kName = "red\x1b[31m\nforged\x7f";
const char* const kShown = "red\\x1b[31m\\nforged\\x7f";

std::string explain_open(const std::string& folder, const char* save, uint32_t step, toskavel_status status) {
    toskavel_frontend_opts opts{};
    opts.scenario_dir = folder.c_str();
    opts.load_path = save;
    toskavel_frontend_open_report report{};
    report.step = step;
    report.read.fault = TOSKAVEL_READ_NOT_REGULAR;
    char why[4400];
    toskavel_explain_open(&opts, &report, status, why, sizeof why);
    return why;
}

TEST(OpenFailure, NamesAreShownEscaped) {
    TempDir t;
    const std::string folder = (t / kName).string(), shown = t.str() + "/" + kShown;
    const std::string save = folder + ".sav", save_shown = shown + ".sav";
    EXPECT_EQ(explain_open(folder, nullptr, TOSKAVEL_FRONTEND_OPEN_SCENARIO, TOSKAVEL_IO),
              "cannot open scenario '" + shown + "': No such file or directory");
    fs::create_directories(folder);
    EXPECT_EQ(explain_open(folder, nullptr, TOSKAVEL_FRONTEND_OPEN_SCENARIO, TOSKAVEL_NOT_FOUND),
              "cannot open scenario '" + shown + "': '" + shown + "/MAP.DAT': No such file or directory");
    EXPECT_EQ(explain_open(folder, save.c_str(), TOSKAVEL_FRONTEND_OPEN_SAVE_READ, TOSKAVEL_IO),
              "cannot load saved game '" + save_shown + "': not a regular file");
    EXPECT_EQ(explain_open(folder, save.c_str(), TOSKAVEL_FRONTEND_OPEN_SAVE_DAMAGED, TOSKAVEL_INVALID),
              "cannot load saved game '" + save_shown + "': not a saved game, or a damaged one");
    EXPECT_EQ(explain_open(folder, save.c_str(), TOSKAVEL_FRONTEND_OPEN_SAVE_REFUSED, TOSKAVEL_INVALID),
              "cannot load saved game '" + save_shown + "': it was not saved from scenario '" + shown + "'");
    EXPECT_EQ(explain_open(folder, nullptr, TOSKAVEL_FRONTEND_OPEN_GAME, TOSKAVEL_INVALID),
              "cannot start a game on scenario '" + shown + "': invalid data");
}

TEST(OpenFailure, AFileOfAFolderIsNamedWithItsFault) {
    TempDir t;
    write_file(t / "Some.Dat", std::string("x"));
    ASSERT_EQ(mkfifo((t / "pipe.dat").c_str(), 0600), 0);
    fs::create_symlink("loop.dat", t / "loop.dat");
    write_file(t / "big.dat", std::string(11, 'x'));
    write_file(t / "Music/Track02.ogg", std::string("x"));
    ASSERT_EQ(mkfifo((t / "Music/Track03.ogg").c_str(), 0600), 0);
    const struct {
        const char* name;
        toskavel_status status;
        std::string why;
        int32_t there;  // what the explanation returns: something of that name is there
    } cases[] = {
        // Found in any letter case, named as it is spelled on disk; it
        // reads, so its contents were refused.
        {"SOME.DAT", TOSKAVEL_TRUNCATED, "'" + t.str() + "/Some.Dat': truncated input", 1},
        {"SOME.DAT", TOSKAVEL_NOT_FOUND, "'" + t.str() + "/Some.Dat': invalid data", 1},
        {"PIPE.DAT", TOSKAVEL_NOT_FOUND, "'" + t.str() + "/pipe.dat': not a regular file", 1},
        {"loop.dat", TOSKAVEL_NOT_FOUND, "'" + t.str() + "/loop.dat': Too many levels of symbolic links", 1},
        {"big.dat", TOSKAVEL_IO, "'" + t.str() + "/big.dat': too large: 11 bytes, at most 10", 1},
        {"none.dat", TOSKAVEL_NOT_FOUND, "'" + t.str() + "/none.dat': No such file or directory", 0},
        // A name of several parts, each found in any letter case, with
        // either separator.
        {"MUSIC/TRACK03.OGG", TOSKAVEL_NOT_FOUND, "'" + t.str() + "/Music/Track03.ogg': not a regular file", 1},
        {"music\\track02.ogg", TOSKAVEL_IO, "'" + t.str() + "/Music/Track02.ogg': I/O error", 1},
        {"MUSIC/Track04.ogg", TOSKAVEL_NOT_FOUND, "'" + t.str() + "/Music/Track04.ogg': No such file or directory", 0},
        {"SOUND/Track02.ogg", TOSKAVEL_NOT_FOUND, "'" + t.str() + "/SOUND/Track02.ogg': No such file or directory", 0},
        {"Some.Dat/x", TOSKAVEL_NOT_FOUND, "'" + t.str() + "/Some.Dat/x': No such file or directory", 0},
    };
    for (const auto& c : cases) {
        char why[4400];
        EXPECT_EQ(toskavel_explain_file(t.str().c_str(), c.name, 10, c.status, why, sizeof why), c.there) << c.name;
        EXPECT_EQ(std::string(why), c.why) << c.name;
    }
    char why[4400];
    toskavel_explain_file((t / "Some.Dat").c_str(), "x", 10, TOSKAVEL_IO, why, sizeof why);
    EXPECT_EQ(std::string(why), "Not a directory");
    toskavel_explain_file("", "x", 10, TOSKAVEL_IO, why, sizeof why);
    EXPECT_EQ(std::string(why), "no folder given");
    // A folder name with control bytes is shown escaped.
    fs::create_directories(t / kName);
    toskavel_explain_file((t / kName).c_str(), "A.DAT", 10, TOSKAVEL_NOT_FOUND, why, sizeof why);
    EXPECT_EQ(std::string(why), "'" + t.str() + "/" + kShown + "/A.DAT': No such file or directory");
}

}  // namespace
