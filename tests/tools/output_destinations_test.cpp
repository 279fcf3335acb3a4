// Every program that writes an output a person names, with the path naming
// a descriptor the shell set up: the output goes into it where it stands (a
// log appended to keeps its earlier lines and stays the same file), and one
// open only for reading or closed is refused with the reason, at the start
// as any output that can never be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/sample/sample_campaign.h"
#include "tests/sample/sample_scenario.h"
#include "tests/support/files.h"
#include "tests/support/game_once_started.h"
#include "tests/support/report_destinations.h"
#include "tests/support/save_bytes.h"
#include "tests/tools/tool_sample.h"

namespace {

using namespace toskavel_test;
namespace fs = std::filesystem;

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

OutputProgram mapview_program() {
    OutputProgram p;
    p.command = program_argv(tool_path("toskavel-mapview"), {vale(), "--dump-ppm"});
    p.name = "toskavel-mapview";
    p.cannot = "cannot write ";
    p.prints = true;
    return p;
}

OutputProgram view_program() {
    OutputProgram p;
    p.command = program_argv(tool_path("toskavel-view"), {vale() + "/Strat_L.bmp", "--dump"});
    p.name = "toskavel-view";
    p.cannot = "cannot write ";
    p.prints = true;
    return p;
}

const std::vector<std::string> kScnTurns = {"--turns", "4", "--ai-sides", "1,2,3,4", "--diplomacy", "--save"};

OutputProgram scn_program() {
    OutputProgram p;
    std::vector<std::string> args = {vale()};
    args.insert(args.end(), kScnTurns.begin(), kScnTurns.end());
    p.command = program_argv(tool_path("toskavel-scn"), args);
    p.name = "toskavel-scn";
    p.cannot = "cannot write save ";
    p.prints = true;
    return p;
}

TEST(OutputDestinations, MapviewPicture) { check(mapview_program(), "P6\n640 480\n255\n"); }

TEST(OutputDestinations, ViewDump) {
    if (!built("toskavel-view")) GTEST_SKIP() << "toskavel-view is built only with SDL2";
    check(view_program(), "P6\n");
}

TEST(OutputDestinations, ScnSave) { check(scn_program(), "TKSV"); }

// `--dump-ppm /dev/stdout 1<> M.ppm` and `--dump /dev/stdout 1<> V.ppm`
// over longer files: one picture each, nothing after it.
TEST(OutputDestinations, PicturesIntoALongerFileEndWhereTheyEnd) {
    for (const OutputProgram& p : {mapview_program(), view_program()}) {
        SCOPED_TRACE(p.name);
        if (!built(p.name)) continue;  // toskavel-view, in a build without SDL
        check_output_ends_the_file(p, output_to_a_file(p), one_netpbm_image);
    }
}

// A named pipe whose reader leaves during the write: every program that
// writes into one tells it in its usual failure line.
TEST(OutputDestinations, NamedPipeWhoseReaderLeaves) {
    for (const OutputProgram& p : {mapview_program(), view_program(), scn_program()}) {
        SCOPED_TRACE(p.name);
        if (!built(p.name)) continue;  // toskavel-view, in a build without SDL
        check_named_pipe_reader_leaves(p);
    }
}

// Two saves into the file the shell holds open on descriptor 3 (truncated
// or appended to): the file is the newest save alone, byte for byte what a
// save of that game into a file of its own gives.
TEST(OutputDestinations, ScnSavesIntoAFileTheShellHoldsOpenLeaveTheNewest) {
    TempDir dir;
    // "$@" N --diplomacy --save FILE plays N side-turns and saves.
    const std::vector<std::string> scn = program_argv(tool_path("toskavel-scn"), {vale(), "--turns"});
    ASSERT_EQ(run_shell_in(dir.path(), "\"$@\" 1 --diplomacy --save one.sav", scn).status, 0);
    ASSERT_EQ(run_shell_in(dir.path(), "\"$@\" 3 --diplomacy --save three.sav", scn).status, 0);
    const std::string one = read_file(dir / "one.sav"), three = read_file(dir / "three.sav");
    ASSERT_TRUE(three.starts_with("TKSV"));
    ASSERT_NE(one, three);
    for (const char* redirect : {"3> s.sav", "3>> s.sav", "3<> s.sav"}) {
        SCOPED_TRACE(redirect);
        fs::remove(dir / "s.sav");
        const ToolRun r = run_shell_in(dir.path(),
                                       std::string("{ \"$@\" 1 --diplomacy --save s.sav && "
                                                   "\"$@\" 3 --diplomacy --save s.sav; } > /dev/null ") +
                                           redirect,
                                       scn);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(read_file(dir / "s.sav") == three) << "s.sav is not the newest save alone";
    }
}

TEST(OutputDestinations, TheGamesSave) {
    if (!built("toskavel")) GTEST_SKIP() << "the game is built only with SDL2";
    TempDir user;
    OutputProgram p;
    p.command =
        game_ended_once_started(user.path(), {"--scenario", vale(), "--ai-sides", "2,3,4", "--no-audio", "--save"});
    p.name = "toskavel";
    p.cannot = "cannot write save ";
    p.chatter = "toskavel: renderer=software\n";
    p.sdl = true;
    p.pipes = false;  // a save never waits for the reader of a pipe
    check(p, "TKSV");
}

// A program that prints to standard output, what it prints there with the
// reason `why` that standard output gave: its status when standard output
// takes everything, and the line it then ends with.
struct PrintingRun {
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string line;
};

std::vector<PrintingRun> printing_runs(const fs::path& short_root, const fs::path& out, const std::string& why) {
    const std::string root = (sample().path() / "root").string();
    const std::string report = ": cannot write the report to standard output: " + why + "\n";
    return {
        {"toskavel-manifest-check",
         {(short_root / "root").string(), (sample().path() / "manifest").string()},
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
        {"toskavel-probe", {}, 0, "toskavel-probe: write failed: standard output: " + why + "\n"},
        {"toskavel", {"--version"}, 0, "toskavel: cannot write the version to standard output: " + why + "\n"},
    };
}

// The sample root less one file its manifest lists, so the check prints.
struct ShortRoot {
    TempDir dir;
    ShortRoot() {
        const std::string root = (sample().path() / "root").string();
        EXPECT_EQ(run_host_program("/bin/cp", {"-R", root, (dir.path() / "root").string()}).status, 0);
        fs::remove(dir.path() / "root" / "Default.rul");
    }
};

// Standard output on a full disk: every program that prints to it says so
// in one line with the system's reason and does not end as if all went
// well; a status that already tells a failure stays.
TEST(OutputDestinations, StandardOutputThatCannotBeWritten) {
    const ShortRoot short_root;
    TempDir out;
    for (const PrintingRun& c : printing_runs(short_root.dir.path(), out.path(), "No space left on device")) {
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

// Standard output closed as the program starts: the program holds
// /dev/null there (so that no file or connection it opens takes the
// number), yet a report it cannot give is still said with the system's
// reason, and the outputs asked for are written all the same.
TEST(OutputDestinations, StandardOutputClosedAtTheStart) {
    const ShortRoot short_root;
    TempDir out;
    for (const PrintingRun& c : printing_runs(short_root.dir.path(), out.path(), "Bad file descriptor")) {
        SCOPED_TRACE(c.program + (c.args.empty() ? "" : " " + c.args[0]));
        if (!built(c.program)) continue;
        const ToolRun closed = run_shell_in(out.path(), "\"$@\" >&-", program_argv(tool_path(c.program), c.args));
        EXPECT_EQ(closed.status, 1);
        EXPECT_EQ(closed.err, c.line);
    }
    EXPECT_TRUE(read_file(out / "map.ppm").starts_with("P6\n640 480\n255\n"));
    if (built("toskavel-view")) {
        EXPECT_TRUE(read_file(out / "town.ppm").starts_with("P6\n"));
    }
}

// Standard output a pipe whose reader has gone (Python hands the program
// the default action of SIGPIPE): the same line with "Broken pipe" and
// status 1, not a silent death by the signal, and the outputs asked for are
// written all the same.
const char* const kGoneReader =
    "import os, subprocess, sys\n"
    "r, w = os.pipe()\n"
    "os.close(r)\n"
    "p = subprocess.run(sys.argv[1:], stdout=w, stderr=subprocess.PIPE, timeout=120)\n"
    "sys.stdout.write('%d\\n' % p.returncode)\n"
    "sys.stdout.write(p.stderr.decode(errors='replace'))\n";

TEST(OutputDestinations, StandardOutputWhoseReaderLeft) {
    const ShortRoot short_root;
    TempDir out;
    for (const PrintingRun& c : printing_runs(short_root.dir.path(), out.path(), "Broken pipe")) {
        SCOPED_TRACE(c.program + (c.args.empty() ? "" : " " + c.args[0]));
        if (!built(c.program)) continue;
        std::vector<std::string> args = {"-c", kGoneReader};
        for (const std::string& a : program_argv(tool_path(c.program), c.args)) args.push_back(a);
        const ToolRun r = run_host_program("/usr/bin/python3", args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "1\n" + c.line);
    }
    // The pictures asked for were written.
    EXPECT_TRUE(read_file(out / "map.ppm").starts_with("P6\n640 480\n255\n"));
    if (built("toskavel-view")) {
        EXPECT_TRUE(read_file(out / "town.ppm").starts_with("P6\n"));
    }
}

// The save asked for is written when the reader of the report leaves: the
// report far above a pipe's buffer, its reader gone before the start or
// leaving after one byte.
TEST(OutputDestinations, ScnSaveIsWrittenWhenTheReportsReaderLeaves) {
    TempDir dir;
    // "$@" FILE: 2400 side-turns, well over 64 KiB of report, saved to FILE.
    const std::vector<std::string> scn =
        program_argv(tool_path("toskavel-scn"), {vale(), "--turns", "2400", "--diplomacy", "--save"});
    const ToolRun ref = run_shell_in(dir.path(), "\"$@\" ref.sav > report.txt", scn);
    ASSERT_EQ(ref.status, 0) << ref.err;
    ASSERT_GT(fs::file_size(dir / "report.txt"), 130000u);
    const std::string saved = read_file(dir / "ref.sav");
    ASSERT_TRUE(saved.starts_with("TKSV"));

    std::vector<std::string> args = {"-c", kGoneReader};
    args.insert(args.end(), scn.begin(), scn.end());
    args.push_back((dir / "gone.sav").string());
    const ToolRun gone = run_host_program("/usr/bin/python3", args);
    ASSERT_EQ(gone.status, 0) << gone.err;
    EXPECT_EQ(gone.out, "1\ntoskavel-scn: cannot write the report to standard output: Broken pipe\n");
    EXPECT_TRUE(read_file(dir / "gone.sav") == saved) << "gone.sav is not the save";

    const ToolRun head = run_shell_in(dir.path(), "\"$@\" head.sav | head -c 1 > first.txt", scn);
    EXPECT_EQ(head.status, 0) << head.err;
    EXPECT_EQ(read_file(dir / "first.txt"), read_file(dir / "report.txt").substr(0, 1));
    EXPECT_TRUE(read_file(dir / "head.sav") == saved) << "head.sav is not the save";
}

// An output named as standard output is the whole of what standard output
// gets: the tool's own report goes to standard error. netpbm reads the
// pictures; the save is byte for byte the one written to a file.
TEST(OutputDestinations, AnOutputOnStandardOutputStaysWhole) {
    TempDir dir;
    std::vector<OutputProgram> programs = {mapview_program(), scn_program()};
    if (built("toskavel-view")) programs.push_back(view_program());
    for (const OutputProgram& p : programs) {
        SCOPED_TRACE(p.name);
        const ToolRun own = run_shell_in(dir.path(), "\"$@\" own.bin", p.command);
        ASSERT_EQ(own.status, 0) << own.err;
        const std::string output = read_file(dir / "own.bin");
        ASSERT_FALSE(own.out.empty());
        for (const char* script : {"\"$@\" /dev/stdout > got.bin", "\"$@\" /proc/self/fd/1 > got.bin",
                                   "\"$@\" /dev/fd/3 3>&1 | cat > got.bin", "\"$@\" got.bin > got.bin"}) {
            SCOPED_TRACE(script);
            fs::remove(dir / "got.bin");
            const ToolRun r = run_shell_in(dir.path(), script, p.command);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(read_file(dir / "got.bin") == output) << "got.bin is not the output alone";
            // The report a file of its own got, word for word but for the name.
            const std::string first_word = own.out.substr(0, own.out.find(' '));
            EXPECT_NE(r.err.find(first_word), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
            if (p.name != "toskavel-scn") {
                const ToolRun file = run_host_program("/usr/bin/pnmfile", {(dir / "got.bin").string()});
                EXPECT_EQ(file.status, 0) << file.err;
                EXPECT_NE(file.out.find("PPM raw"), std::string::npos) << file.out;
            }
        }
    }
}

}  // namespace

namespace {

// Runs the command with standard output a pipe whose write end is
// non-blocking, as an event loop leaves it, and full before the program
// starts (one page of zeros, dropped on reading), and reads it only once
// the program waits on it full (it is seen blocked in poll), or has ended;
// what came through goes to the file argv[1]. The program's status is the
// script's.
const char* const kSlowNonBlockingReader =
    "import fcntl, os, platform, subprocess, sys, time\n"
    "polls = {'x86_64': ('7', '271'), 'aarch64': ('73',)}.get(platform.machine(), ('7', '73', '271'))\n"
    "r, w = os.pipe()\n"
    "fcntl.fcntl(w, 1031, 4096)  # F_SETPIPE_SZ: one page\n"
    "fcntl.fcntl(w, fcntl.F_SETFL, fcntl.fcntl(w, fcntl.F_GETFL) | os.O_NONBLOCK)\n"
    "filled = 0\n"
    "try:\n"
    "    while True: filled += os.write(w, bytes(4096))\n"
    "except BlockingIOError:\n"
    "    pass\n"
    "p = subprocess.Popen(sys.argv[2:], stdout=w)\n"
    "os.close(w)\n"
    "def waiting():\n"
    "    try:\n"
    "        for t in os.listdir('/proc/%d/task' % p.pid):\n"
    "            with open('/proc/%d/task/%s/syscall' % (p.pid, t)) as f:\n"
    "                if f.read().split(' ')[0] in polls: return True\n"
    "    except OSError:\n"
    "        pass\n"
    "    return False\n"
    "while p.poll() is None and not waiting():\n"
    "    time.sleep(0.001)\n"
    "got = b''\n"
    "while True:\n"
    "    b = os.read(r, 65536)\n"
    "    if not b: break\n"
    "    got += b\n"
    "with open(sys.argv[1], 'wb') as out:\n"
    "    out.write(got[filled:])\n"
    "sys.exit(p.wait())\n";

}  // namespace

// Every program that writes an output into a descriptor, with standard
// output a full non-blocking pipe read late: the whole output comes
// through and the program ends well, byte for byte what it writes to a file
// of its own. (The probe's report, a few hundred bytes, never fills a
// pipe; it goes through the same writer.)
TEST(OutputDestinations, ANonBlockingPipeReadLateGetsTheWholeOutput) {
    struct Case {
        std::string program;
        std::vector<std::string> args;  // the output's path follows
    } cases[] = {
        {"toskavel-mapview", {vale(), "--dump-ppm"}},
        {"toskavel-view", {vale() + "/Strat_L.bmp", "--dump"}},
        {"toskavel-scn",
         [] {
             std::vector<std::string> a = {vale()};
             a.insert(a.end(), kScnTurns.begin(), kScnTurns.end());
             return a;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        if (!built(c.program)) continue;  // toskavel-view, in a build without SDL
        OutputProgram p;
        p.command = program_argv(tool_path(c.program), c.args);
        const std::string whole = output_to_a_file(p);
        ASSERT_FALSE(whole.empty());
        TempDir dir;
        write_file(dir / "reader.py", kSlowNonBlockingReader);
        std::vector<std::string> argv = {"reader.py", "got.bin"};
        argv.insert(argv.end(), p.command.begin(), p.command.end());
        argv.push_back("/dev/stdout");
        const ToolRun r = run_shell_in(dir.path(), "/usr/bin/python3 \"$@\" 2> err.txt", argv);
        EXPECT_EQ(r.status, 0) << read_file(dir / "err.txt");
        const std::string got = read_file(dir / "got.bin");
        EXPECT_TRUE(got == whole) << got.size() << " of " << whole.size() << " bytes";
    }
}

// A save that would follow the saved game already in the file standard
// output appends to (the one just loaded from it) would leave a file no
// loader takes: the program says so before it plays, and the file stays.
TEST(OutputDestinations, ASaveAfterTheSaveInItsFileIsRefusedAtTheStart) {
    TempDir dir;
    const std::vector<std::string> scn = program_argv(tool_path("toskavel-scn"), {vale(), "--turns"});
    ASSERT_EQ(run_shell_in(dir.path(), "\"$@\" 2 --diplomacy --save a.sav", scn).status, 0);
    const std::string saved = read_file(dir / "a.sav");
    ASSERT_TRUE(saved.starts_with("TKSV"));
    const std::string why = "the file already holds a saved game, and a second one after it would not load\n";
    struct Case {
        std::string script, err;
        bool sdl;
    } cases[] = {
        {"\"$@\" 2 --diplomacy --load a.sav --save a.sav >> a.sav", "toskavel-scn: cannot write save 'a.sav': " + why,
         false},
        {"\"$@\" 2 --diplomacy --load a.sav --save /dev/stdout >> a.sav",
         "toskavel-scn: cannot write save '/dev/stdout': " + why, false},
        {"\"$@\" 2 --diplomacy --load a.sav --save /dev/fd/3 3>> a.sav",
         "toskavel-scn: cannot write save '/dev/fd/3': " + why, false},
        {"\"$@\" --load a.sav --save a.sav >> a.sav", "toskavel: cannot write save 'a.sav': " + why, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        if (c.sdl && !built("toskavel")) continue;  // the game is built only with SDL2
        write_file(dir / "a.sav", saved);
        const ToolRun r =
            run_shell_in(dir.path(), c.script,
                         c.sdl ? program_argv(tool_path("toskavel"), {"--scenario", vale(), "--no-audio"}) : scn);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(read_file(dir / "a.sav") == saved) << "the file changed";
    }
    // A file of other bytes, a log, still gets the save after its lines.
    write_file(dir / "log.txt", "earlier\n");
    const ToolRun log = run_shell_in(dir.path(), "\"$@\" 2 --diplomacy --save /dev/stdout >> log.txt", scn);
    EXPECT_EQ(log.status, 0) << log.err;
    EXPECT_TRUE(read_file(dir / "log.txt").starts_with("earlier\nTKSV"));
}

namespace {

// The first message of a program in text, from what its messages begin
// with (`name`, "toskavel-scn: ") to the end of its line, or "" when none is
// there. A message may follow a save's last byte on its line.
std::string said_in(const std::string& text, const std::string& name) {
    const size_t at = text.find(name);
    return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

// Runs a script in dir and says why it failed, or "".
std::string ran(const fs::path& dir, const std::string& script, const std::vector<std::string>& command) {
    const ToolRun r = run_shell_in(dir, script, command);
    return r.status == 0 ? "" : script + ": status " + std::to_string(r.status) + ": " + r.err;
}

std::vector<std::string> scn_on(const std::string& folder, const std::vector<std::string>& args) {
    std::vector<std::string> all = {folder};
    all.insert(all.end(), args.begin(), args.end());
    return program_argv(tool_path("toskavel-scn"), all);
}

}  // namespace

// A save into a descriptor on a file that held more (an older, longer game
// under `1<> G`): the file ends where the save ends, byte for byte what the
// same run writes into a file of its own, whichever name the save goes by.
TEST(OutputDestinations, ScnSaveOverALongerFileLeavesTheSaveAlone) {
    TempDir dir;
    const std::string realm = (sample().path() / "root/Scenario/Realm").string();
    ASSERT_EQ(ran(dir.path(), "\"$@\" realm.sav", scn_on(realm, {"--turns", "4", "--diplomacy", "--save"})), "");
    ASSERT_EQ(ran(dir.path(), "\"$@\" own.sav", scn_program().command), "");
    const std::string longer = read_file(dir / "realm.sav"), own = read_file(dir / "own.sav");
    ASSERT_GT(longer.size(), own.size());
    for (const char* script : {"\"$@\" /dev/stdout 1<> g.sav", "\"$@\" g.sav 1<> g.sav", "\"$@\" /dev/fd/3 3<> g.sav",
                               "ln -s /dev/stdout out.lnk; \"$@\" out.lnk 1<> g.sav"}) {
        SCOPED_TRACE(script);
        fs::remove(dir / "out.lnk");
        write_file(dir / "g.sav", longer);
        EXPECT_EQ(ran(dir.path(), script, scn_program().command), "");
        EXPECT_TRUE(read_file(dir / "g.sav") == own)
            << "g.sav holds " << read_file(dir / "g.sav").size() << " bytes, the save " << own.size();
    }
}

// The game as it opens (every side given its starting army), played on by
// toskavel-scn into the file it was loaded from: a computer side's army
// loses men taking a city, and the save is shorter than what it loaded. The
// file is that save alone, and the next run loads it.
TEST(OutputDestinations, ScnSaveIntoTheFileItLoadedLeavesTheSaveAlone) {
    if (!built("toskavel")) GTEST_SKIP() << "the game is built only with SDL2";
    TempDir dir, user;
    ASSERT_EQ(ran(dir.path(), "\"$@\" start.sav",
                  game_ended_once_started(user.path(),
                                          {"--scenario", vale(), "--ai-sides", "2,3,4", "--no-audio", "--save"})),
              "");
    const std::vector<std::string> turns = {
        "--turns", "4", "--diplomacy", "--data", (sample().path() / "root").string(), "--load"};
    std::vector<std::string> own_args = turns;
    own_args.insert(own_args.end(), {"start.sav", "--save", "played.sav"});
    ASSERT_EQ(ran(dir.path(), "\"$@\"", scn_on(vale(), own_args)), "");
    const std::string start = read_file(dir / "start.sav"), played = read_file(dir / "played.sav");
    ASSERT_LT(played.size(), start.size()) << "no army lost men: the case shows nothing";
    for (const char* script : {"\"$@\" g.sav --save /dev/stdout 1<> g.sav", "\"$@\" g.sav --save g.sav 1<> g.sav"}) {
        SCOPED_TRACE(script);
        write_file(dir / "g.sav", start);
        EXPECT_EQ(ran(dir.path(), script, scn_on(vale(), turns)), "");
        EXPECT_TRUE(read_file(dir / "g.sav") == played)
            << "g.sav holds " << read_file(dir / "g.sav").size() << " bytes, the save " << played.size();
        std::vector<std::string> again = turns;
        again.insert(again.end(), {"g.sav", "--save", "again.sav"});
        EXPECT_EQ(ran(dir.path(), "\"$@\"", scn_on(vale(), again)), "");
    }
}

// The game's save on standard output, whatever the shell made standard
// output (a file, a log appended to, a longer file under `1<>`, a second
// descriptor on it), with --stats: the file holds what it held before and
// the save alone, byte for byte the save into a file of its own, and the
// --stats report goes to standard error. A game loaded from the file its
// standard output is open on (`--load A --save A 1<> A`), whose computer
// side loses men taking a city as it opens, leaves the shorter save alone.
TEST(OutputDestinations, TheGamesSaveOnStandardOutputIsAllThere) {
    if (!built("toskavel")) GTEST_SKIP() << "the game is built only with SDL2";
    TempDir dir, user;
    const std::vector<std::string> game = game_ended_once_started(
        user.path(), {"--scenario", vale(), "--ai-sides", "2,3,4", "--no-audio", "--stats", "--save"});
    ASSERT_EQ(ran(dir.path(), "\"$@\" own.sav > own.txt", game), "");
    const std::string own = read_file(dir / "own.sav");
    ASSERT_TRUE(own.starts_with("TKSV"));
    ASSERT_TRUE(read_file(dir / "own.txt").starts_with("toskavel --stats:\n")) << read_file(dir / "own.txt");
    const std::string realm = (sample().path() / "root/Scenario/Realm").string();
    ASSERT_EQ(ran(dir.path(), "\"$@\" realm.sav", scn_on(realm, {"--turns", "4", "--diplomacy", "--save"})), "");
    const std::string longer = read_file(dir / "realm.sav");
    const struct {
        const char* script;
        std::string before, kept;  // the file before; what stays ahead of the save
        bool on_stdout;            // the save goes to standard output's file
    } cases[] = {
        {"\"$@\" /dev/stdout > f.sav", "", "", true},
        {"\"$@\" /proc/self/fd/1 > f.sav", "", "", true},
        {"\"$@\" f.sav > f.sav", "", "", true},
        {"\"$@\" /dev/fd/3 > f.sav 3>&1", "", "", true},
        {"ln -s /dev/stdout out.lnk; \"$@\" out.lnk > f.sav", "", "", true},
        {"\"$@\" /dev/stdout >> f.sav", "", "", true},
        {"\"$@\" /dev/stdout 1<> f.sav", longer, "", true},
        {"\"$@\" /dev/stdout >> f.sav", "earlier 1\nearlier 2\n", "earlier 1\nearlier 2\n", true},
        {"\"$@\" /dev/stdin <> f.sav", longer, "", false},
        {"\"$@\" /dev/fd/3 3<> f.sav", longer, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        fs::remove(dir / "out.lnk");
        write_file(dir / "f.sav", c.before);
        const ToolRun r = run_shell_in(dir.path(), c.script, game);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE((c.on_stdout ? r.err : r.out).find("toskavel --stats:\n"), std::string::npos) << r.err;
        const std::string got = read_file(dir / "f.sav");
        EXPECT_TRUE(got == c.kept + own) << "f.sav holds " << got.size() << " bytes (\""
                                         << got.substr(0, std::min<size_t>(got.size(), 16)) << "\"), not "
                                         << c.kept.size() + own.size();
    }

    // Fen as the game opens it, saved by toskavel-scn once Hollin's first
    // turn is over: Marrak's, the computer's, is played as the game loads it.
    const std::string fen = (sample().path() / "root/Scenario/Fen").string();
    ASSERT_EQ(ran(dir.path(), "\"$@\" fen0.sav",
                  game_ended_once_started(user.path(), {"--scenario", fen, "--ai-sides", "2", "--no-audio", "--save"})),
              "");
    ASSERT_EQ(ran(dir.path(), "\"$@\"",
                  scn_on(fen, {"--turns", "1", "--diplomacy", "--load", "fen0.sav", "--save", "a0.sav"})),
              "");
    const std::vector<std::string> fen_game =
        game_ended_once_started(user.path(), {"--scenario", fen, "--no-audio", "--load"});
    ASSERT_EQ(ran(dir.path(), "\"$@\" a0.sav --save played.sav", fen_game), "");
    const std::string a0 = read_file(dir / "a0.sav"), played = read_file(dir / "played.sav");
    ASSERT_LT(played.size(), a0.size()) << "no army lost men: the case shows nothing";
    write_file(dir / "a.sav", a0);
    EXPECT_EQ(ran(dir.path(), "\"$@\" a.sav --save a.sav 1<> a.sav", fen_game), "");
    EXPECT_TRUE(read_file(dir / "a.sav") == played)
        << "a.sav holds " << read_file(dir / "a.sav").size() << " bytes, the save " << played.size();
    EXPECT_EQ(ran(dir.path(), "\"$@\" a.sav --save again.sav", fen_game), "");
}

namespace {

// One way a shell sends a program's output and its standard error to the
// same place. `script` runs the program ("$@") with the arguments after it;
// `file` is what the case looks at afterwards; `before` what that held
// before (a save, another scenario's save, or nothing).
struct SharedErrorCase {
    std::string script;
    const char* file;
    enum { Nothing, ThisGame, OtherGame } before;
    bool whole;      // the file is the save; else the program refuses and the file stays
    bool on_stdout;  // the program's messages come out on standard output
};

std::vector<SharedErrorCase> shared_error_cases(const std::string& load) {
    const std::string run = "\"$@\" " + load;
    return {
        {run + " --save /dev/stderr 2> f.sav", "f.sav", SharedErrorCase::Nothing, true, true},
        {run + " --save /dev/fd/2 2> f.sav", "f.sav", SharedErrorCase::Nothing, true, true},
        {run + " --save /dev/stderr 2>> f.sav", "f.sav", SharedErrorCase::Nothing, true, true},
        {run + " --save /dev/stdout > f.sav 2>&1", "f.sav", SharedErrorCase::Nothing, true, false},
        {"/bin/bash -c '" + run + " --save /dev/stdout &> f.sav' bash \"$@\"", "f.sav", SharedErrorCase::Nothing, true,
         false},
        {"{ " + run + " --save /dev/stdout 2>&1; echo $? > status; } | cat > f.sav; exit $(cat status)", "f.sav",
         SharedErrorCase::Nothing, true, false},
        {run + " --save /dev/stdout 1<> f.sav 2>&1", "f.sav", SharedErrorCase::Nothing, true, false},
        // Standard error's file by its own name: replaced by the save.
        {run + " --save f.sav 2>> f.sav", "f.sav", SharedErrorCase::Nothing, true, true},
        // Refused at the start: a save would follow the one in the file.
        {"\"$@\" --load a.sav --save /dev/stdout >> a.sav 2>&1", "a.sav", SharedErrorCase::ThisGame, false, false},
        // Refused at the start: the load is another scenario's.
        {"\"$@\" --load a.sav --save /dev/stdout 1<> a.sav 2>&1", "a.sav", SharedErrorCase::OtherGame, false, false},
        // A command line that goes wrong after the output's name.
        {run + " --save /dev/stdout --no-such-option >> a.sav 2>&1", "a.sav", SharedErrorCase::ThisGame, false, false},
    };
}

// Runs each case with `command`: the file is the save the same run writes
// into a file of its own, or the refused file as it was, and what the
// program says goes to standard output only when that is elsewhere
// (`says`: a line it always prints there), never into the file standard
// error goes to (`name`: how its messages begin).
void check_shared_error(const fs::path& dir, const std::vector<std::string>& command, const std::string& load,
                        const std::string& own, const std::string& this_game, const std::string& other_game,
                        const std::string& says, const std::string& name) {
    for (const SharedErrorCase& c : shared_error_cases(load)) {
        SCOPED_TRACE(c.script);
        fs::remove(dir / "f.sav");
        fs::remove(dir / "a.sav");
        const std::string before = c.before == SharedErrorCase::ThisGame    ? this_game
                                   : c.before == SharedErrorCase::OtherGame ? other_game
                                                                            : std::string();
        if (c.before != SharedErrorCase::Nothing) write_file(dir / c.file, before);
        const ToolRun r = run_shell_in(dir, c.script, command);
        const std::string got = read_file(dir / c.file);
        if (c.whole) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(got == own) << c.file << " holds " << got.size() << " bytes (\""
                                    << got.substr(0, std::min<size_t>(got.size(), 40)) << "\"), the save "
                                    << own.size();
        } else {
            EXPECT_NE(r.status, 0);
            EXPECT_TRUE(got == before) << c.file << " changed: " << got.size() << " bytes, was " << before.size();
        }
        if (c.on_stdout) {
            EXPECT_NE(r.out.find(says), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out, "");
        }
        // Standard error is the file here: nothing the program says is in it.
        EXPECT_EQ(said_in(got, name), "") << c.file << " is standard error's file";
    }
}

}  // namespace

// toskavel-scn's save where standard error goes too, loading a save played
// with a data root's records and no data root now, so that it always says
// something on standard error: every way leaves the save alone in its file
// with status 0, or refuses at the start and leaves the file as it was.
TEST(OutputDestinations, ScnMessagesStayOutOfTheSavesFile) {
    TempDir dir;
    const std::vector<std::string> scn = scn_on(vale(), {"--turns", "1", "--diplomacy"});
    const std::string root = (sample().path() / "root").string();
    ASSERT_EQ(ran(dir.path(), "\"$@\" --data " + shell_word(root) + " --save d.sav", scn), "");
    const ToolRun own_run = run_shell_in(dir.path(), "\"$@\" --load d.sav --save own.sav", scn);
    ASSERT_EQ(own_run.status, 0) << own_run.err;
    ASSERT_TRUE(own_run.err.starts_with("toskavel-scn: ")) << "the load says nothing: the case shows nothing";
    const std::string own = read_file(dir / "own.sav");
    ASSERT_TRUE(own.starts_with("TKSV"));
    ASSERT_EQ(ran(dir.path(), "\"$@\"", scn_on(vale(), {"--turns", "0", "--diplomacy", "--load", "own.sav"})), "");
    const std::string realm = (sample().path() / "root/Scenario/Realm").string();
    ASSERT_EQ(ran(dir.path(), "\"$@\" realm.sav", scn_on(realm, {"--turns", "1", "--diplomacy", "--save"})), "");
    check_shared_error(dir.path(), scn, "--load d.sav", own, own, read_file(dir / "realm.sav"),
                       "toskavel-scn: ", "toskavel-scn: ");
}

// The game's save where standard error goes too (the renderer's line and
// the --stats report are always said).
TEST(OutputDestinations, TheGamesMessagesStayOutOfTheSavesFile) {
    if (!built("toskavel")) GTEST_SKIP() << "the game is built only with SDL2";
    TempDir dir, user;
    const std::vector<std::string> game =
        game_ended_once_started(user.path(), {"--scenario", vale(), "--ai-sides", "2,3,4", "--no-audio", "--stats"});
    const ToolRun own_run = run_shell_in(dir.path(), "\"$@\" --save own.sav", game);
    ASSERT_EQ(own_run.status, 0) << own_run.err;
    ASSERT_TRUE(own_run.err.starts_with("toskavel: renderer=")) << own_run.err;
    const std::string own = read_file(dir / "own.sav");
    ASSERT_TRUE(own.starts_with("TKSV"));
    ASSERT_EQ(ran(dir.path(), "\"$@\"", scn_on(vale(), {"--turns", "0", "--diplomacy", "--load", "own.sav"})), "");
    const std::string realm = (sample().path() / "root/Scenario/Realm").string();
    ASSERT_EQ(ran(dir.path(), "\"$@\" realm.sav", scn_on(realm, {"--turns", "1", "--diplomacy", "--save"})), "");
    check_shared_error(dir.path(), game, "", own, own, read_file(dir / "realm.sav"), "toskavel --stats:\n",
                       "toskavel: ");
}

// A tool's picture where standard error goes too, from a scenario whose
// ruin file is damaged (named on standard error, the map drawn all the
// same): the picture alone, netpbm reads it; a bad command line after the
// picture's name leaves the file as it was.
TEST(OutputDestinations, ToolMessagesStayOutOfThePicturesFile) {
    TempDir dir;
    ASSERT_EQ(run_host_program("/bin/cp", {"-R", vale(), (dir / "vale").string()}).status, 0);
    write_file(dir / "vale" / "ruin.dat", std::string("x"));
    const std::vector<std::string> mapview =
        program_argv(tool_path("toskavel-mapview"), {(dir / "vale").string(), "--dump-ppm"});
    const ToolRun own_run = run_shell_in(dir.path(), "\"$@\" own.ppm", mapview);
    ASSERT_EQ(own_run.status, 0) << own_run.err;
    ASSERT_TRUE(own_run.err.starts_with("toskavel-mapview: ")) << "nothing said: the case shows nothing";
    const std::string own = read_file(dir / "own.ppm");
    ASSERT_TRUE(own.starts_with("P6\n640 480\n255\n"));
    const struct {
        const char* script;
        bool on_stdout;
    } cases[] = {
        {"\"$@\" /dev/stderr 2> f.ppm", true},
        {"\"$@\" /dev/fd/2 2>> f.ppm", true},
        {"\"$@\" /dev/stdout > f.ppm 2>&1", false},
        {"\"$@\" /dev/stdout 2>&1 | cat > f.ppm", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        fs::remove(dir / "f.ppm");
        const ToolRun r = run_shell_in(dir.path(), c.script, mapview);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(read_file(dir / "f.ppm") == own) << "f.ppm is not the picture alone";
        const ToolRun file = run_host_program("/usr/bin/pnmfile", {(dir / "f.ppm").string()});
        EXPECT_EQ(file.status, 0) << file.err;
        EXPECT_EQ(r.out.find("toskavel-mapview: ") != std::string::npos, c.on_stdout) << r.out;
        // Standard error is the file here: nothing the tool says is in it.
        EXPECT_EQ(said_in(read_file(dir / "f.ppm"), "toskavel-mapview: "), "") << "f.ppm is standard error's file";
    }
    write_file(dir / "a.ppm", own);
    const ToolRun bad = run_shell_in(dir.path(), "\"$@\" /dev/stdout --tile x >> a.ppm 2>&1", mapview);
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(read_file(dir / "a.ppm") == own) << "a.ppm changed";
}

namespace {

// A command line refused, with its output's name anywhere on it (or named
// twice), where standard error goes into A, a good save: the program ends
// with a failure and A stays byte for byte, whatever it refuses and
// wherever the mistake stands.
struct RefusedLineCase {
    std::string program;
    std::vector<std::string> args;  // the whole command line, in the folder A is in
    std::string redirect;
};

std::vector<RefusedLineCase> refused_line_cases() {
    const std::string v = vale();
    const std::string bmp = v + "/Strat_L.bmp";
    const std::vector<std::string> game = {"--scenario", v, "--no-audio"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& more) {
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    return {
        // A mistyped option before the save's name.
        {"toskavel", with(game, {"--ai-side", "2,4", "--save", "/dev/stdout"}), ">> A 2>&1"},
        {"toskavel", with({"--bogus"}, with(game, {"--save", "/dev/stdout"})), "1<> A 2>&1"},
        {"toskavel", with(game, {"--ai-side", "2,4", "--save", "A"}), "2>> A"},
        {"toskavel", with(game, {"--save", "/dev/stderr", "--save", ""}), "2>> A"},
        {"toskavel", {"--bogus", "--probe", "/dev/stdout"}, ">> A 2>&1"},
        // --turns not straight after the folder: the folder check.
        {"toskavel-scn", {v, "--save", "/dev/stdout", "--turns", "1", "--diplomacy", "--load", "A"}, ">> A 2>&1"},
        {"toskavel-scn", {v, "--save", "/dev/stdout", "--turns", "1", "--diplomacy", "--load", "A"}, "1<> A 2>&1"},
        {"toskavel-scn", {v, "--save", "A", "--turns", "1", "--diplomacy", "--load", "A"}, "2>> A"},
        {"toskavel-scn", {v, v, "--turns", "1", "--diplomacy", "--save", "/dev/stdout"}, ">> A 2>&1"},
        {"toskavel-scn", {"--preset", "P", "--save", "/dev/stdout"}, ">> A 2>&1"},
        {"toskavel-scn", {v, "--path", "1", "1", "5", "5", "--save", "/dev/stdout"}, ">> A 2>&1"},
        // A folder path with an unquoted space.
        {"toskavel-scn", {v + "/my", "vale", "--turns", "1", "--diplomacy", "--save", "/dev/stdout"}, ">> A 2>&1"},
        {"toskavel-scn", {v, "--turns", "1", "--diplomacy", "--save", "/dev/stderr", "--save", ""}, "2>> A"},
        {"toskavel-scn", {v, "--turns", "1", "--diplomacy", "--save", "/dev/stdout", "--save"}, ">> A 2>&1"},
        {"toskavel-mapview", {v, "--dump-ppm", "/dev/stderr", "--dump-ppm", ""}, "2>> A"},
        {"toskavel-mapview", {"--dump-ppm", "A", v, "--tile", "x"}, "2>> A"},
        {"toskavel-view", {bmp, "--dump", "/dev/stderr", "--dump", ""}, "2>> A"},
        {"toskavel-view", {"--dump", "A", bmp, "extra"}, "2>> A"},
        // The output's option in another spelling, which no program takes:
        // with its value after "=", the beginning of its name, one dash,
        // capitals. G is a save of its own.
        {"toskavel-scn", {v, "--turns", "1", "--diplomacy", "--load", "G", "--save=/dev/stdout"}, ">> A 2>&1"},
        {"toskavel-scn", {v, "--turns", "1", "--diplomacy", "--load", "G", "--save=/dev/stdout"}, "1<> A 2>&1"},
        {"toskavel-scn", {v, "--turns", "1", "--diplomacy", "--load", "G", "--save=A"}, "2>> A"},
        {"toskavel-scn", {v, "--turns", "1", "--diplomacy", "--load", "G", "--sav", "/dev/stdout"}, ">> A 2>&1"},
        {"toskavel-scn", {v, "--turns", "1", "--diplomacy", "-save", "/dev/stdout"}, ">> A 2>&1"},
        {"toskavel", with(game, {"--save=/dev/stdout"}), ">> A 2>&1"},
        {"toskavel", with(game, {"--sav", "/dev/stdout"}), ">> A 2>&1"},
        {"toskavel", with(game, {"--SAVE", "/dev/stdout"}), ">> A 2>&1"},
        {"toskavel", with(game, {"--sa=A"}), "2>> A"},
        {"toskavel", {"--probe=/dev/stdout"}, ">> A 2>&1"},
        {"toskavel", {"--pro", "/dev/stdout"}, ">> A 2>&1"},
        {"toskavel", {"--pro"}, ">> A 2>&1"},
        {"toskavel-mapview", {v, "--dump-ppm=/dev/stdout"}, ">> A 2>&1"},
        {"toskavel-mapview", {v, "--dump", "/dev/stdout"}, ">> A 2>&1"},
        {"toskavel-view", {bmp, "--dump=/dev/stdout"}, ">> A 2>&1"},
        {"toskavel-view", {bmp, "--du", "/dev/stdout"}, ">> A 2>&1"},
        // An "=" written apart, the output's name the next word.
        {"toskavel-scn", {v, "--turns", "1", "--diplomacy", "--save=", "/dev/stdout"}, ">> A 2>&1"},
        {"toskavel-scn", {v, "--turns", "1", "--diplomacy", "--save", "=", "/dev/stdout"}, ">> A 2>&1"},
        {"toskavel-scn", {v, "--turns", "1", "--diplomacy", "--save=", "A"}, "2>> A"},
        {"toskavel", with(game, {"--save=", "/dev/stdout"}), ">> A 2>&1"},
        {"toskavel", with(game, {"--save", "=", "/dev/stdout"}), ">> A 2>&1"},
        {"toskavel", with(game, {"--Sav", "=", "A"}), "2>> A"},
        {"toskavel", {"--probe=", "/dev/stdout"}, ">> A 2>&1"},
        {"toskavel", {"--bogus", "--probe", "=", "/dev/stdout"}, ">> A 2>&1"},
        {"toskavel-mapview", {v, "--dump-ppm=", "/dev/stdout"}, ">> A 2>&1"},
        {"toskavel-mapview", {v, "--dump-ppm", "=", "/dev/stdout"}, ">> A 2>&1"},
        {"toskavel-view", {bmp, "--dump=", "/dev/stdout"}, ">> A 2>&1"},
        {"toskavel-view", {bmp, "--dump", "=", "/dev/stdout"}, ">> A 2>&1"},
    };
}

// The game's command line for a run it refuses at its start: natively ended
// once started, should it play after all; under an emulator, which the
// ending script cannot start, as it is.
std::vector<std::string> refused_game(const std::filesystem::path& user, const std::vector<std::string>& args) {
    if (std::string_view(TOSKAVEL_EMULATOR).empty()) return game_ended_once_started(user, args);
    return program_argv(tool_path("toskavel"), args);
}

}  // namespace

TEST(OutputDestinations, ARefusedCommandLineLeavesTheOutputsFileWhole) {
    TempDir dir, user;
    ASSERT_EQ(ran(dir.path(), "\"$@\" a.sav", scn_on(vale(), {"--turns", "2", "--diplomacy", "--save"})), "");
    const std::string saved = read_file(dir / "a.sav");
    ASSERT_TRUE(saved.starts_with("TKSV"));
    write_file(dir / "G", saved);
    for (const RefusedLineCase& c : refused_line_cases()) {
        std::string shown = c.program;
        for (const std::string& a : c.args) shown += " " + shell_word(a);
        SCOPED_TRACE(shown + " " + c.redirect);
        if (!built(c.program)) continue;  // the programs of SDL, in a build without it
        write_file(dir / "A", saved);
        // The game, should it play, ends once it has started.
        const std::vector<std::string> command =
            c.program == "toskavel" ? refused_game(user.path(), c.args) : program_argv(tool_path(c.program), c.args);
        const ToolRun r = run_shell_in(dir.path(), "\"$@\" " + c.redirect, command);
        EXPECT_NE(r.status, 0);
        const std::string got = read_file(dir / "A");
        EXPECT_TRUE(got == saved) << "A changed: " << got.size() << " bytes, was " << saved.size() << ": "
                                  << said_in(got, c.program + ": ");
    }
}

// An empty save name is refused before the game is played, in one line.
TEST(OutputDestinations, TheGameRefusesAnEmptySaveNameAtTheStart) {
    if (!built("toskavel")) GTEST_SKIP() << "the game is built only with SDL2";
    TempDir dir, user;
    const ToolRun r = run_shell_in(dir.path(), "\"$@\"",
                                   refused_game(user.path(), {"--scenario", vale(), "--no-audio", "--save", ""}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toskavel: --save requires a FILE argument\n");
}

namespace {

// A program that writes an output, for the table below: its command line
// up to the output's path, how its failure to write one begins, and what
// a run that is not refused is checked for.
struct StartProgram {
    std::string name;
    std::vector<std::string> command;
    std::string cannot;  // the failure line up to the path
    bool sdl = false;    // built only with SDL2
    bool game = false;   // ended once started, natively only
    bool takes_pipe = true;
    bool empty_name_reaches = true;  // '' comes to the output's check (not refused as a missing value)
    bool writes = true;              // a run not refused writes the output
    // Tried on KeptFiles' files and their neighbours: the saves and a
    // picture (the other outputs are refused through the same calls).
    bool on_kept_files = false;
};

// An output that can never be written, as a shell sets it up: `setup` runs
// first, then the program with `out` and `redirect`; `why` ends the failure
// line, which standard output gets when the output is standard error.
struct NeverCase {
    std::string setup, out, redirect, why;
    bool said_on_stdout = false;
    bool bound_user = false;  // run as a user whom permissions bind
    bool marked = false;      // one of KeptFiles' that needs root or chattr
};

// A relative folder path of exactly `length` bytes, of folders whose names
// the system takes.
std::string folder_of_length(size_t length) {
    std::string path = "f" + std::to_string(length);
    while (path.size() < length) {
        const size_t left = length - path.size() - 1;  // less the slash
        path += "/" + std::string(left > 400 ? 200 : left > 200 ? left / 2 : left, 'd');
    }
    return path;
}

// The writer's temporary beside a file: a slash and ".toskavel-save-" with
// six characters after the folder's path; the system takes a path of
// PATH_MAX (4,096) bytes less the closing NUL. So a folder path of 4,074
// bytes can take no temporary, while the path of a file in it can be named.
constexpr size_t kFolderTooLong = 4096 - 22;

// Files and folders that can never take the temporary's rename (or the
// temporary), and their neighbours that can, made once in `dir` and undone
// when the case ends: a sticky folder (mode 1777) with root's x.out and
// user 65534's own.out; files and folders marked immutable (frozen) and
// append-only (growing) with chattr, and a plain file; folders whose
// temporary's path is too long, and one a byte shorter. `why` tells what
// could not be made (the cases that need it are left out).
struct KeptFiles {
    std::filesystem::path dir;
    std::string why;
    std::vector<std::string> marked;
    explicit KeptFiles(const std::filesystem::path& d) : dir(d) {
        write_file(dir / "plain.out", std::string("old"));
        const ToolRun made = run_shell_in(
            dir, "mkdir -m 1777 sticky && echo old > sticky/x.out && echo old > sticky/own.out && mkdir frozen growing",
            {});
        EXPECT_EQ(made.status, 0) << made.err;
        if (!permissions_ignored() || chown((dir / "sticky/own.out").c_str(), 65534, 65534) != 0)
            why = "needs root to make a file of another user";
        for (const char* name : {"frozen.out", "growing.out"}) write_file(dir / name, std::string("old"));
        for (const char* name : {"frozen.out", "frozen", "growing.out", "growing"}) {
            const std::string how = name[0] == 'f' ? "+i" : "+a";
            if (access("/usr/bin/chattr", X_OK) != 0 ||
                run_host_program("/usr/bin/chattr", {how, (dir / name).string()}).status != 0) {
                why += (why.empty() ? "" : "; ") + std::string("chattr cannot mark files here");
                break;
            }
            marked.push_back(name);
        }
        for (size_t length : {size_t{4079}, kFolderTooLong, kFolderTooLong - 1}) {
            const ToolRun r = run_shell_in(dir, "mkdir -p " + shell_word(folder_of_length(length)), {});
            EXPECT_EQ(r.status, 0) << r.err;
        }
    }
    ~KeptFiles() {
        for (const std::string& name : marked) run_host_program("/usr/bin/chattr", {"-i", "-a", (dir / name).string()});
        // By their relative paths: by their absolute ones the deepest are
        // too long to name.
        run_shell_in(dir, "rm -rf f4079 f4074 f4073", {});
    }
    KeptFiles(const KeptFiles&) = delete;
    KeptFiles& operator=(const KeptFiles&) = delete;
};

// A path as a failure names it: a long folder by its length.
std::string shortened(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (path.size() < 200 || slash == std::string::npos) return path;
    return "<a folder of " + std::to_string(slash) + " bytes>" + path.substr(slash);
}

// KeptFiles' files and folders that can never take the output.
std::vector<NeverCase> kept_cases() {
    const std::string eperm = "Operation not permitted";
    return {
        // Another user's file in a sticky folder the user does not own.
        {"", "sticky/x.out", "", eperm, false, true, true},
        {"", "frozen.out", "", eperm, false, false, true},
        {"", "growing.out", "", eperm, false, false, true},
        {"", "frozen/x.out", "", eperm, false, false, true},
        {"", "growing/x.out", "", eperm, false, false, true},
        {"", folder_of_length(4079) + "/x.out", "", "File name too long"},
        {"", folder_of_length(kFolderTooLong) + "/x.out", "", "File name too long"},
    };
}

std::vector<NeverCase> never_cases() {
    return {
        {"", "/dev/stdout", ">&-", "Bad file descriptor"},
        {"", "/dev/stderr", "2>&-", "Bad file descriptor", true},
        {"", "/dev/fd/3", "3>&-", "Bad file descriptor"},
        {"", "/dev/stdin", "< in.txt", "not open for writing"},
        {"", "/dev/fd/5", "5< in.txt", "not open for writing"},
        {"mkdir -p saves && ", "saves/", "", "Is a directory"},
        {"", "nowhere/x.out", "", "No such file or directory"},
        {"", std::string(300, 'x'), "", "File name too long"},
        {"mkdir -p locked && chmod 555 locked && ", "locked/x.out", "", "Permission denied", false, true},
        {"", "", "", "No such file or directory"},
    };
}

// The words that start a program as a user whom file permissions bind:
// none when the test runs as one; as root, user 65534 through setpriv, with
// `dir` opened to it. "" and *why set when that cannot be had.
std::string as_bound_user(const fs::path& dir, const std::string& program, std::string* why) {
    if (!permissions_ignored()) return "";
    if (access("/usr/bin/setpriv", X_OK) != 0) {
        *why = "no setpriv to run as another user";
        return "";
    }
    for (fs::path p = fs::path(tool_path(program)).parent_path(); !p.empty(); p = p.parent_path()) {
        struct stat st {};
        if (stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) {
            *why = "other users cannot enter " + p.string();
            return "";
        }
        if (p == p.root_path()) break;
    }
    // The data root too: the game looks at it before the save.
    for (const fs::path& p : {dir, sample().path()}) fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    return "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
}

std::vector<StartProgram> start_programs(const fs::path& user, const fs::path& dir) {
    const std::string v = vale();
    // A ruin file that cannot be used: a map drawn names it.
    EXPECT_EQ(run_host_program("/bin/cp", {"-R", v, (dir / "vale").string()}).status, 0);
    write_file(dir / "vale" / "ruin.dat", std::string("x"));
    const std::string root = (sample().path() / "root").string();
    StartProgram game{"toskavel", refused_game(user, {"--scenario", v, "--no-audio", "--stats", "--save"}),
                      "toskavel: cannot write save '"};
    game.sdl = game.game = true;
    game.takes_pipe = game.empty_name_reaches = false;
    StartProgram menus = game;
    menus.command = refused_game(user, {"--data", root, "--no-audio", "--save"});
    menus.writes = false;
    game.on_kept_files = true;
    StartProgram probe{"toskavel", program_argv(tool_path("toskavel"), {"--probe"}),
                       "toskavel: --probe write failed: '"};
    probe.sdl = true;
    probe.writes = false;  // its writes are the probe tables'
    StartProgram scn{"toskavel-scn", scn_on(v, {"--turns", "40", "--diplomacy", "--save"}),
                     "toskavel-scn: cannot write save '"};
    scn.empty_name_reaches = false;
    scn.on_kept_files = true;
    StartProgram mapview{"toskavel-mapview",
                         program_argv(tool_path("toskavel-mapview"), {(dir / "vale").string(), "--dump-ppm"}),
                         "toskavel-mapview: cannot write '"};
    mapview.on_kept_files = true;
    StartProgram view{"toskavel-view", program_argv(tool_path("toskavel-view"), {v + "/Strat_L.bmp", "--dump"}),
                      "toskavel-view: cannot write '"};
    view.sdl = true;
    return {game,
            menus,
            probe,
            scn,
            mapview,
            view,
            {"toskavel-probe", program_argv(tool_path("toskavel-probe")), "toskavel-probe: write failed: '"}};
}

// Runs the program on the case's output in dir and checks that it is
// refused at its start: status 1 and the failure line alone.
void check_refused_at_start(const StartProgram& p, const fs::path& dir, const NeverCase& c) {
    SCOPED_TRACE(p.cannot + shortened(c.out) + "' " + c.redirect);
    std::string why;
    const std::string as = c.bound_user ? as_bound_user(dir, p.name, &why) : "";
    if (!why.empty()) {
        // The core's own table checks the permission as another user.
        std::fprintf(stderr, "note: the case is left out: %s\n", why.c_str());
        return;
    }
    const std::string line = p.cannot + c.out + "': " + c.why + "\n";
    const ToolRun r = run_shell_in(dir, c.setup + as + "\"$@\" " + shell_word(c.out) + " " + c.redirect, p.command);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.said_on_stdout ? "" : line);
    EXPECT_EQ(r.out, c.said_on_stdout ? line : "");
}

}  // namespace

// Every program that saves or writes an output refuses at its start one
// that can never be written, in the words of a write that fails at the
// end, before it plays, draws or reads anything: the line is all it says
// (a run that played would say more: the game its renderer and --stats
// report, toskavel-scn its 40 side-turns, toskavel-mapview the damaged
// ruin file, toskavel-view the image's size). What can be written still is:
// a named pipe with its reader (but for the game's save, which never
// waits for one), a link into a folder.
TEST(OutputDestinations, AnOutputThatCanNeverBeWrittenIsRefusedAtTheStart) {
    TempDir dir, user;
    write_file(dir / "in.txt", std::string("input\n"));
    for (const StartProgram& p : start_programs(user.path(), dir.path())) {
        if (p.sdl && !built(p.name)) continue;  // the programs of SDL, in a build without it
        for (const NeverCase& c : never_cases()) {
            if (c.out.empty() && !p.empty_name_reaches) continue;
            check_refused_at_start(p, dir.path(), c);
        }
        // Not refused. The game's save never goes into a named pipe: that is
        // refused at the start too, as at the end.
        SCOPED_TRACE(p.command.back());
        fs::remove_all(dir / "d");
        fs::remove(dir / "p");
        if (!p.takes_pipe && p.game) {
            const ToolRun r = run_shell_in(dir.path(), "mkfifo p && \"$@\" p", p.command);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, p.cannot + "p': not a regular file\n");
        }
        if (!p.writes || (p.game && !std::string_view(TOSKAVEL_EMULATOR).empty())) continue;
        if (p.takes_pipe) {
            const ToolRun r =
                run_shell_in(dir.path(), "mkfifo p && { cat p > got & } && \"$@\" p; s=$?; wait; exit $s", p.command);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_GT(read_file(dir / "got").size(), 16u);
        }
        const ToolRun r = run_shell_in(dir.path(), "mkdir d && ln -sf d/x.out link && \"$@\" link", p.command);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_GT(read_file(dir / "d/x.out").size(), 16u);
        EXPECT_TRUE(fs::is_symlink(dir / "link"));
    }
}

// A file or folder whose rename the system will never make, though the
// folder may be written in (KeptFiles: another user's file in a sticky
// folder, files and folders marked immutable or append-only, folders whose
// temporary's path is too long), is refused at the start as the table above,
// by the game's save, toskavel-scn's and toskavel-mapview's picture (the
// other outputs are refused through the same calls): the line is all a run
// says, where a run that played would end with the same line after its
// play. Their neighbours are written: a plain file, the user's own file in
// the sticky folder, a folder a byte shorter.
TEST(OutputDestinations, AFileTheSystemWillNeverLetBeReplacedIsRefusedAtTheStart) {
    TempDir dir, user;
    const KeptFiles kept(dir.path());
    if (!kept.why.empty()) std::fprintf(stderr, "note: cases are left out: %s\n", kept.why.c_str());
    for (const StartProgram& p : start_programs(user.path(), dir.path())) {
        if (!p.on_kept_files || (p.sdl && !built(p.name))) continue;
        for (const NeverCase& c : kept_cases())
            if (!c.marked || kept.why.empty()) check_refused_at_start(p, dir.path(), c);
        if (p.game && !std::string_view(TOSKAVEL_EMULATOR).empty()) continue;
        std::string why;
        const std::string as = kept.why.empty() ? as_bound_user(dir.path(), p.name, &why) : "";
        for (const std::string& out : {std::string("plain.out"), std::string("sticky/own.out"),
                                       folder_of_length(kFolderTooLong - 1) + "/x.out"}) {
            SCOPED_TRACE(p.cannot + shortened(out));
            const bool sticky = out.starts_with("sticky/");
            if (sticky && (!kept.why.empty() || !why.empty())) continue;
            const ToolRun w = run_shell_in(dir.path(), (sticky ? as : "") + "\"$@\" " + shell_word(out), p.command);
            EXPECT_EQ(w.status, 0) << w.err;
            EXPECT_EQ(run_shell_in(dir.path(), "test $(wc -c < " + shell_word(out) + ") -gt 16", {}).status, 0)
                << "not written";
            run_shell_in(dir.path(), "echo old > " + shell_word(out), {});
        }
    }
}

namespace {

// The command line that runs `command` where a system call filter answers
// every access check EPERM (as an older container runtime's answers
// faccessat2, a call it does not know); empty where no filter can be set.
std::vector<std::string> without_access_checks(const std::vector<std::string>& command) {
    const std::string filter = tool_path("toskavel-test-no-access-check");
    const ToolRun probe = run_program(filter, {"/bin/true"});
    if (probe.status != 0) return {};
    std::vector<std::string> all = program_argv(filter);
    all.insert(all.end(), command.begin(), command.end());
    return all;
}

}  // namespace

// Where the system will not answer an access check (a filter answers it
// EPERM of its own), nothing is known of the folder, and no output is
// refused for it: every program writes into a folder it may write in
// (the game its save when it ends). A folder that truly cannot take the
// output is refused still: an immutable one at the start, as the file
// system says so, and one that is not the user's to write in by the
// write's own words, at the start or at the end.
TEST(OutputDestinations, AnAccessCheckTheSystemWillNotAnswerRefusesNoOutput) {
    TempDir dir, user;
    if (without_access_checks({"/bin/true"}).empty()) GTEST_SKIP() << "no system call filter can be set here";
    const ToolRun made = run_shell_in(dir.path(), "mkdir frozen locked && chmod 555 locked", {});
    ASSERT_EQ(made.status, 0) << made.err;
    const bool frozen = access("/usr/bin/chattr", X_OK) == 0 &&
                        run_host_program("/usr/bin/chattr", {"+i", (dir / "frozen").string()}).status == 0;
    if (!frozen) std::fprintf(stderr, "note: the immutable folder is left out: chattr cannot mark it here\n");
    for (const StartProgram& p : start_programs(user.path(), dir.path())) {
        if ((p.sdl && !built(p.name)) || !p.writes) continue;
        SCOPED_TRACE(p.cannot);
        const std::vector<std::string> command = without_access_checks(p.command);
        fs::remove_all(dir / "out");
        const ToolRun written = run_shell_in(dir.path(), "mkdir out && \"$@\" out/x.out", command);
        EXPECT_EQ(written.status, 0) << written.err;
        EXPECT_GT(read_file(dir / "out/x.out").size(), 16u);
        if (frozen) {
            const ToolRun r = run_shell_in(dir.path(), "\"$@\" frozen/x.out", command);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, p.cannot + "frozen/x.out': Operation not permitted\n");
            EXPECT_EQ(r.out, "");
        }
        std::string why;
        const std::string as = as_bound_user(dir.path(), p.name, &why);
        if (!why.empty()) {
            std::fprintf(stderr, "note: the locked folder is left out: %s\n", why.c_str());
            continue;
        }
        const ToolRun r = run_shell_in(dir.path(), as + "\"$@\" locked/x.out", command);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.ends_with(p.cannot + "locked/x.out': Permission denied\n")) << r.err;
    }
    if (frozen) run_host_program("/usr/bin/chattr", {"-i", (dir / "frozen").string()});
}

namespace {

// The shell's words for a command line.
std::string shell_words(const std::vector<std::string>& command) {
    std::string words;
    for (const std::string& w : command) words += (words.empty() ? "" : " ") + shell_word(w);
    return words;
}

// What a log holds that numbered lines ("line N", N from 1 up) were
// appended to meanwhile with outputs among them: "" when every line is
// there, in order, and everything else is one of the outputs whole; else
// what is wrong. The counts of each output go to `found`.
std::string lines_and_outputs(const std::string& log, const std::vector<std::string>& outputs,
                              std::vector<int>* found) {
    found->assign(outputs.size(), 0);
    long last = 0, missing = 0, gaps = 0;
    std::string first_gap;
    size_t at = 0;
    while (at < log.size()) {
        if (log.compare(at, 5, "line ") == 0) {
            const size_t nl = log.find('\n', at);
            if (nl == std::string::npos) return "a line cut at byte " + std::to_string(at);
            const long n = std::stol(log.substr(at + 5, nl - at - 5));
            if (n <= last) return "line " + std::to_string(n) + " again after line " + std::to_string(last);
            if (n != last + 1 && gaps++ == 0) first_gap = " (the first after line " + std::to_string(last) + ")";
            missing += n - last - 1;
            last = n;
            at = nl + 1;
            continue;
        }
        size_t i = 0;
        while (i < outputs.size() && log.compare(at, outputs[i].size(), outputs[i]) != 0) ++i;
        if (i == outputs.size()) return "neither a line nor a whole output at byte " + std::to_string(at);
        ++(*found)[i];
        at += outputs[i].size();
    }
    if (last == 0) return "no line was appended";
    if (missing == 0) return "";
    return std::to_string(missing) + " of " + std::to_string(last) + " lines lost in " + std::to_string(gaps) +
           " places" + first_gap;
}

}  // namespace

// Another program appends numbered lines to a log while toskavel-probe's
// report and toskavel-scn's save go into it through `>>`, run after run. In
// append mode an output lands at the log's end, with nothing of the old log
// behind it, so nothing is cut: every line is there, in order, and each
// output is whole between them, byte for byte what the program writes to a
// file of its own (a report Python's json reads whole, a save whose
// sections end where the file ends).
TEST(OutputDestinations, OutputsThroughAppendKeepWhatAnotherProgramAppends) {
    TempDir dir;
    const std::vector<std::string> probe = program_argv(tool_path("toskavel-probe"));
    const std::vector<std::string> scn = scn_on(vale(), {"--turns", "1", "--diplomacy", "--save"});
    ASSERT_EQ(ran(dir.path(), "\"$@\" report.json", probe), "");
    ASSERT_EQ(ran(dir.path(), "\"$@\" game.sav", scn), "");
    const std::string report = read_file(dir / "report.json"), save = read_file(dir / "game.sav");
    ASSERT_EQ(one_json_document(dir / "report.json"), "");
    ASSERT_TRUE(save.starts_with("TKSV"));
    ASSERT_EQ(save_length(save), save.size());
    constexpr int kRuns = 10;
    // The other program stops after a million lines (14 MB), more than it
    // appends while the programs run natively, so that the slower runs
    // under an emulator leave no larger log.
    const std::string script =
        "i=0; while [ $i -lt 1000000 ]; do i=$((i+1)); echo \"line $i\"; done >> log & a=$!; n=0; s=0; "
        "while [ $n -lt " +
        std::to_string(kRuns) + " ] && [ $s = 0 ]; do n=$((n+1)); " + shell_words(probe) + " /dev/stdout >> log && " +
        shell_words(scn) + " /dev/stdout >> log || s=$?; done; kill $a 2>/dev/null; wait $a; exit $s";
    const ToolRun r = run_shell_in(dir.path(), script, {});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<int> found;
    EXPECT_EQ(lines_and_outputs(read_file(dir / "log"), {report, save}, &found), "");
    EXPECT_EQ(found, std::vector<int>({kRuns, kRuns}));
}
