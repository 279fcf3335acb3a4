// The sample data root the tool tests run the programs on, written by
// toskavel-make-sample once for the whole test program: "root" with the
// "manifest" beside it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"

namespace toskavel_test {

inline const TempDir& sample() {
    static TempDir dir;
    static bool written = [] {
        ToolRun r = run_tool("toskavel-make-sample", {(dir / "root").string(), (dir / "manifest").string()});
        return r.status == 0;
    }();
    EXPECT_TRUE(written);
    return dir;
}

// The "  round ..." lines toskavel-scn prints, one a side-turn played.
inline std::vector<std::string> round_lines(const std::string& out) {
    std::vector<std::string> rounds;
    size_t at = 0;
    while (at < out.size()) {
        const size_t nl = out.find('\n', at);
        const std::string line = out.substr(at, nl - at);
        if (line.rfind("  round ", 0) == 0) rounds.push_back(line);
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return rounds;
}

}  // namespace toskavel_test
