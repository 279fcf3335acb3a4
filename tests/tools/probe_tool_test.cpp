// toskavel-probe, run as a program: where the report goes, its usage, and
// the report on this machine checked by Python's json module.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/json_check.h"
#include "tests/support/report_destinations.h"
#include "tests/tools/hostile_files.h"

namespace {

using namespace toskavel_test;
namespace fs = std::filesystem;

const char* kUsage =
    "usage: toskavel-probe [OUT]\n"
    "  Probe host hardware -> probe.json (OUT, or stdout if '-'/omitted).\n"
    "  SDL-free: CPU/RAM/GPU + input classes only; run 'toskavel --probe'\n"
    "  for the SDL facts (renderers, displays, controllers, touch).\n";

TEST(ProbeTool, WritesTheLastArgument) {
    TempDir dir;
    const std::string a = (dir / "a").string(), b = (dir / "b").string();
    ToolRun r = run_tool("toskavel-probe", {a, b});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(a));
    JsonCheck j = check_json_file(b);
    ASSERT_TRUE(j.ok) << j.error;
    EXPECT_NE(j.canonical.find("\"schema\": \"toskavel-probe/1\""), std::string::npos);
    EXPECT_NE(j.canonical.find("\"sdl\": {\"present\": false}"), std::string::npos) << j.canonical;
    EXPECT_EQ(j.canonical.find("\"arch\": \"unknown\""), std::string::npos);
}

TEST(ProbeTool, StandardOutputAndHelp) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-"}}) {
        ToolRun r = run_tool("toskavel-probe", args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("{\n  \"schema\": \"toskavel-probe/1\",\n", 0), 0u) << r.out;
        EXPECT_TRUE(r.out.ends_with("\"present\": false\n  }\n}\n")) << r.out;
    }
    TempDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-", "-h"}, {"--help", (dir / "x").string()}}) {
        ToolRun r = run_tool("toskavel-probe", args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, kUsage);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST(ProbeTool, WriteFailuresSayWhy) {
    TempDir dir;
    fs::create_directories(dir / "folder");
    struct Case {
        std::string path, why;
    } cases[] = {
        {(dir / "no" / "such" / "probe.json").string(), "No such file or directory"},
        {(dir / "folder").string(), "Is a directory"},
        {(dir / kHostileName / "probe.json").string(), "No such file or directory"},
    };
    for (const Case& c : cases) {
        ToolRun r = run_tool("toskavel-probe", {c.path});
        EXPECT_EQ(r.status, 1);
        // The name as the message shows it: control bytes escaped.
        std::string shown = c.path;
        const size_t at = shown.find(kHostileName);
        if (at != std::string::npos) shown.replace(at, std::strlen(kHostileName), kHostileShown);
        EXPECT_EQ(r.err, "toskavel-probe: write failed: '" + shown + "': " + c.why + "\n");
    }
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

size_t entries(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(ProbeTool, ALinkStaysAndItsTargetGetsTheReport) {
    TempDir dir;
    write_file(dir / "target.json", std::string("old report"));
    fs::create_symlink("target.json", dir / "probe.json");
    ToolRun r = run_tool("toskavel-probe", {(dir / "probe.json").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "probe.json"));
    EXPECT_EQ(fs::read_symlink(dir / "probe.json"), "target.json");
    JsonCheck j = check_json_file(dir / "target.json");
    ASSERT_TRUE(j.ok) << j.error;
    EXPECT_EQ(entries(dir.path()), 2u);
}

TEST(ProbeTool, AReaderOfAPipeGetsTheReport) {
    TempDir dir;
    const fs::path fifo = dir / "probe.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader is there before the program starts (opened without
    // blocking, so a program that replaced the pipe cannot hang the test).
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ToolRun r = run_tool("toskavel-probe", {fifo.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string report;
    pollfd p{reader, POLLIN, 0};
    while (poll(&p, 1, 10000) == 1) {
        char buf[4096];
        const ssize_t n = read(reader, buf, sizeof buf);
        if (n <= 0) break;
        report.append(buf, static_cast<size_t>(n));
    }
    close(reader);
    EXPECT_EQ(report.rfind("{\n  \"schema\": \"toskavel-probe/1\",\n", 0), 0u) << report;
    EXPECT_TRUE(report.ends_with("}\n")) << report;
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe stays a pipe";
    EXPECT_EQ(entries(dir.path()), 1u);
}

// The pipe's reader leaves while the report is written: one line that says
// so and status 1, not a silent death by SIGPIPE.
TEST(ProbeTool, ANamedPipeWhoseReaderLeaves) {
    OutputProgram p;
    p.command = program_argv(tool_path("toskavel-probe"));
    p.name = "toskavel-probe";
    p.cannot = "write failed: ";
    check_named_pipe_reader_leaves(p);
}

// A report named by its own path over a longer file the shell holds open
// for reading and writing: the file is the report alone, which Python's
// json module reads.
TEST(ProbeTool, AFileTheShellHoldsOpenIsReplacedWhole) {
    TempDir dir;
    write_file(dir / "r.json", std::string(20000, '#'));
    const ToolRun r = run_shell_in(dir.path(), "\"$@\" r.json 3<>r.json", program_argv(tool_path("toskavel-probe")));
    EXPECT_EQ(r.status, 0) << r.err;
    const JsonCheck j = check_json_file(dir / "r.json");
    EXPECT_TRUE(j.ok) << j.error;
    EXPECT_LT(fs::file_size(dir / "r.json"), 20000u);
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(ProbeTool, DevStdoutAsAnOrdinaryUser) {
    // /dev belongs to root: a report renamed over /dev/stdout could not be
    // made there, and as root it would replace the system's link.
    TempDir dir;
    const UnprivilegedRun u = run_tool_unprivileged("toskavel-probe", {"/dev/stdout"}, dir.path());
    if (!u.ran) GTEST_SKIP() << u.why;
    EXPECT_EQ(u.run.status, 0) << u.run.err;
    EXPECT_EQ(u.run.err, "");
    EXPECT_EQ(u.run.out.rfind("{\n  \"schema\": \"toskavel-probe/1\",\n", 0), 0u) << u.run.out;
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
}

TEST(ProbeTool, StandardOutputNamedAsThePath) {
    check_report_destinations(program_argv(tool_path("toskavel-probe")), "toskavel-probe", "write failed: ", false);
}

// `toskavel-probe /dev/stdout 1<> P.json` over a longer P.json: valid
// JSON, the report alone.
TEST(ProbeTool, AReportIntoALongerFileEndsWhereItEnds) {
    TempDir dir;
    const std::vector<std::string> probe = program_argv(tool_path("toskavel-probe"));
    const ToolRun own = run_shell_in(dir.path(), "\"$@\" own.json", probe);
    ASSERT_EQ(own.status, 0) << own.err;
    OutputProgram p;
    p.command = probe;
    p.name = "toskavel-probe";
    check_output_ends_the_file(p, read_file(dir / "own.json"), one_json_document);
}

TEST(ProbeTool, StandardStreamsPipesOfAnotherUser) {
    check_pipes_of_another_user("toskavel-probe", {}, "toskavel-probe", false);
}

TEST(ProbeTool, AFileSizeLimitLeavesNoTemporary) {
    TempDir dir;
    const std::string out = (dir / "probe.json").string();
    write_file(out, std::string("old"));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit's signal with its default action, as a shell hands it on.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_DFL);
    const ToolRun r = run_tool("toskavel-probe", {out});
    std::signal(SIGXFSZ, old_handler);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toskavel-probe: write failed: '" + out + "': File too large\n");
    EXPECT_EQ(read_file(out), "old");
    EXPECT_EQ(entries(dir.path()), 1u);
}

}  // namespace
