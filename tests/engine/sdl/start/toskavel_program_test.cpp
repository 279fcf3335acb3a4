// The engine program as a user starts it: its command-line modes, refusals
// and exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/json_check.h"
#include "tests/support/ogg_tracks.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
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

class ToskavelProgram : public ::testing::Test {
  protected:
    // The runs inherit a sound driver that needs no sound card.
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(ToskavelProgram, VersionNamesTheLinkedSdl) {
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
    const auto run = run_tool("toskavel", {"--probe", out.string(), "--ignored"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto check = toskavel_test::check_json_file(out);
    EXPECT_TRUE(check.ok) << check.error;
    EXPECT_NE(check.canonical.find("\"sdl\""), std::string::npos);
}

// A folder without a map is no scenario (the map file is the one a
// scenario cannot do without: status 1, "not found"); music is looked up in
// it all the same, before the game is opened.
TEST_F(ToskavelProgram, SoundIsOptionalAndTracksAreLookedUp) {
    toskavel_test::TempDir dir;
    toskavel_test::write_file(dir.path() / "root" / "Data" / "readme.txt", "x");
    const std::string root = (dir.path() / "root").string();
    const std::string refused = "toskavel: cannot open scenario '" + root + "': not found\n";
    auto run = run_tool("toskavel", {"--scenario", root, "--music", "5"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "toskavel: --music 5: track not found, no music\n" + refused);
    // A track above the size cap is named as such (a sparse file: no disk).
    toskavel_test::write_file(dir.path() / "root" / "Music" / "Track06.ogg", "OggS");
    fs::resize_file(dir.path() / "root" / "Music" / "Track06.ogg", uint64_t{64} << 20);
    run = run_tool("toskavel", {"--scenario", root, "--music", "6"});
    EXPECT_EQ(run.err, "toskavel: --music 6: track larger than 32 MiB, no music\n" + refused);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    run = run_tool("toskavel", {"--scenario", root, "--music", "5"});
    EXPECT_EQ(run.err, "toskavel: audio device unavailable, running silent\n" + refused);
    run = run_tool("toskavel", {"--scenario", root, "--no-audio"});
    EXPECT_EQ(run.err, refused);
}

// A music track whose Ogg data is followed by junk makes vorbisfile scan for
// seconds while the track opens, with no window yet: SIGTERM then ends the
// program as it ends any other, instead of waiting in SDL's event queue.
TEST_F(ToskavelProgram, SigtermWhileTheMusicOpensEndsTheProgram) {
    toskavel_test::TempDir dir;
    const fs::path track = dir / "root" / "MUSIC" / "Track01.ogg";
    fs::create_directories(track.parent_path());
    ASSERT_TRUE(toskavel_test::make_ogg(track, 44100, 2, 0.5));
    std::string bytes = toskavel_test::read_file(track);
    std::mt19937_64 junk(7);
    while (bytes.size() + 8 < (uint64_t{30} << 20)) {
        const uint64_t v = junk();
        bytes.append(reinterpret_cast<const char*>(&v), 8);
    }
    toskavel_test::write_file(track, bytes);
    const std::string program = toskavel_test::tool_path("toskavel");
    const std::string root = (dir / "root").string();
    const std::string err = (dir / "err.txt").string();
    char* const argv[] = {
        const_cast<char*>(program.c_str()), const_cast<char*>("--data"), const_cast<char*>(root.c_str()),
        const_cast<char*>("--music"),       const_cast<char*>("1"),      nullptr};
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(spawned, 0);
    // The track is open: vorbisfile is scanning it.
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    const fs::path want = fs::canonical(track);
    bool opening = false;
    for (int i = 0; i < 30000 && !opening; ++i) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(fds, ec)) {
            std::error_code link_ec;
            if (fs::read_symlink(entry.path(), link_ec) == want) opening = true;
        }
        if (!opening) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(opening) << "the track was never opened";
    kill(pid, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 60000 && ended == 0; ++i) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "SIGTERM did not end the program within a minute";
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "status " << status << "; " << toskavel_test::read_file(err);
    EXPECT_EQ(toskavel_test::read_file(err), "");
}

TEST_F(ToskavelProgram, ScenarioRefusals) {
    toskavel_test::TempDir dir;
    ASSERT_EQ(run_tool("toskavel-make-sample", {(dir / "root").string(), (dir / "manifest").string()}).status, 0);
    const std::string vale = (dir / "root/Scenario/Vale").string();
    // Lists name sides 1 to 7: 0 and 8 lie outside, and every item is a number.
    for (const char* list : {"0", "8", "2,x", "", "1,,2"}) {
        const auto run = run_tool("toskavel", {"--scenario", vale, "--no-audio", "--ai-sides", list});
        EXPECT_EQ(run.status, 1) << list;
        EXPECT_EQ(run.err, std::string("toskavel: --ai-sides: invalid side list '") + list + "'\n");
    }
}

}  // namespace
