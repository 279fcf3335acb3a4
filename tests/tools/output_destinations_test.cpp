// Every program that writes an output a person names, with the path naming
// a descriptor the shell set up: the output goes into it where it stands (a
// log appended to keeps its earlier lines and stays the same file), and one
// open only for reading or closed is refused with the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/sample/sample_campaign.h"
#include "tests/sample/sample_scenario.h"
#include "tests/support/files.h"
#include "tests/support/report_destinations.h"

namespace {

using namespace toskavel_test;
namespace fs = std::filesystem;

const TempDir& sample() {
    static TempDir* dir = [] {
        auto* d = new TempDir;
        const ToolRun r =
            run_tool("toskavel-make-sample", {(d->path() / "root").string(), (d->path() / "manifest").string()});
        EXPECT_EQ(r.status, 0) << r.err;
        return d;
    }();
    return *dir;
}

std::string vale() { return (sample().path() / "root" / kSampleScenarioDir).string(); }

bool built(const std::string& program) { return access(tool_path(program).c_str(), X_OK) == 0; }

// The bytes the program writes to a file of its own: what every descriptor
// must get.
std::string output_to_a_file(const OutputProgram& p) {
    TempDir dir;
    const ToolRun r = run_shell_in(dir.path(), "\"$@\" out.bin", p.command);
    EXPECT_EQ(r.status, 0) << r.err;
    return read_file(dir / "out.bin");
}

void check(const OutputProgram& p, const std::string& magic) {
    const std::string output = output_to_a_file(p);
    ASSERT_TRUE(output.starts_with(magic)) << output.substr(0, 16);
    // The refusals and the log cases tell a short output from a whole one.
    ASSERT_GT(output.size(), 64u);
    check_output_into_descriptors(p, output);
}

TEST(OutputDestinations, MapviewPicture) {
    OutputProgram p;
    p.command = program_argv(tool_path("toskavel-mapview"), {vale(), "--dump-ppm"});
    p.name = "toskavel-mapview";
    p.cannot = "cannot write ";
    p.prints = true;
    check(p, "P6\n640 480\n255\n");
}

TEST(OutputDestinations, ViewDump) {
    if (!built("toskavel-view")) GTEST_SKIP() << "toskavel-view is built only with SDL2";
    OutputProgram p;
    p.command = program_argv(tool_path("toskavel-view"), {vale() + "/Strat_L.bmp", "--dump"});
    p.name = "toskavel-view";
    p.cannot = "cannot write ";
    p.prints = true;
    check(p, "P6\n");
}

TEST(OutputDestinations, ScnSave) {
    OutputProgram p;
    p.command = program_argv(tool_path("toskavel-scn"),
                             {vale(), "--turns", "4", "--ai-sides", "1,2,3,4", "--diplomacy", "--save"});
    p.name = "toskavel-scn";
    p.cannot = "cannot write save ";
    p.prints = true;
    check(p, "TKSV");
}

// The game on SDL's dummy drivers, its per-user folders in a folder of the
// test's, ended as soon as SDL has taken SIGTERM (which it turns into a
// quit): a watcher forked before the game replaces this script in the same
// process, so that the game keeps the shell's process number and
// descriptors.
const char* const kEndOnceStarted =
    "import os, signal, sys, time\n"
    "game = os.getpid()\n"
    "if os.fork() == 0:\n"
    "    os.closerange(0, 1024)\n"
    "    end = time.monotonic() + 60\n"
    "    while time.monotonic() < end:\n"
    "        try:\n"
    "            with open('/proc/%d/status' % game) as f:\n"
    "                caught = [int(l.split()[1], 16) for l in f if l.startswith('SigCgt:')][0]\n"
    "        except OSError:\n"
    "            os._exit(0)\n"
    "        if caught & (1 << (signal.SIGTERM - 1)):\n"
    "            os.kill(game, signal.SIGTERM)\n"
    "            os._exit(0)\n"
    "        time.sleep(0.02)\n"
    "    os._exit(0)\n"
    "env = dict(os.environ, SDL_VIDEODRIVER='dummy', SDL_RENDER_DRIVER='software', SDL_AUDIODRIVER='dummy')\n"
    "for k in ('DISPLAY', 'WAYLAND_DISPLAY'):\n"
    "    env.pop(k, None)\n"
    "for k in ('XDG_CACHE_HOME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_STATE_HOME'):\n"
    "    env[k] = os.path.join(sys.argv[1], k)\n"
    "os.execve(sys.argv[2], sys.argv[2:], env)\n";

TEST(OutputDestinations, TheGamesSave) {
    if (!built("toskavel")) GTEST_SKIP() << "the game is built only with SDL2";
    TempDir user;
    OutputProgram p;
    p.command = {"/usr/bin/python3",
                 "-c",
                 kEndOnceStarted,
                 user.path().string(),
                 tool_path("toskavel"),
                 "--scenario",
                 vale(),
                 "--ai-sides",
                 "2,3,4",
                 "--no-audio",
                 "--save"};
    p.name = "toskavel";
    p.cannot = "cannot write save ";
    p.chatter = "toskavel: renderer=software\n";
    p.sdl = true;
    check(p, "TKSV");
}

// Standard output on a full disk: every program that prints to it says so
// in one line with the system's reason and does not end as if all went
// well; a status that already tells a failure stays.
TEST(OutputDestinations, StandardOutputThatCannotBeWritten) {
    const std::string root = (sample().path() / "root").string();
    // The sample root less one file its manifest lists, so the check prints.
    TempDir short_root;
    ASSERT_EQ(run_host_program("/bin/cp", {"-R", root, (short_root.path() / "root").string()}).status, 0);
    fs::remove(short_root.path() / "root" / "Default.rul");
    TempDir out;
    const std::string report = ": cannot write the report to standard output: No space left on device\n";
    struct Case {
        std::string program;
        std::vector<std::string> args;
        int status;  // with standard output that takes everything
        std::string line;
    } cases[] = {
        {"toskavel-manifest-check",
         {(short_root.path() / "root").string(), (sample().path() / "manifest").string()},
         1,
         "toskavel-manifest-check" + report},
        {"toskavel-scn", {vale()}, 0, "toskavel-scn" + report},
        {"toskavel-scn", {vale(), "--turns", "2", "--ai-sides", "1,2"}, 0, "toskavel-scn" + report},
        {"toskavel-campaign", {"--list", root + "/" + kSampleCampaignDir}, 0, "toskavel-campaign" + report},
        {"toskavel-records", {root + "/Hero/Paladin.HER"}, 0, "toskavel-records" + report},
        {"toskavel-res", {root + "/Data/VSTI.Res"}, 0, "toskavel-res" + report},
        {"toskavel-rules", {root + "/Default.rul"}, 0, "toskavel-rules" + report},
        {"toskavel-combat", {"--seed", "17"}, 0, "toskavel-combat" + report},
        {"toskavel-ui", {"--credits"}, 0, "toskavel-ui" + report},
        {"toskavel-mapview", {vale(), "--dump-ppm", (out / "map.ppm").string()}, 0, "toskavel-mapview" + report},
        {"toskavel-view",
         {root + "/Picts/Town.PCX", "--dump", (out / "town.ppm").string()},
         0,
         "toskavel-view" + report},
        {"toskavel-probe", {"--help"}, 0, "toskavel-probe" + report},
        {"toskavel-probe", {}, 0, "toskavel-probe: write failed: standard output: No space left on device\n"},
        {"toskavel",
         {"--version"},
         0,
         "toskavel: cannot write the version to standard output: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + (c.args.empty() ? "" : " " + c.args[0]));
        if (!built(c.program)) continue;  // the programs of SDL, in a build without it
        const ToolRun whole = run_tool(c.program, c.args);
        ASSERT_EQ(whole.status, c.status) << whole.err;
        ASSERT_NE(whole.out, "");
        const ToolRun full = run_shell_in(out.path(), "\"$@\" > /dev/full", program_argv(tool_path(c.program), c.args));
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, c.line);
    }
}

}  // namespace
