// The engine program as a user starts it: its command-line modes, refusals
// and exit statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/files.h"
#include "tests/support/json_check.h"

namespace {

using toskavel_test::run_tool;

// SDL's version as pkg-config reports the installed library.
std::string sdl_version() {
    // Reads the first line pkg-config prints for sdl2, at most 63 characters; if popen fails the
    // result is "", so the expected --version line then reads "(SDL )".
    FILE* p = popen("pkg-config --modversion sdl2", "r");
    if (!p) return "";
    char line[64] = "";
    // With no output (for instance when pkg-config knows no sdl2), fgets fails and the buffer is
    // emptied again, so the function returns "" rather than stale bytes.
    if (!std::fgets(line, sizeof line, p)) line[0] = '\0';
    pclose(p);
    // The trailing newline (and any carriage return) is stripped because the version is spliced
    // between "SDL " and ")" in the expected output.
    std::string v = line;
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
}

// Each run_tool child inherits this process's environment, so the fixture's setenv reaches the
// program under test.
class ToskavelProgram : public ::testing::Test {
protected:
    // The runs inherit a sound driver that needs no sound card.
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    // Unsetting, rather than restoring, also clears the "no-such-driver" value one test sets
    // mid-run, so no later test inherits it.
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(ToskavelProgram, VersionNamesTheLinkedSdl) {
    // With "--version" first, the trailing "--bogus" is expected not to be reported: status 0, the
    // version on stdout, empty stderr; the same two arguments in the other order are a refusal
    // below.
    const auto run = run_tool("toskavel", {"--version", "--bogus"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "toskavel 0.0.1-bootstrap (SDL " + sdl_version() + ")\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(ToskavelProgram, Refusals) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Every refusal must exit 1, print exactly its message to stderr and nothing to stdout; for
    // the nonexistent scenario with difficulty 4, the range message is expected, not one about the
    // missing directory.
    const Case cases[] = {
        {{}, "toskavel: nothing playable yet, see docs/ROADMAP.md\n"},
        {{"--no-audio"}, "toskavel: nothing playable yet, see docs/ROADMAP.md\n"},
        {{"--bogus", "--version"}, "toskavel: unknown argument '--bogus'\n"},
        {{"--music", "100"}, "toskavel: --music: expected track 1..99, got '100'\n"},
        {{"--save", "x"}, "toskavel: --load/--save/--ai-sides/--ai-difficulty require --scenario DIR\n"},
        {{"--setup"}, "toskavel: --setup requires --scenario DIR\n"},
        {{"--scenario", "/nonexistent/s", "--ai-difficulty", "4"},
         "toskavel: --ai-difficulty: expected integer 1..3, got '4'\n"},
        {{"--data", "/nonexistent/root"}, "toskavel: cannot open data root '/nonexistent/root': I/O error\n"},
    };
    for (const Case& c : cases) {
        const auto run = run_tool("toskavel", c.args);
        EXPECT_EQ(run.status, 1) << c.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(ToskavelProgram, ProbeWritesAValidReport) {
    toskavel_test::TempDir dir;
    const auto out = dir.path() / "probe.json";
    // The stray "--ignored" after the report path must not turn the run into a refusal; the report
    // must parse as JSON and its canonical form must contain an "sdl" key.
    const auto run = run_tool("toskavel", {"--probe", out.string(), "--ignored"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto check = toskavel_test::check_json_file(out);
    EXPECT_TRUE(check.ok) << check.error;
    EXPECT_NE(check.canonical.find("\"sdl\""), std::string::npos);
}

TEST_F(ToskavelProgram, SoundIsOptionalAndTracksAreLookedUp) {
    toskavel_test::TempDir dir;
    // The data root holds only Data/readme.txt, so it opens but has no track 5.
    toskavel_test::write_file(dir.path() / "root" / "Data" / "readme.txt", "x");
    const std::string root = (dir.path() / "root").string();
    const std::string window = "toskavel: the game window is not built yet, see docs/ROADMAP.md; scripts/run.sh plays headlessly\n";
    auto run = run_tool("toskavel", {"--data", root, "--music", "5"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "toskavel: --music 5: track not found, no music\n" + window);
    // An unknown audio driver makes opening the device fail; the run still ends with the window
    // message, and only its stderr is checked.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    run = run_tool("toskavel", {"--data", root, "--music", "5"});
    EXPECT_EQ(run.err, "toskavel: audio device unavailable, running silent\n" + window);
    // With --no-audio neither the track nor the device message appears.
    run = run_tool("toskavel", {"--data", root, "--no-audio"});
    EXPECT_EQ(run.err, window);
}

}  // namespace
