// toskavel-probe, run as a program: where the report goes, its usage, and
// the report on this machine checked by Python's json module.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/json_check.h"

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
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-", "-h"}, {"--help", (dir / "x").string()}}) {
        ToolRun r = run_tool("toskavel-probe", args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, kUsage);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST(ProbeTool, WriteFailure) {
    TempDir dir;
    ToolRun r = run_tool("toskavel-probe", {(dir / "no" / "such" / "probe.json").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toskavel-probe: write failed: I/O error\n");
}

}  // namespace
