// Whole games for tests: a game session of a scenario folder with the
// catalogue of the sample data root, heroes of the catalogue's hero records
// leading each side's first stack, and the computer opponent playing sides
// turn by turn the way the scenario tool's headless loop does (begin the
// turn, the opponent's turn through the session, end the turn).
//
// Every WholeGame owns everything its session points to (catalogue,
// scenario, switches, hero table, path scratch), so two of them are two
// independent games.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/game/ai.h"
#include "lib/formats/codepatch.h"
#include "lib/game/gamedata.h"
#include "lib/mechanics/hero.h"
#include "lib/mechanics/movement.h"
#include "lib/formats/scenario.h"
#include "lib/session/seats.h"
#include "lib/session/session.h"
#include "lib/formats/vfs.h"

namespace toskavel_test {

// The sample data root, written once per test program into a folder that
// lives until the program ends.
const std::filesystem::path& sample_data_root();

// Two blocs: sides 1 and 3 at war with sides 2 and 4. With the computer's
// diplomacy each bloc soon allies against the other.
std::vector<std::pair<int32_t, int32_t>> two_blocs();

// What the opponent's reports of a run added up to.
struct AiTotals {
    uint64_t turns = 0;
    uint64_t productions = 0;
    uint64_t moves = 0;
    uint64_t captures = 0;
    uint64_t blocked = 0;
    uint64_t attacks = 0;
    void add(const toskavel_ai_report& r);
};

struct WholeGameOptions {
    std::filesystem::path data_root;         // empty: the sample data root
    std::string scenario = "Scenario/Vale";  // below the data root, or an absolute folder
    uint64_t seed = 1;
    uint32_t start_gold = 100;
    uint32_t start_mana = 40;
    bool heroes = true;   // a hero of the catalogue leads each side's first stack
    bool seats = false;   // bind a seats record (every side a computer seat)
    bool scratch = true;  // hand the opponent a path scratch
    // Pairs of sides at war from the start (every other pair is at peace,
    // as a new session's diplomacy has it).
    std::vector<std::pair<int32_t, int32_t>> wars;
    // Switch text applied over the default switches ("codepatch.GROUP=off").
    std::string switch_text;
};

class WholeGame {
  public:
    // Starts the session and places the starting stacks. Check ok() (gtest
    // failures are recorded on the way).
    explicit WholeGame(const WholeGameOptions& options = {});
    ~WholeGame();
    WholeGame(const WholeGame&) = delete;
    WholeGame& operator=(const WholeGame&) = delete;

    bool ok() const { return ok_; }
    toskavel_session& session() { return session_; }
    const toskavel_session& session() const { return session_; }
    toskavel_game& game() { return session_.game; }
    const toskavel_scenario* scenario() const { return scenario_.get(); }
    const toskavel_gamedata& catalogue() const { return *data_; }
    const std::vector<toskavel_hero>& heroes() const { return heroes_; }
    const toskavel_seats* seats() const { return seats_.get(); }
    const toskavel_move_costs& costs() const { return costs_; }

    // One side-turn with the current side played by the opponent at the
    // difficulty: begin turn, the opponent's turn, end turn. Returns the
    // winner or -1; sets over() when the game has ended.
    int32_t play_ai_side_turn(int32_t difficulty, toskavel_ai_report* report = nullptr);
    // One side-turn in which the caller acts for the side (between begin
    // and end of the turn) instead of the opponent.
    template <typename Fn>
    int32_t play_own_side_turn(Fn&& act) {
        toskavel_game_begin_turn(&session_.game);
        act();
        return end_turn();
    }
    bool over() const { return winner_ >= 0 || session_.game.current_side < 1; }
    int32_t winner() const { return winner_; }
    uint64_t side_turns() const { return side_turns_; }
    const AiTotals& totals() const { return totals_; }

    // The session saved as the engine and the scenario tool save it.
    std::vector<uint8_t> save() const;
    // SHA-256 of save(), in hex.
    std::string digest() const;
    // Replaces the session by a save (switches and heroes included).
    toskavel_status load(const std::vector<uint8_t>& bytes);

  private:
    int32_t end_turn();
    void place_starting_stacks();

    bool ok_ = false;
    toskavel_vfs_owner vfs_;
    std::unique_ptr<toskavel_gamedata> data_;
    toskavel_scenario_owner scenario_;
    toskavel_codepatch switches_{};
    toskavel_codepatch loaded_switches_{};
    std::vector<toskavel_hero> heroes_;
    std::vector<uint32_t> hero_owners_;
    toskavel_game_config cfg_{};
    std::unique_ptr<toskavel_seats> seats_;
    toskavel_move_costs costs_{};
    std::vector<uint8_t> scratch_memory_;
    toskavel_path_scratch scratch_{};
    bool use_scratch_ = true;
    toskavel_session session_{};
    int32_t winner_ = -1;
    uint64_t side_turns_ = 0;
    AiTotals totals_;
};

// Hex SHA-256 of bytes.
std::string sha256_hex(const std::vector<uint8_t>& bytes);

}  // namespace toskavel_test
