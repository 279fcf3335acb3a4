// A game played without bound seats is saved with the seats it was played
// by, brought in step with the game. When that step fails the save fails
// and writes nothing: a save without seats would have the next loader
// guess who plays.
#include <gtest/gtest.h>

#include <string>

#include "tests/frontend/frontend_test_support.h"
#include "tests/support/files.h"
#include "tests/support/save_bytes.h"

namespace toskavel_test {
namespace {

TEST(FrontendSaveSeats, ASaveWhoseSeatsCannotFollowTheGameFailsAndWritesNothing) {
    const TempDir dir;
    const struct {
        const char* what;
        void (*change)(toskavel_frontend_session*);
    } cases[] = {
        // Nobody alive, yet side 1 to move: seats for it would have a side
        // to move while the game is over.
        {"nobody alive with side 1 to move",
         [](toskavel_frontend_session* fs) {
             for (auto& side : fs->session.game.sides) side.alive = 0;
         }},
        {"the seats it was played from unreadable", [](toskavel_frontend_session* fs) { fs->played_from.phase = 9; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrontOptions fo;
        FrontSession fs;
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
        ASSERT_EQ(fs->session.seats, nullptr);
        ASSERT_EQ(fs->played_from_set, 1u);
        const std::string kept = (dir / "kept.sav").string(), fresh = (dir / "fresh.sav").string();
        ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), kept.c_str()), TOSKAVEL_OK);
        const std::string before = read_file(kept);
        ASSERT_EQ(sections_of(before).count(7), 1u);
        c.change(fs.get());
        int error = -1;
        EXPECT_EQ(toskavel_frontend_session_save_file(fs.get(), kept.c_str(), &error), TOSKAVEL_INVALID);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(read_file(kept), before);
        EXPECT_EQ(toskavel_frontend_session_save_file(fs.get(), fresh.c_str()), TOSKAVEL_INVALID);
        EXPECT_FALSE(std::filesystem::exists(fresh));
    }
}

}  // namespace
}  // namespace toskavel_test
