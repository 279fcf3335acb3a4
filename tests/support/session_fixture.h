// Sessions of the sample scenario for the session tests: the scenario
// opened from its files, a configuration with the sample armies and the
// default switches, a heap-held session (the record is large) and helpers
// that place stacks and read a record's bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "lib/formats/codepatch.h"
#include "lib/game/game.h"
#include "lib/session/seats.h"
#include "lib/session/session.h"
#include "lib/mechanics/stack.h"
#include "tests/support/game_fixture.h"

namespace toskavel_test {

// A session record on the heap that is freed with the object.
struct HeapSession {
    std::unique_ptr<toskavel_session> p = std::make_unique<toskavel_session>();
    HeapSession() = default;
    ~HeapSession() { toskavel_session_free(p.get()); }
    HeapSession(const HeapSession&) = delete;
    HeapSession& operator=(const HeapSession&) = delete;
    toskavel_session* get() { return p.get(); }
    toskavel_session* operator->() { return p.get(); }
};

template <typename T>
std::vector<uint8_t> bytes_of(const T& record) {
    std::vector<uint8_t> out(sizeof record);
    std::memcpy(out.data(), static_cast<const void*>(&record), sizeof record);
    return out;
}

// A stack of n units of army kind 0 (knights) with full move points.
inline int32_t place_stack(toskavel_game& g, uint32_t owner, uint16_t x, uint16_t y, int n) {
    const int32_t i = toskavel_stack_spawn(&g.stacks, owner, x, y, 0);
    EXPECT_GE(i, 0);
    if (i < 0) return i;
    for (int k = 0; k < n; ++k)
        EXPECT_EQ(toskavel_stack_add_unit(toskavel_stack_at(&g.stacks, static_cast<uint32_t>(i)),
                                          toskavel_unit{12, 12, 0, 0}),
                  TOSKAVEL_OK);
    return i;
}

// Seats for eight sides with the given seat types (index = side), humans on
// keyboard/mouse/touch numbered in side order.
inline toskavel_seats seats_of(const std::vector<uint32_t>& types) {
    toskavel_seats s;
    toskavel_seats_init(&s, 8);
    for (size_t i = 0; i < types.size() && i < 8; ++i) {
        const auto side = static_cast<int32_t>(i);
        if (types[i] == TOSKAVEL_SEAT_HUMAN) {
            toskavel_seats_set_hotseat(&s, 1);
            EXPECT_EQ(toskavel_seats_set_human(&s, side), TOSKAVEL_OK);
        } else if (types[i] == TOSKAVEL_SEAT_UNUSED) {
            s.seats[i].unused_allowed = 1;
            EXPECT_EQ(toskavel_seats_set_unused(&s, side), TOSKAVEL_OK);
        }
    }
    return s;
}

// The sample scenario with its sample armies, seed 7, 100 gold, default
// switches.
class SampleSession : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(scn_.status(), TOSKAVEL_OK);
        toskavel_codepatch_defaults(&switches_);
        cfg_.seed = 7;
        cfg_.start_gold = 100;
        cfg_.arms = arms_.data();
        cfg_.arm_count = arms_.size();
        cfg_.switches = &switches_;
        ASSERT_EQ(toskavel_session_init(s_.get(), scn_.get(), &cfg_), TOSKAVEL_OK);
    }

    toskavel_game& game() { return s_->game; }

    // Seats that a test binds must outlive the session, which clears their
    // binding flag when it is freed after the test body has returned.
    toskavel_seats& keep(const toskavel_seats& seats) { return kept_seats_.emplace_back(seats); }

    OpenScenario scn_{vale_files()};
    std::vector<toskavel_arm> arms_ = sample_arms();
    toskavel_codepatch switches_{};
    toskavel_game_config cfg_{};
    std::deque<toskavel_seats> kept_seats_;
    HeapSession s_;
};

}  // namespace toskavel_test
