// A pointer moving over the map allocates nothing once the stack is selected:
// its previews are read from the flood the session keeps.
#include <gtest/gtest.h>

#include "engine/view/gameview.h"
#include "tests/engine/view/gameview_fixture.h"
#include "tests/support/alloc_counter.h"

namespace toskavel_test {
namespace {

TEST(GameviewHoverAlloc, MotionsAfterTheFirstAllocateNothing) {
    for (const bool names : {false, true}) {
        SCOPED_TRACE(names ? "terrain names" : "neutral costs");
        GameView v(64, 48);
        if (names) v.terrain_dat = four_terrain_names();
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 64; ++x) v.map.terrain(x, y, static_cast<uint8_t>((x / 8 + y / 8) % 3));
        v.open();
        v.select(v.place(1, 2, 2, 1));
        v.hover_tile(40, 30);
        ASSERT_GE(v.hud->path_count, 2);
        const std::size_t before = alloc_count;
        for (uint32_t k = 0; k < 40; ++k) v.hover_tile(60 - k, 10 + k / 2);
        EXPECT_EQ(alloc_count - before, 0u);
        EXPECT_GE(v.hud->path_count, 2);
    }
}

}  // namespace
}  // namespace toskavel_test
