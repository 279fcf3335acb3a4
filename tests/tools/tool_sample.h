// The sample data root the tool tests run the programs on, written by
// toskavel-make-sample once for the whole test program: "root" with the
// "manifest" beside it.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace toskavel_test
