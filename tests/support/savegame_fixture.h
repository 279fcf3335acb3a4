// A small scenario's game with switches, diplomacy and seats bound to a
// save view, for the save-file tests and the save-file fuzz seeds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lib/formats/codepatch.h"
#include "lib/game/game.h"
#include "lib/mechanics/diplomacy.h"
#include "lib/session/savegame.h"
#include "lib/session/seats.h"
#include "tests/support/game_fixture.h"

namespace toskavel_test {

// Test fixture for saving and loading a game built from a small two-city scenario. SetUp checks
// that the scenario opened and the game started, then sets up switches, diplomacy and seats for 8
// sides, and binds all four into view_, which the tests save from. save() writes a view into a
// buffer of exactly the reported size. load_view() points at a second Game and reuses the same map
// and config, so a saved file can be read back and compared.
class SaveGameFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(scn_.status(), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_game_init(&game_.g, scn_.get(), &cfg_), TOSKAVEL_OK);
        toskavel_codepatch_defaults(&switches_);
        switches_.words[3] = 0;
        switches_.words[7] = 5;  // any non-zero word is saved as 1
        toskavel_diplo_init(&diplo_, 8);
        toskavel_seats_init(&seats_, 8);
        view_.game = &game_.g;
        view_.switches = &switches_;
        view_.diplo = &diplo_;
        view_.seats = &seats_;
    }

    // Only the target game, map and config are filled in; every other field stays zeroed by the
    // value-initialization.
    toskavel_savegame_load_view load_view(Game& into) {
        toskavel_savegame_load_view v{};
        v.game = &into.g;
        v.map = scn_.map();
        v.config = &cfg_;
        return v;
    }

    // The size is asked for first so the buffer is exact. EXPECT rather than ASSERT lets the
    // buffer come back even when a check fails.
    std::vector<uint8_t> save(const toskavel_savegame_view& v) {
        const uint64_t size = toskavel_savegame_size(&v);
        EXPECT_GT(size, 0u);
        std::vector<uint8_t> buf(size);
        uint64_t written = 0;
        EXPECT_EQ(toskavel_savegame_save(&v, buf.data(), buf.size(), &written), TOSKAVEL_OK);
        EXPECT_EQ(written, size);
        return buf;
    }

    std::vector<toskavel_test::ScnCity> cities() {
        std::vector<toskavel_test::ScnCity> c(2);
        c[0].name = "Alpha";
        c[0].owner = 1;
        c[0].level = 1;
        c[1].name = "Beta";
        c[1].x = 6;
        c[1].owner = 2;
        c[1].level = 1;
        return c;
    }

    // The mask sets bits 1 and 2, the owners of Alpha and Beta. cities() reads no member, so
    // calling it in this initializer is fine.
    OpenScenario scn_{small_scenario(24, 16, cities(), (1u << 1) | (1u << 2))};
    toskavel_game_config cfg_{};
    Game game_;
    toskavel_codepatch switches_{};
    toskavel_diplo diplo_{};
    toskavel_seats seats_{};
    toskavel_savegame_view view_{};
};

}  // namespace toskavel_test
