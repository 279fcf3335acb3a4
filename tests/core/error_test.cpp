/*
 * Checks that toskavel_strerror gives each status 0 through 7 its own text and that 8, -1 and
 * INT32_MIN all fall back to "unknown error"; a failing case is reported with its status.
 */
#include "lib/core/error.h"

#include <gtest/gtest.h>

#include <string>

TEST(Error, EveryStatusHasItsText) {
    const struct {
        toskavel_status status;
        const char* text;
    } cases[] = {
        {0, "ok"},
        {1, "not found"},
        {2, "I/O error"},
        {3, "invalid data"},
        {4, "truncated input"},
        {5, "decoded data overruns declared bounds"},
        {6, "unsupported"},
        {7, "out of memory"},
        {8, "unknown error"},
        {-1, "unknown error"},
        {INT32_MIN, "unknown error"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(toskavel_strerror(c.status)), c.text) << c.status;
}
