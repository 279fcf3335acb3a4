// The engine program as a user starts it: its command-line modes, refusals
// and exit statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/files.h"
#include "tests/support/json_check.h"

namespace {

using toskavel_test::run_tool;

// SDL's version as pkg-config reports the installed library.
std::string sdl_version() {
    FILE* p = popen("pkg-config --modversion sdl2", "r");
    if (!p) return "";
    char line[64] = "";
    if (!std::fgets(line, sizeof line, p)) line[0] = '\0';
    pclose(p);
    std::string v = line;
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
}

TEST(ToskavelProgram, VersionNamesTheLinkedSdl) {
    const auto run = run_tool("toskavel", {"--version", "--bogus"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "toskavel 0.0.1-bootstrap (SDL " + sdl_version() + ")\n");
    EXPECT_EQ(run.err, "");
}

TEST(ToskavelProgram, Refusals) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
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

TEST(ToskavelProgram, ProbeWritesAValidReport) {
    toskavel_test::TempDir dir;
    const auto out = dir.path() / "probe.json";
    const auto run = run_tool("toskavel", {"--probe", out.string(), "--ignored"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto check = toskavel_test::check_json_file(out);
    EXPECT_TRUE(check.ok) << check.error;
    EXPECT_NE(check.canonical.find("\"sdl\""), std::string::npos);
}

}  // namespace
