// A person reads the hand-over banner before answering it, and the game
// drops a confirm made within its guard after the banner went up: a window
// test that takes a banner down waits as long, and half a second more, from
// a grab that showed the banner. The present that drew it came before that
// grab; the half second covers the game noting the time once the present
// has returned.
#pragma once

#include <chrono>
#include <thread>

#include "engine/view/gameview.h"

namespace toskavel_test {

inline void read_the_banner(std::chrono::steady_clock::time_point seen = std::chrono::steady_clock::now()) {
    std::this_thread::sleep_until(seen + std::chrono::milliseconds(TOSKAVEL_GAMEVIEW_BANNER_GUARD_MS + 500));
}

// A person looks at a turn before ending it, and the game drops an end of
// the turn made within the same guard after the turn first showed in play
// (the banner down, or none): a test that ends a turn waits as long from a
// grab that showed the turn.
inline void look_at_the_turn(std::chrono::steady_clock::time_point seen = std::chrono::steady_clock::now()) {
    read_the_banner(seen);
}

}  // namespace toskavel_test
