// `toskavel --probe` as a user runs it: the report to a file of its own,
// and to the descriptors a shell set up, named as the path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/json_check.h"
#include "tests/support/report_destinations.h"

namespace {

using namespace toskavel_test;

TEST(ProbeProgram, WritesAValidReport) {
    TempDir dir;
    const auto out = dir.path() / "probe.json";
    const ToolRun run = run_tool("toskavel", {"--probe", out.string(), "--ignored"});
    ASSERT_EQ(run.status, 0) << run.err;
    const JsonCheck check = check_json_file(out);
    EXPECT_TRUE(check.ok) << check.error;
    EXPECT_NE(check.canonical.find("\"sdl\""), std::string::npos);
}

TEST(ProbeProgram, StandardOutputNamedAsThePath) {
    check_report_destinations(program_argv(tool_path("toskavel"), {"--probe"}), "toskavel",
                              "--probe write failed: ", true);
}

// `toskavel --probe /dev/stdout 1<> P.json` over a longer P.json: valid
// JSON, the report alone.
TEST(ProbeProgram, AReportIntoALongerFileEndsWhereItEnds) {
    TempDir dir;
    OutputProgram p;
    p.command = program_argv(tool_path("toskavel"), {"--probe"});
    p.name = "toskavel";
    p.sdl = true;
    const ToolRun own = run_shell_in(dir.path(), "\"$@\" own.json", p.command);
    ASSERT_EQ(own.status, 0) << own.err;
    check_output_ends_the_file(p, read_file(dir / "own.json"), one_json_document);
}

TEST(ProbeProgram, ANamedPipeWhoseReaderLeaves) {
    OutputProgram p;
    p.command = program_argv(tool_path("toskavel"), {"--probe"});
    p.name = "toskavel";
    p.cannot = "--probe write failed: ";
    p.sdl = true;
    check_named_pipe_reader_leaves(p);
}

TEST(ProbeProgram, IntoPipesOfAnotherUser) { check_pipes_of_another_user("toskavel", {"--probe"}, "toskavel", true); }

}  // namespace
