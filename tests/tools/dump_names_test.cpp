// The dump tools name the file they read with the bytes a terminal acts on
// escaped, in their messages and in the heading of what they print.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/tools/hostile_files.h"

using namespace toskavel_test;

namespace {

TEST(DumpTools, NamesAreShownEscaped) {
    const struct {
        const char* program;
        std::vector<std::string> before;  // arguments before the name
        // The message about a missing name: the text before the name and
        // after it, and the exit status (the menu walk goes on with its
        // demonstration scenarios).
        std::string refused, refused_after;
        int refused_status;
        // Contents for a file under the name, which the report is headed with,
        // and the exit status then (-1: not looked at).
        std::optional<std::string> contents;
        int status;
    } tools[] = {
        {"toskavel-res", {}, "toskavel-res: cannot read '", "': No such file or directory\n", 1, "x", 1},
        {"toskavel-rules", {}, "toskavel-rules: cannot read '", "': No such file or directory\n", 1, "", -1},
        {"toskavel-ui", {}, "toskavel-ui: cannot read '", "': No such file or directory\n", 1, std::string(40, 'x'), 1},
        {"toskavel-ui", {"--menu"}, "toskavel-ui: cannot open scenario dir '", "'\n", 0, std::nullopt, -1},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.program + (t.before.empty() ? std::string() : " " + t.before[0]));
        TempDir dir;
        const std::string name = (dir / kHostileName).string(), shown = dir.str() + "/" + kHostileShown;
        std::vector<std::string> args = t.before;
        args.push_back(name);
        ToolRun r = run_tool(t.program, args);
        EXPECT_EQ(r.status, t.refused_status);
        EXPECT_EQ(r.err, t.refused + shown + t.refused_after);
        if (!t.contents) continue;
        write_file(name, *t.contents);
        r = run_tool(t.program, args);
        if (t.status >= 0) {
            EXPECT_EQ(r.status, t.status);
        }
        EXPECT_EQ(r.out.substr(0, shown.size() + 2), shown + ":\n");
    }
}

}  // namespace
