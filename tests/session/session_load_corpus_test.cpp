// The session_load fuzz target's rule, held over every input kept in its
// corpus (the seeds and the findings), each in the forms the target loads
// it in (its digests made right first): a save the session takes, with
// seats, a campaign and searched ruins bound, saves again into one that
// loads and saves to the same bytes; one it refuses leaves the session and
// what is bound to it as they were. The corpus is read from the source
// tree, so an input kept there is checked by every build, not only where
// the fuzzer runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/game/campaign_game.h"
#include "lib/session/seats.h"
#include "lib/session/session.h"
#include "lib/session/session_seats.h"
#include "fuzz/save_digests_fuzz.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// What the fuzz target binds: a session over a 24 x 16 map of empty cells
// with a configuration of nothing but defaults.
struct Bound {
    toskavel_session session{};
    toskavel_seats seats{};
    toskavel_campaign_game campaign{};
    toskavel_codepatch switches{};
    toskavel_ruin_searched ruins{};

    Bound() {
        toskavel_seats_init(&seats, 8);
        toskavel_session_attach_seats(&session, &seats);
        toskavel_session_attach_campaign(&session, &campaign);
        toskavel_session_attach_ruins(&session, &ruins);
    }
    ~Bound() { toskavel_session_free(&session); }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;
};

uint8_t g_cells[32 * 16 * 10];
const toskavel_map kMap{24, 16, 32, 5, 32 * 16, g_cells, sizeof g_cells};
const toskavel_game_config kConfig{};

toskavel_status load(Bound* b, const std::vector<uint8_t>& bytes) {
    return toskavel_session_load(&b->session, bytes.data(), bytes.size(), &kMap, &kConfig, &b->switches);
}

// The session's save; empty when it is refused.
std::vector<uint8_t> save(const toskavel_session* s) {
    std::vector<uint8_t> out(toskavel_session_save_size(s));
    uint64_t written = 0;
    if (out.empty() || toskavel_session_save(s, out.data(), out.size(), &written) != TOSKAVEL_OK ||
        written != out.size())
        return {};
    return out;
}

std::vector<uint8_t> image(const Bound& b) {
    std::vector<uint8_t> out(sizeof b);
    std::memcpy(out.data(), static_cast<const void*>(&b), sizeof b);
    return out;
}

// The rule on one form of an input; whether the session took it.
bool holds_the_rule(const std::vector<uint8_t>& bytes) {
    auto first = std::make_unique<Bound>();
    const std::vector<uint8_t> before = image(*first);
    if (load(first.get(), bytes) != TOSKAVEL_OK) {
        EXPECT_EQ(image(*first), before) << "a refused load changed what was bound";
        return false;
    }
    EXPECT_EQ(first->seats.game_bound, 1u);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&first->seats, &first->session.game), 1);
    const std::vector<uint8_t> saved = save(&first->session);
    EXPECT_FALSE(saved.empty()) << "what loaded does not save";
    if (saved.empty()) return true;
    auto second = std::make_unique<Bound>();
    EXPECT_EQ(load(second.get(), saved), TOSKAVEL_OK) << "its save does not load";
    EXPECT_EQ(save(&second->session), saved);
    return true;
}

// The inputs kept that load: the six seeds the library's writers make, the
// game nobody is alive in, and a copy of the plain seed kept with a wrong
// digest, which loads once its digests are made right as the target makes
// them. A rule held over inputs that are all refused would hold nothing.
TEST(SessionLoadCorpus, WhatLoadsSavesIntoASaveThatLoadsAgain) {
    const fs::path dir = fs::path(TOSKAVEL_SOURCE_DIR) / "fuzz" / "corpus" / "session_load";
    int loaded = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string raw = toskavel_test::read_file(entry.path().string());
        const std::vector<uint8_t> bytes(raw.begin(), raw.end());
        bool took = false;
        toskavel_fuzz_each_save_form(bytes.data(), bytes.size(), [&](const uint8_t* data, size_t size) {
            took |= holds_the_rule(std::vector<uint8_t>(data, data + size));
        });
        loaded += took ? 1 : 0;
    }
    EXPECT_GE(loaded, 8);
}

}  // namespace
