// Front-end sessions for the front-end tests: a heap-held record closed
// with the object, and options over the sample data root.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/frontend/frontend_session.h"
#include "lib/session/session.h"
#include "tests/support/files.h"
#include "tests/wholegame/whole_game.h"

namespace toskavel_test {

struct FrontSession {
    std::unique_ptr<toskavel_frontend_session> p = std::make_unique<toskavel_frontend_session>();
    FrontSession() = default;
    ~FrontSession() { toskavel_frontend_session_close(p.get()); }
    FrontSession(const FrontSession&) = delete;
    FrontSession& operator=(const FrontSession&) = delete;
    toskavel_frontend_session* get() { return p.get(); }
    toskavel_frontend_session* operator->() { return p.get(); }
    toskavel_game& game() { return p->session.game; }
};

inline std::string sample_scenario_dir() { return (sample_data_root() / "Scenario/Vale").string(); }

// Options of a new game of the sample scenario; the strings live in the
// caller's holder.
struct FrontOptions {
    std::string scenario = sample_scenario_dir();
    std::string root = sample_data_root().string();
    std::string rules = "Default.rul";
    toskavel_frontend_opts o{};
    explicit FrontOptions(bool with_root = true) {
        o.scenario_dir = scenario.c_str();
        o.seed = 7;
        o.start_gold = 100;
        if (with_root) {
            o.data_root = root.c_str();
            o.rules_path = rules.c_str();
        }
    }
};

// Every record a failed open must leave empty.
inline void expect_closed(const toskavel_frontend_session& fs) {
    EXPECT_EQ(fs.open, 0u);
    EXPECT_EQ(fs.scenario, nullptr);
    EXPECT_EQ(fs.gamedata, nullptr);
    EXPECT_EQ(fs.vfs, nullptr);
    EXPECT_EQ(fs.sprites, nullptr);
    EXPECT_EQ(fs.path_scratch.memory, nullptr);
    EXPECT_EQ(fs.minimap.pixels, nullptr);
    EXPECT_EQ(fs.session.game.fog.planes, nullptr);
}

inline std::vector<uint8_t> read_bytes(const std::filesystem::path& p) {
    const std::string s = read_file(p);
    return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace toskavel_test
