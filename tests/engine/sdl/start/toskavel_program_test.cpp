// The engine program as a user starts it: its command-line modes, refusals
// and exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "lib/core/text.h"
#include "lib/frontend/frontend_session.h"
#include "tests/support/files.h"
#include "tests/support/lake_variant.h"
#include "tests/support/new_game.h"
#include "tests/support/ogg_tracks.h"
#include "tests/support/record_bytes.h"
#include "tests/support/records_digest_model.h"
#include "tests/support/save_bytes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using toskavel_test::run_tool;

// SDL's version as pkg-config reports the installed library.
std::string sdl_version() {
    FILE* p = popen(TOSKAVEL_TEST_PKG_CONFIG " --modversion sdl2", "r");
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
        {{"--data", "/nonexistent/root"},
         "toskavel: cannot open data root '/nonexistent/root': No such file or directory\n"},
        // Names that hold what a terminal acts on are shown escaped: one
        // line, no colour change.
        {{"--bogus\x1b[31m\nforged"}, "toskavel: unknown argument '--bogus\\x1b[31m\\nforged'\n"},
        {{"--music", "7\x1b[2J"}, "toskavel: --music: expected track 1..99, got '7\\x1b[2J'\n"},
        {{"--scenario", "/nonexistent/s", "--ai-difficulty", "\t4\x7f"},
         "toskavel: --ai-difficulty: expected integer 1..3, got '\\t4\\x7f'\n"},
        {{"--data", "/nonexistent/r\x1b]0;owned\x07\noot"},
         "toskavel: cannot open data root '/nonexistent/r\\x1b]0;owned\\x07\\noot': No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const auto run = run_tool("toskavel", c.args);
        EXPECT_EQ(run.status, 1) << c.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

// A folder without a map is no scenario (the map file is the one a
// scenario cannot do without: status 1, named as missing); music is looked
// up in it all the same, before the game is opened.
TEST_F(ToskavelProgram, SoundIsOptionalAndTracksAreLookedUp) {
    toskavel_test::TempDir dir;
    toskavel_test::write_file(dir.path() / "root" / "Data" / "readme.txt", "x");
    const std::string root = (dir.path() / "root").string();
    const std::string refused =
        "toskavel: cannot open scenario '" + root + "': '" + root + "/MAP.DAT': No such file or directory\n";
    auto run = run_tool("toskavel", {"--scenario", root, "--music", "5"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "toskavel: --music 5: track not found, no music\n" + refused);
    // A track above the size cap is named as such (a sparse file: no disk).
    toskavel_test::write_file(dir.path() / "root" / "Music" / "Track06.ogg", "OggS");
    fs::resize_file(dir.path() / "root" / "Music" / "Track06.ogg", uint64_t{64} << 20);
    run = run_tool("toskavel", {"--scenario", root, "--music", "6"});
    EXPECT_EQ(run.err, "toskavel: --music 6: track larger than 32 MiB, no music\n" + refused);
    // A track the index leaves out (no regular file) is named with the
    // system's reason, as the other files the engine cannot use are.
    const fs::path music = dir.path() / "root" / "Music";
    ASSERT_EQ(mkfifo((music / "TRACK02.OGG").c_str(), 0600), 0);
    fs::create_directory(music / "Track03.ogg");
    fs::create_symlink("Track04.ogg", music / "Track04.ogg");
    const struct {
        const char* track;
        std::string file;
        const char* why;
    } unusable[] = {
        {"2", "TRACK02.OGG", "not a regular file"},
        {"3", "Track03.ogg", "not a regular file"},
        {"4", "Track04.ogg", "Too many levels of symbolic links"},
    };
    for (const auto& u : unusable) {
        run = toskavel_test::run_tool_within("toskavel", {"--scenario", root, "--music", u.track},
                                             std::chrono::seconds(60));
        EXPECT_EQ(run.err, std::string("toskavel: --music ") + u.track + ": track cannot be opened: '" +
                               (music / u.file).string() + "': " + u.why + ", no music\n" + refused);
    }
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    run = run_tool("toskavel", {"--scenario", root, "--music", "5"});
    EXPECT_EQ(run.err, "toskavel: audio device unavailable, running silent\n" + refused);
    run = run_tool("toskavel", {"--scenario", root, "--no-audio"});
    EXPECT_EQ(run.err, refused);
}

// Whether process pid holds the file open: one of its descriptors links to
// it.
bool holds_open(pid_t pid, const fs::path& file) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code link_ec;
        if (fs::read_symlink(entry.path(), link_ec) == file) return true;
    }
    return false;
}

// Whether process pid has a handler of its own for SIGTERM (its status's
// SigCgt mask). SDL installs one as it starts.
bool catches_sigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// Waits for the end of child pid, a minute at most; its wait status, or -1
// when it did not end (it is killed then).
int wait_end(pid_t pid) {
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 60000 && ended == 0; ++i) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (ended != 0) return status;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The arguments as execv takes them: pointers into `args`, then a null.
std::vector<char*> exec_argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// In a forked child: runs the program on SDL's dummy video with the
// software renderer, its per-user folders in `dir`.
[[noreturn]] void exec_on_dummy_video(const fs::path& dir, std::vector<char*>& argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    for (const char* k : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        setenv(k, (dir / k).c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
}

// Ends the game of child pid by SIGTERM once SDL has taken it (SDL then
// quits the game as a closed window does). Its wait status, or -1 when it
// was not started or ran a minute.
int end_once_up(pid_t pid) {
    if (pid < 0) return -1;
    int status = 0;
    for (int i = 0; i < 60000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        if (catches_sigterm(pid)) {
            kill(pid, SIGTERM);
            return wait_end(pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// SIGTERM while the music track opens, before SDL has started, ends the
// program as it ends any other, instead of becoming a quit event that
// nothing reads until the open is over. The program is stopped once it
// holds the track open and looked at while it stands still: when SDL has
// not taken SIGTERM yet, the signal is sent then, whatever the machine's
// speed; a run already past the open (SDL has taken SIGTERM) is ended and
// started again. Forged page headers after the track add to the open the
// page search's checksums (up to four times the bytes it has read).
TEST_F(ToskavelProgram, SigtermWhileTheMusicOpensEndsTheProgram) {
    toskavel_test::TempDir dir;
    const fs::path track = dir / "root" / "MUSIC" / "Track01.ogg";
    fs::create_directories(track.parent_path());
    ASSERT_TRUE(toskavel_test::make_ogg(track, 44100, 2, 0.5));
    std::string bytes = toskavel_test::read_file(track);
    // "OggS", version 0, no flags, then 0xff: each claims a whole page.
    std::string unit("OggS\0\0", 6);
    unit.append(26, '\xff');
    while (bytes.size() + unit.size() < (uint64_t{30} << 20)) bytes += unit;
    toskavel_test::write_file(track, bytes);
    std::vector<std::string> args = toskavel_test::program_argv(toskavel_test::tool_path("toskavel"),
                                                                {"--data", (dir / "root").string(), "--music", "1"});
    const std::string err = (dir / "err.txt").string();
    std::vector<char*> argv = exec_argv(args);
    const fs::path want = fs::canonical(track);
    int runs = 0;
    bool signalled = false;
    for (; runs < 50 && !signalled; ++runs) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        unsetenv("SDL_VIDEODRIVER");
        ASSERT_EQ(spawned, 0);
        // Until the track is open (the page search or vorbisfile reads it),
        // a minute at most.
        int status = 0;
        bool opened = false;
        for (int i = 0; i < 600000 && !opened; ++i) {
            opened = holds_open(pid, want);
            if (opened) break;
            const pid_t ended = waitpid(pid, &status, WNOHANG);
            ASSERT_EQ(ended, 0) << "the program ended before it opened the track: status " << status << "; "
                                << toskavel_test::read_file(err);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        if (!opened) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the track was never opened; " << toskavel_test::read_file(err);
        }
        ASSERT_EQ(kill(pid, SIGSTOP), 0);
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status << "; " << toskavel_test::read_file(err);
        if (catches_sigterm(pid)) {
            // Past the open: SDL runs.
            kill(pid, SIGKILL);
            kill(pid, SIGCONT);
            waitpid(pid, &status, 0);
            continue;
        }
        signalled = true;
        kill(pid, SIGTERM);
        kill(pid, SIGCONT);
        status = wait_end(pid);
        ASSERT_NE(status, -1) << "SIGTERM did not end the program within a minute";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
            << "status " << status << "; " << toskavel_test::read_file(err);
        EXPECT_EQ(toskavel_test::read_file(err), "");
    }
    EXPECT_TRUE(signalled) << "in " << runs << " runs the program was never seen opening the track before SDL";
}

// Runs the game on Vale on SDL's dummy drivers, its per-user folders in
// `dir`, with --save `save` and --stats; its standard output and error go
// to files in `dir`, or (out_gone, err_gone) into a pipe whose reader has
// left before the game starts, as the shell hands one over. The game is
// ended by SIGTERM once SDL has taken it (SDL then quits the game as a
// closed window does). The wait status, or -1 when it ran a minute.
int run_ended_game(const fs::path& dir, const std::string& vale, const fs::path& save, bool out_gone, bool err_gone) {
    std::vector<std::string> args = toskavel_test::program_argv(
        toskavel_test::tool_path("toskavel"),
        {"--scenario", vale, "--ai-sides", "2,3,4", "--no-audio", "--stats", "--save", save.string()});
    std::vector<char*> argv = exec_argv(args);
    int gone[2];
    if (pipe2(gone, O_CLOEXEC) != 0) return -1;
    close(gone[0]);
    const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out_fd = out_gone ? gone[1] : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err_fd = err_gone ? gone[1] : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out_fd < 0 || err_fd < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
        signal(SIGPIPE, SIG_DFL);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        exec_on_dummy_video(dir, argv);
    }
    close(gone[1]);
    return end_once_up(pid);
}

// A reader of the game's messages that has left (`toskavel ... 2>&1 | head
// -0`) costs the messages, never the game: it ends as asked, with status 0,
// and writes the save a run whose messages go to files writes.
TEST_F(ToskavelProgram, AGameWhoseMessagesNobodyReadsStillSaves) {
    toskavel_test::TempDir dir;
    ASSERT_EQ(run_tool("toskavel-make-sample", {(dir / "root").string(), (dir / "manifest").string()}).status, 0);
    const std::string vale = (dir / "root/Scenario/Vale").string();
    const int kept = run_ended_game(dir.path(), vale, dir / "read.sav", false, false);
    ASSERT_TRUE(WIFEXITED(kept) && WEXITSTATUS(kept) == 0) << "status " << kept;
    const std::string expected = toskavel_test::read_file(dir / "read.sav");
    ASSERT_EQ(expected.substr(0, 4), "TKSV");
    ASSERT_NE(toskavel_test::read_file(dir / "out.txt").find("toskavel --stats:"), std::string::npos);
    ASSERT_NE(toskavel_test::read_file(dir / "err.txt").find("toskavel: renderer="), std::string::npos);
    const struct {
        const char* gone;
        bool out, err;
    } cases[] = {{"standard output", true, false}, {"standard error", false, true}, {"both", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gone);
        const fs::path save = dir / "unread.sav";
        fs::remove(save);
        const int status = run_ended_game(dir.path(), vale, save, c.out, c.err);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "status " << status << (WIFSIGNALED(status) ? ", killed by signal " : "")
            << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_TRUE(toskavel_test::read_file(save) == expected) << "the save is not the one the game writes";
    }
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

// A pid that belonged to a process that has ended.
pid_t dead_pid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    int st = 0;
    waitpid(pid, &st, 0);
    return pid;
}

void age(const std::filesystem::path& p, int seconds) {
    const timespec then{std::time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// Killed runs leave the writer's temporaries beside the save and random-map
// folders in the cache; the next start removes those, and only those.
TEST_F(ToskavelProgram, AStartRemovesWhatKilledRunsLeft) {
    namespace fs = std::filesystem;
    toskavel_test::TempDir dir;
    const fs::path saves = dir / "saves", maps = dir / "cache/toskavel";
    fs::create_directories(saves);
    fs::create_directories(maps);
    toskavel_test::write_file(dir / "victim", std::string("keep"));
    toskavel_test::write_file(dir / "victim-folder/inside", std::string("keep"));
    const std::string dead = std::to_string(dead_pid()), live = std::to_string(getpid());

    struct Entry {
        std::string name;
        int age;  // seconds
        bool link, removed;
    } entries[] = {
        {".toskavel-save-Ab12Cd", 120, false, true},
        {".toskavel-save-young1", 5, false, false},
        {".toskavel-save-linked", 120, true, false},
        {".toskavel-save-longer-name", 120, false, false},
        {"game.sav", 120, false, false},
        {"notes.txt", 120, false, false},
    };
    for (const Entry& e : entries) {
        const fs::path p = saves / e.name;
        if (e.link)
            fs::create_symlink(dir / "victim", p);
        else
            toskavel_test::write_file(p, std::string("x"));
        age(p, e.age);
    }
    struct Map {
        std::string name;
        bool link, removed;
    } folders[] = {
        {"random-map-" + dead + "-q1w2e3", false, true}, {"random-map-" + live + "-r4t5y6", false, false},
        {"random-map-" + dead + "-linkto", true, false}, {"random-map-u7i8o9", false, false},
        {"other-" + dead + "-a1s2d3", false, false},
    };
    for (const Map& m : folders) {
        if (m.link) {
            fs::create_directory_symlink(dir / "victim-folder", maps / m.name);
            continue;
        }
        toskavel_test::write_file(maps / m.name / "MAP.DAT", std::string("m"));
        // A link inside a dead game's folder goes with it; its target stays.
        fs::create_symlink(dir / "victim", maps / m.name / "SIDES.DAT");
    }

    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    const auto run = run_tool(
        "toskavel", {"--scenario", (dir / "missing").string(), "--save", (saves / "game.sav").string(), "--no-audio"});
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(run.status, 1) << run.err;
    for (const Entry& e : entries) {
        EXPECT_EQ(!fs::exists(fs::symlink_status(saves / e.name)), e.removed) << e.name;
    }
    for (const Map& m : folders) EXPECT_EQ(!fs::exists(fs::symlink_status(maps / m.name)), m.removed) << m.name;
    EXPECT_EQ(toskavel_test::read_file(dir / "victim"), "keep");
    EXPECT_EQ(toskavel_test::read_file(dir / "victim-folder/inside"), "keep");
}

// A save that goes into a pipe or a device never has a temporary beside it,
// so the folder it sits in (for /dev/stdout, /dev) is left alone.
TEST_F(ToskavelProgram, AStartSweepsNothingBesideASaveThatIsNoFile) {
    namespace fs = std::filesystem;
    toskavel_test::TempDir dir;
    const fs::path saves = dir / "saves";
    fs::create_directories(saves);
    ASSERT_EQ(mkfifo((saves / "pipe").c_str(), 0600), 0);
    toskavel_test::write_file(saves / ".toskavel-save-Ab12Cd", std::string("x"));
    age(saves / ".toskavel-save-Ab12Cd", 120);
    const auto run = run_tool(
        "toskavel", {"--scenario", (dir / "missing").string(), "--save", (saves / "pipe").string(), "--no-audio"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(fs::exists(saves / ".toskavel-save-Ab12Cd"));
}

// A scenario folder whose map file cannot be used: the line names the
// file and what is wrong with it, or the folder's own fault.
TEST_F(ToskavelProgram, AScenarioThatCannotBeOpenedNamesItsFileAndWhy) {
    namespace fs = std::filesystem;
    toskavel_test::TempDir dir;
    ASSERT_EQ(run_tool("toskavel-make-sample", {(dir / "root").string(), (dir / "manifest").string()}).status, 0);
    const fs::path vale = dir / "root/Scenario/Vale";
    std::string map_name;
    for (const auto& e : fs::directory_iterator(vale))
        if (toskavel_text::equal_fold(e.path().filename().string(), "MAP.DAT")) map_name = e.path().filename();
    ASSERT_FALSE(map_name.empty());
    struct Case {
        std::string name;
        void (*make)(const fs::path& map);
        std::string why;  // after the map file's path
    } cases[] = {
        {"pipe", [](const fs::path& m) { ASSERT_EQ(mkfifo(m.c_str(), 0600), 0); }, "not a regular file"},
        {"device", [](const fs::path& m) { fs::create_symlink("/dev/zero", m); }, "not a regular file"},
        {"loop", [](const fs::path& m) { fs::create_symlink(m.filename(), m); }, "Too many levels of symbolic links"},
        {"folder", [](const fs::path& m) { fs::create_directory(m); }, "not a regular file"},
        {"short", [](const fs::path& m) { toskavel_test::write_file(m, std::string(10, 'x')); }, "truncated input"},
        {"zero size", [](const fs::path& m) { toskavel_test::write_file(m, std::string(18, '\0')); }, "invalid data"},
        // Sparse: far above the largest map (18 + 65,535 x 10 bytes).
        {"too large",
         [](const fs::path& m) {
             toskavel_test::write_file(m, std::string());
             fs::resize_file(m, uint64_t{200} << 20);
         },
         "too large: 209715200 bytes, at most 655368"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = dir / ("copy-" + std::to_string(&c - cases));
        fs::copy(vale, copy, fs::copy_options::recursive);
        fs::remove(copy / map_name);
        c.make(copy / map_name);
        const auto run = run_tool("toskavel", {"--scenario", copy.string(), "--no-audio"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "toskavel: cannot open scenario '" + copy.string() + "': '" + (copy / map_name).string() +
                               "': " + c.why + "\n");
    }
    // The folder itself: missing, or a file.
    toskavel_test::write_file(dir / "a-file", std::string("x"));
    for (const auto& [path, why] :
         {std::pair<std::string, std::string>{(dir / "nowhere").string(), "No such file or directory"},
          {(dir / "a-file").string(), "Not a directory"}}) {
        const auto run = run_tool("toskavel", {"--scenario", path, "--no-audio"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "toskavel: cannot open scenario '" + path + "': " + why + "\n");
    }
}

// A scenario that opens but whose cities or sides cannot make a game: the
// line names the file and what is wrong with it after the reason.
TEST_F(ToskavelProgram, AGameThatCannotStartNamesTheCityOrSideFile) {
    namespace fs = std::filesystem;
    toskavel_test::TempDir dir;
    ASSERT_EQ(run_tool("toskavel-make-sample", {(dir / "root").string(), (dir / "manifest").string()}).status, 0);
    const fs::path vale = dir / "root/Scenario/Vale";
    struct Case {
        std::string file;
        uint64_t size;  // the damaged file's
        std::string why;
    } cases[] = {
        {"CITY.DAT", 3, "truncated input"},
        {"SIDES.DAT", 4067, "truncated input"},
        {"SIDES.DAT", 4069, "invalid data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.size));
        const fs::path copy = dir / ("copy-" + std::to_string(&c - cases));
        fs::copy(vale, copy, fs::copy_options::recursive);
        fs::path file;
        for (const auto& e : fs::directory_iterator(copy))
            if (toskavel_text::equal_fold(e.path().filename().string(), c.file)) file = e.path();
        ASSERT_FALSE(file.empty());
        fs::resize_file(file, c.size);
        const auto run = run_tool("toskavel", {"--scenario", copy.string(), "--no-audio"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "toskavel: cannot start a game on scenario '" + copy.string() + "': invalid data: '" +
                               file.string() + "': " + c.why + "\n");
    }
}

// A data root given with --data that cannot be indexed: the folder that
// failed and the system's reason.
TEST_F(ToskavelProgram, ADataRootThatCannotBeReadNamesTheFolder) {
    namespace fs = std::filesystem;
    toskavel_test::TempDir dir;
    toskavel_test::write_file(dir / "file-root", std::string("x"));
    auto run = run_tool("toskavel", {"--data", (dir / "file-root").string(), "--no-audio"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "toskavel: cannot open data root '" + (dir / "file-root").string() + "': Not a directory\n");
    // A folder inside the root that its owner closed: only a user whom
    // permissions bind sees it fail.
    const fs::path root = dir / "root";
    toskavel_test::write_file(root / "Scenario/Vale/MAP.DAT", std::string("x"));
    fs::create_directories(root / "Closed");
    fs::permissions(root / "Closed", fs::perms::none);
    fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    fs::permissions(root, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    const auto u =
        toskavel_test::run_tool_unprivileged("toskavel", {"--data", root.string(), "--no-audio"}, dir.path());
    fs::permissions(root / "Closed", fs::perms::owner_all);
    if (!u.ran) GTEST_SKIP() << u.why;
    EXPECT_EQ(u.run.status, 1);
    EXPECT_EQ(u.run.err, "toskavel: cannot open data root '" + root.string() + "': cannot read folder '" +
                             (root / "Closed").string() + "': Permission denied\n");
}

// A save of `scenario` as the game writes it, at `path`; `ruins` are the
// searched ruins' first byte.
void write_library_save(const std::string& scenario, const std::filesystem::path& path, uint8_t ruins) {
    auto fs = std::make_unique<toskavel_frontend_session>();
    toskavel_frontend_opts o{};
    o.scenario_dir = scenario.c_str();
    o.seed = 3;
    o.start_gold = 100;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
    fs->ruins_searched.bits[0] = ruins;
    ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(fs.get());
}

struct LoadRefusal {
    std::string save, why;
};

// Each save of `dir`, loaded on `vale`, stops the program with its reason.
// A save that loads would run the game until it is stopped: the minute's
// limit ends such a run as a failure.
void expect_load_refusals(const std::filesystem::path& dir, const std::string& vale,
                          const std::vector<LoadRefusal>& cases) {
    for (const LoadRefusal& c : cases) {
        const std::string save = (dir / c.save).string();
        const auto run = toskavel_test::run_tool_within("toskavel", {"--scenario", vale, "--load", save, "--no-audio"},
                                                        std::chrono::seconds(60));
        EXPECT_EQ(run.status, 1) << c.save;
        EXPECT_EQ(run.err, "toskavel: cannot load saved game '" + save + "': " + c.why + "\n");
    }
}

// --load names the save and what is wrong with it; a save made on another
// scenario says so rather than blaming the scenario.
TEST_F(ToskavelProgram, LoadNamesTheSaveAndWhatIsWrong) {
    namespace fs = std::filesystem;
    toskavel_test::TempDir dir;
    ASSERT_EQ(run_tool("toskavel-make-sample", {(dir / "root").string(), (dir / "manifest").string()}).status, 0);
    const std::string vale = (dir / "root/Scenario/Vale").string(), realm = (dir / "root/Scenario/Realm").string();
    // A save of Realm, from the library as the game writes it.
    write_library_save(realm, dir / "realm.sav", 0);
    ASSERT_EQ(mkfifo((dir / "pipe.sav").c_str(), 0600), 0);
    toskavel_test::write_file(dir / "garbage.sav", std::string(200, 'x'));
    toskavel_test::write_file(dir / "huge.sav", std::string());
    fs::resize_file(dir / "huge.sav", uint64_t{17} << 20);
    expect_load_refusals(dir.path(), vale,
                         {
                             {"missing.sav", "No such file or directory"},
                             {"pipe.sav", "not a regular file"},
                             {"garbage.sav", "not a saved game, or a damaged one"},
                             {"huge.sav", "too large: 17825792 bytes, at most 16777216"},
                             {"realm.sav", "it was not saved from scenario '" + vale + "'"},
                         });
}

// --scenario X --load of a save made from a scenario with the same map size
// that is not X: refused with the save's name and the reason, in the words
// toskavel-scn uses. X is a copy of the save's scenario with a side the
// save has alive made inactive, or with its first city renamed.
TEST_F(ToskavelProgram, LoadRefusesASaveOfAnotherScenarioWithTheReason) {
    namespace fs = std::filesystem;
    toskavel_test::TempDir dir;
    ASSERT_EQ(run_tool("toskavel-make-sample", {(dir / "root").string(), (dir / "manifest").string()}).status, 0);
    const std::string vale = (dir / "root/Scenario/Vale").string();
    write_library_save(vale, dir / "vale.sav", 0);
    const auto copy_with = [&](const std::string& to, const char* name, const std::function<void(std::string&)>& edit) {
        fs::copy(vale, dir / to, fs::copy_options::recursive);
        for (const auto& e : fs::directory_iterator(dir / to))
            if (toskavel_text::equal_fold(e.path().filename().string(), name)) {
                std::string bytes = toskavel_test::read_file(e.path());
                edit(bytes);
                toskavel_test::write_file(e.path(), bytes);
            }
    };
    // The last side a new game of Vale has alive: its SIDES.DAT's last
    // active record among 1..7.
    int last = 0;
    copy_with("fewer", "SIDES.DAT", [&](std::string& b) {
        for (int i = 1; i < 8; ++i)
            if (b.at(452u * i) != 0) last = i;
        b.at(452u * last) = 0;
    });
    ASSERT_GT(last, 1);
    copy_with("renamed", "CITY.DAT", [](std::string& b) { b.at(2) = b.at(2) == 'Q' ? 'R' : 'Q'; });
    expect_load_refusals(
        dir.path(), (dir / "fewer").string(),
        {{"vale.sav", "made from another scenario (side " + std::to_string(last) + " is not in this one)"}});
    expect_load_refusals(dir.path(), (dir / "renamed").string(),
                         {{"vale.sav", "made from another scenario (its cities differ)"}});
}

// A save with one damaged part is damaged, not another scenario's: the
// message names the part. Saves are made by the library as the game writes
// them, then cut or altered here with the container's digests made right
// again by an encoder of the test's own (SHA-256 from Python's hashlib).
TEST_F(ToskavelProgram, LoadTellsADamagedPartFromAnotherScenario) {
    toskavel_test::TempDir dir;
    ASSERT_EQ(run_tool("toskavel-make-sample", {(dir / "root").string(), (dir / "manifest").string()}).status, 0);
    const std::string vale = (dir / "root/Scenario/Vale").string(), realm = (dir / "root/Scenario/Realm").string();
    write_library_save(vale, dir / "vale.sav", 1);
    write_library_save(realm, dir / "realm.sav", 1);
    // Rewrites a container: section `type` replaced by the expression's
    // bytes (s is the old section), every digest computed again, unless
    // keep_digest.
    const auto rewrite = [&](const std::string& from, const std::string& to, int type, const std::string& expr,
                             bool keep_digest = false) {
        const std::string script =
            "import hashlib,struct,sys\n"
            "d=open(sys.argv[1],'rb').read(); n=struct.unpack_from('<H',d,6)[0]\n"
            "ents=[struct.unpack_from('<HII32s',d,8+42*i) for i in range(n)]\n"
            "secs=[]\n"
            "for t,o,l,g in ents:\n"
            "  s=d[o:o+l]\n"
            "  if t==" +
            std::to_string(type) + ": s=" + expr +
            "\n"
            "  secs.append((t,s,g))\n"
            "out=b'TKSV'+struct.pack('<HH',1,n); at=8+42*n; body=b''\n"
            "for t,s,g in secs:\n"
            "  out+=struct.pack('<HII',t,at,len(s))+(g if " +
            (keep_digest ? std::string("True") : std::string("False")) +
            " else hashlib.sha256(s).digest()); at+=len(s); body+=s\n"
            "open(sys.argv[2],'wb').write(out+body)\n";
        toskavel_test::write_file(dir / "rewrite.py", script);
        const auto r = toskavel_test::run_host_program(
            "/usr/bin/python3", {(dir / "rewrite.py").string(), (dir / from).string(), (dir / to).string()});
        ASSERT_EQ(r.status, 0) << r.err;
    };
    rewrite("vale.sav", "ruins31.sav", 9, "s[:31]");
    rewrite("vale.sav", "diplomacy.sav", 6, "b'XXXX'+s[4:]");
    rewrite("vale.sav", "game.sav", 1, "s[:-1]");
    rewrite("vale.sav", "digest.sav", 9, "bytes([s[0]^1])+s[1:]", true);
    rewrite("vale.sav", "newer.sav", 1, "s[:4]+bytes([9,0])+s[6:]");
    const std::string whole = toskavel_test::read_file(dir / "vale.sav");
    toskavel_test::write_file(dir / "cut.sav", whole.substr(0, whole.size() - 10));
    expect_load_refusals(dir.path(), vale,
                         {
                             {"ruins31.sav", "its searched ruins are damaged"},
                             {"diplomacy.sav", "its diplomacy is damaged"},
                             {"game.sav", "its game state is damaged"},
                             {"digest.sav", "its searched ruins are damaged"},
                             {"newer.sav", "it was written by a newer version of the program"},
                             {"cut.sav", "the file is cut short"},
                             {"realm.sav", "it was not saved from scenario '" + vale + "'"},
                         });
    // A whole save with a byte, or a second save, after it: the file is
    // no one save.
    toskavel_test::write_file(dir / "byte.sav", whole + '\0');
    toskavel_test::write_file(dir / "twice.sav", whole + whole);
    expect_load_refusals(dir.path(), vale,
                         {
                             {"byte.sav", "bytes follow the saved game"},
                             {"twice.sav", "bytes follow the saved game"},
                         });
    // The rewriter itself keeps a whole save whole: it loads (and the game
    // runs until it is stopped), so the refusals above are the damage's.
    rewrite("vale.sav", "same.sav", 9, "s");
    EXPECT_TRUE(toskavel_test::read_file(dir / "same.sav") == whole) << "the rewriter changed a whole save";
}

// Runs `toskavel ARGS --no-audio` on SDL's dummy drivers, its per-user
// folders in `dir`, standard error into `err`, and ends the game by SIGTERM
// once SDL has taken it (everything said before the game ran is written by
// then). The wait status, or -1 when it ran a minute.
int run_game_until_up(const fs::path& dir, std::vector<std::string> args, const fs::path& err) {
    args.push_back("--no-audio");
    std::vector<std::string> argv_s = toskavel_test::program_argv(toskavel_test::tool_path("toskavel"), args);
    std::vector<char*> argv = exec_argv(argv_s);
    const pid_t pid = fork();
    if (pid == 0) {
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err_fd < 0 || dup2(err_fd, 2) < 0) _exit(126);
        exec_on_dummy_video(dir, argv);
    }
    return end_once_up(pid);
}

// A game played with the sample data root's records and "Default.rul",
// loaded with `--scenario` on a copy of its folder outside any data root:
// the game says on standard error what it goes on without, before it
// plays, and its save still names the records the game was played with.
// A damaged record of them is named as such.
TEST_F(ToskavelProgram, LoadSaysWhatRecordsTheGameGoesOnWithout) {
    toskavel_test::TempDir dir;
    ASSERT_EQ(run_tool("toskavel-make-sample", {(dir / "root").string(), (dir / "manifest").string()}).status, 0);
    const std::string vale = (dir / "root/Scenario/Vale").string(), loose = (dir / "loose/Vale").string();
    fs::create_directories(dir / "loose");
    fs::copy(vale, loose, fs::copy_options::recursive);
    const std::string save = (dir / "vale.sav").string(), again = (dir / "again.sav").string();
    ASSERT_NO_FATAL_FAILURE(toskavel_test::save_new_game(vale, save, (dir / "root").string(), "Default.rul"));
    const std::string named = toskavel_test::sections_of(toskavel_test::read_file(save)).at(13);
    ASSERT_EQ(named,
              "\x01"
              "Default.rul");
    const int status =
        run_game_until_up(dir.path(), {"--scenario", loose, "--load", save, "--save", again}, dir / "err.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const std::string err = toskavel_test::read_file(dir / "err.txt");
    EXPECT_EQ(err.substr(0, err.find('\n') + 1),
              "toskavel: save '" + save +
                  "' was played with a data root's army, hero, spell and item records and the rules "
                  "'Default.rul'; without a data root it goes on without them\n");
    EXPECT_EQ(toskavel_test::sections_of(toskavel_test::read_file(again)).at(13), named);

    const std::string whole = toskavel_test::read_file(save);
    toskavel_test::write_file(dir / "flag2.sav", toskavel_test::with_section(whole, 13, std::string(1, '\x02')));
    toskavel_test::write_file(dir / "twice.sav", toskavel_test::with_section(whole, 13, named, 2));
    toskavel_test::write_file(dir / "ruleless.sav",
                              toskavel_test::with_section(whole, 13, std::string("\0Default.rul", 12)));
    expect_load_refusals(dir.path(), vale,
                         {
                             {"flag2.sav", "its records are damaged"},
                             {"twice.sav", "its records are damaged"},
                             {"ruleless.sav", "its records are damaged"},
                         });
}

// What the window says of the records a game goes on with, before it
// plays, as toskavel-scn says it: a save played without a data root's
// records loaded with one (given, or found above the scenario and named
// as the folder it is), rules that do not read (from the data root found
// above the scenario), a data root whose records of the same names hold
// otherwise than the game's, a rules file whose name a save cannot hold;
// and nothing for a new game with its data root's own records, nor for a
// save loaded with its own, however the rules file is spelt. What the
// game's save names of its records: the rules it played with, under their
// plain name ("\x01" and the name), none when it played on the
// placeholder rules, nothing at all when no save can hold their name.
TEST_F(ToskavelProgram, SaysWhatRecordsTheGameGoesOnWith) {
    toskavel_test::TempDir dir;
    const std::string root = (dir / "root").string(), other = (dir / "other").string();
    ASSERT_EQ(run_tool("toskavel-make-sample", {root, (dir / "manifest").string()}).status, 0);
    ASSERT_EQ(run_tool("toskavel-make-sample", {other, (dir / "other.manifest").string()}).status, 0);
    // The other root's Archers have another strength and moves.
    toskavel_test::write_file(other + "/army/Archers.arm", toskavel_test::other_archers_bytes());
    const std::string tab = "Tab\tRules.rul";
    toskavel_test::write_file(root + "/" + tab, toskavel_test::read_file(root + "/Default.rul"));
    const std::string vale = root + "/Scenario/Vale", bare = (dir / "bare.sav").string(),
                      played = (dir / "played.sav").string(), out = (dir / "out.sav").string();
    ASSERT_EQ(run_tool("toskavel-scn", {vale, "--turns", "2", "--diplomacy", "--save", bare}).status, 0);
    ASSERT_EQ(run_tool("toskavel-scn", {vale, "--turns", "2", "--diplomacy", "--data", root, "--rules", "Default.rul",
                                        "--save", played})
                  .status,
              0);
    const std::string none = "no records section";
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string err;
        std::string named = "";  // section 13 of the save written to `out`; "" for no save
    } cases[] = {
        {"a save without records loaded with a data root",
         {"--data", root, "--scenario", vale, "--load", bare},
         "toskavel: save '" + bare +
             "' was played without a data root's records: it goes on without those of the data root '" + root + "'\n"},
        {"a save without records loaded with the data root above the scenario",
         {"--scenario", vale, "--load", bare},
         "toskavel: save '" + bare +
             "' was played without a data root's records: it goes on without those of the data root '" + root + "'\n"},
        {"rules that are not there",
         {"--scenario", vale, "--rules", "nothere.rul", "--save", out},
         "toskavel: --rules: cannot read or parse 'nothere.rul': '" + root +
             "/nothere.rul': No such file or directory; using the placeholder rules\n",
         "\x01"},
        {"rules that are not there, after ./",
         {"--scenario", vale, "--rules", "./nothere.rul", "--save", out},
         "toskavel: --rules: cannot read or parse './nothere.rul': '" + root +
             "/nothere.rul': No such file or directory; using the placeholder rules\n",
         "\x01"},
        {"other archers of the same name",
         {"--data", other, "--scenario", other + "/Scenario/Vale", "--rules", "Default.rul", "--load", played},
         "toskavel: save '" + played + "' was played with other army records than those of the data root '" + other +
             "': it goes on with the data root's\n"},
        {"the same records", {"--data", root, "--scenario", vale, "--rules", "/Default.rul", "--load", played}, ""},
        {"the same records, the rules after ././",
         {"--data", root, "--scenario", vale, "--rules", "././Default.rul", "--load", played, "--save", out},
         "",
         "\x01"
         "Default.rul"},
        {"a rules file with a tab in its name",
         {"--scenario", vale, "--rules", tab, "--save", out},
         "toskavel: rules file 'Tab\\tRules.rul': a save cannot record its name (it holds a control character): "
         "saves of this game will not name the records it is played with\n",
         none},
        {"a new game with its data root's records",
         {"--scenario", vale, "--rules", "Default.rul", "--save", out},
         "",
         "\x01"
         "Default.rul"},
        {"a new game with its data root's rules after ./",
         {"--scenario", vale, "--rules", "./Default.rul", "--save", out},
         "",
         "\x01"
         "Default.rul"},
        {"a rules file with a tab in its name, not saved", {"--scenario", vale, "--rules", tab}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(out);
        const int status = run_game_until_up(dir.path(), c.args, dir / "err.txt");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        // The renderer the game took is said after; it is no concern here.
        std::string err = toskavel_test::read_file(dir / "err.txt");
        const size_t renderer = err.find("toskavel: renderer=");
        if (renderer != std::string::npos) err.erase(renderer, err.find('\n', renderer) + 1 - renderer);
        EXPECT_EQ(err, c.err);
        if (c.named.empty()) continue;
        const auto sections = toskavel_test::sections_of(toskavel_test::read_file(out));
        EXPECT_EQ(sections.count(13) ? sections.at(13) : none, c.named);
    }
}

// A game played on in legs by the window, each leg on the data root it is
// given (one with an army record more, sorting first, renumbers the army
// kinds): a leg whose records hold otherwise than those its save names
// says so before it plays, and its save names what it played with (checked
// against a model without toskavel), so that the next leg on other records
// says so again and one on the same records as the last says nothing. A
// leg without a data root (the scenario copied outside it) keeps what the
// save names.
TEST_F(ToskavelProgram, EachLegOnOtherRecordsThanItsSavesSaysSo) {
    toskavel_test::TempDir dir;
    const std::string root = (dir / "root").string(), more = (dir / "more").string();
    ASSERT_EQ(run_tool("toskavel-make-sample", {root, (dir / "manifest").string()}).status, 0);
    ASSERT_EQ(run_tool("toskavel-make-sample", {more, (dir / "more.manifest").string()}).status, 0);
    toskavel_test::write_file(more + "/army/Aardvarks.arm", toskavel_test::aardvarks_bytes());
    const std::string loose = (dir / "loose/Vale").string();
    fs::create_directories(dir / "loose");
    fs::copy(root + "/Scenario/Vale", loose, fs::copy_options::recursive);
    const std::string of_root = toskavel_test::sample_record_digests(root),
                      of_more = toskavel_test::sample_record_digests(more);
    ASSERT_NE(of_root, of_more);
    const auto other = [](const std::string& r) {
        return "was played with other army records than those of the data root '" + r +
               "': it goes on with the data root's\n";
    };
    const std::string bare =
        "was played with a data root's army, hero, spell and item records and the rules 'Default.rul'; without a "
        "data root it goes on without them\n";
    struct Leg {
        std::string root;  // "": the copy outside any data root
        std::string said;  // after "toskavel: save 'S' "
        const std::string* held;
    };
    const struct {
        const char* what;
        std::vector<Leg> legs;
    } chains[] = {
        {"ROOT, B, ROOT", {{more, other(more), &of_more}, {root, other(root), &of_root}}},
        {"ROOT, B, B", {{more, other(more), &of_more}, {more, "", &of_more}}},
        {"ROOT, no data root, ROOT", {{"", bare, &of_root}, {root, "", &of_root}}},
    };
    for (const auto& chain : chains) {
        SCOPED_TRACE(chain.what);
        std::string save = (dir / "leg1.sav").string();
        ASSERT_EQ(run_tool("toskavel-scn", {root + "/Scenario/Vale", "--turns", "7", "--diplomacy", "--data", root,
                                            "--rules", "Default.rul", "--save", save})
                      .status,
                  0);
        for (size_t i = 0; i < chain.legs.size(); ++i) {
            const Leg& leg = chain.legs[i];
            SCOPED_TRACE("leg " + std::to_string(i + 2));
            const std::string next = (dir / ("leg" + std::to_string(i + 2) + ".sav")).string();
            std::vector<std::string> args = {"--load", save, "--save", next};
            if (leg.root.empty())
                args.insert(args.begin(), {"--scenario", loose});
            else
                args.insert(args.begin(),
                            {"--data", leg.root, "--scenario", leg.root + "/Scenario/Vale", "--rules", "Default.rul"});
            const int status = run_game_until_up(dir.path(), args, dir / "err.txt");
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            std::string err = toskavel_test::read_file(dir / "err.txt");
            const size_t renderer = err.find("toskavel: renderer=");
            if (renderer != std::string::npos) err.erase(renderer, err.find('\n', renderer) + 1 - renderer);
            EXPECT_EQ(err, leg.said.empty() ? "" : "toskavel: save '" + save + "' " + leg.said);
            const auto sections = toskavel_test::sections_of(toskavel_test::read_file(next));
            EXPECT_EQ(sections.at(13), std::string("\x01") + "Default.rul");
            ASSERT_EQ(sections.count(15), 1u);
            EXPECT_TRUE(sections.at(15) == *leg.held) << "the save does not hold what its leg's records held";
            save = next;
        }
    }
}

// A game begun in the window through the data root's link Scenario/Vale2
// to a variant of Vale kept outside it (a lake added), played on in a
// second window leg opened by the folder's real path or as
// "Scenario/Vale2/.": its save keeps the name Vale2, and LOAD GAME opens
// it in Vale2, on the lake. With the link gone from the data root, the
// second leg saves the folder's own name alone, as before.
TEST_F(ToskavelProgram, ALegOnTheFoldersRealPathKeepsTheNameTheGameWasReachedBy) {
    toskavel_test::TempDir dir;
    const fs::path root = dir / "root", real = dir / "variants" / "Vale", vale2 = root / "Scenario" / "Vale2";
    ASSERT_EQ(run_tool("toskavel-make-sample", {root.string(), (dir / "manifest").string()}).status, 0);
    ASSERT_NO_FATAL_FAILURE(toskavel_test::make_lake_variant(root / "Scenario" / "Vale", real));
    fs::create_directory_symlink(real, vale2);
    const std::string first = (dir / "first.sav").string(), second = (dir / "second.sav").string();
    int status = run_game_until_up(dir.path(), {"--data", root.string(), "--scenario", vale2.string(), "--save", first},
                                   dir / "err.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ASSERT_EQ(toskavel_test::second_name(first), "Vale2");
    const struct {
        const char* what;
        std::string folder;
        bool unlinked;
        const char* second;
    } cases[] = {
        {"the real path", real.string(), false, "Vale2"},
        {"Scenario/Vale2/.", vale2.string() + "/.", false, "Vale2"},
        {"the real path, the link gone", real.string(), true, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unlinked) fs::remove(vale2);
        status = run_game_until_up(dir.path(),
                                   {"--data", root.string(), "--scenario", c.folder, "--load", first, "--save", second},
                                   dir / "err.txt");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(toskavel_test::sections_of(toskavel_test::read_file(second)).at(10), "Vale");
        EXPECT_EQ(toskavel_test::second_name(second), c.second);
        if (c.unlinked) continue;
        const toskavel_test::LoadGameOpened opened = toskavel_test::load_game(root.string(), second);
        EXPECT_EQ(opened.folder, vale2.string());
        EXPECT_TRUE(opened.lake) << "LOAD GAME opened the save without the lake";
    }
}

// The data root's links Scenario/Vale3 -> Vale2 -> a variant of Vale kept
// outside it (a lake added): a game begun in the window through Vale3 and
// played on in a second window leg opened through Vale2 saves Vale2, the
// name that leg was reached by; with Vale3 removed, LOAD GAME opens it in
// Vale2, on the lake.
TEST_F(ToskavelProgram, ALegReachedThroughALinkOfItsOwnKeepsItsOwnName) {
    toskavel_test::TempDir dir;
    const fs::path root = dir / "root", real = dir / "variants" / "Vale";
    const fs::path vale2 = root / "Scenario" / "Vale2", vale3 = root / "Scenario" / "Vale3";
    ASSERT_EQ(run_tool("toskavel-make-sample", {root.string(), (dir / "manifest").string()}).status, 0);
    ASSERT_NO_FATAL_FAILURE(toskavel_test::make_lake_variant(root / "Scenario" / "Vale", real));
    fs::create_directory_symlink(real, vale2);
    fs::create_directory_symlink(vale2, vale3);
    const std::string first = (dir / "first.sav").string(), second = (dir / "second.sav").string();
    int status = run_game_until_up(dir.path(), {"--data", root.string(), "--scenario", vale3.string(), "--save", first},
                                   dir / "err.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ASSERT_EQ(toskavel_test::second_name(first), "Vale3");
    status = run_game_until_up(
        dir.path(), {"--data", root.string(), "--scenario", vale2.string(), "--load", first, "--save", second},
        dir / "err.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(toskavel_test::sections_of(toskavel_test::read_file(second)).at(10), "Vale");
    EXPECT_EQ(toskavel_test::second_name(second), "Vale2");
    fs::remove(vale3);
    const toskavel_test::LoadGameOpened opened = toskavel_test::load_game(root.string(), second);
    EXPECT_EQ(opened.folder, vale2.string());
    EXPECT_TRUE(opened.lake) << "LOAD GAME opened the save without the lake";
}

}  // namespace
