// A whole game played through the front-end session (computer sides played
// by the session between the human turns, humans simulated by calls, saved
// to a file, loaded and played on) against the same game played side-turn
// by side-turn through the library's plain game session.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "lib/formats/vfs.h"
#include "lib/game/gamedata.h"
#include "tests/frontend/frontend_test_support.h"
#include "tests/support/session_fixture.h"

namespace toskavel_test {
namespace {

constexpr uint32_t U = TOSKAVEL_SEAT_UNUSED, H = TOSKAVEL_SEAT_HUMAN, A = TOSKAVEL_SEAT_AI;
constexpr uint64_t kSeed = 11;

// What a person does in a turn: every city of the side builds its first
// unit kind, and on even turns stops building again.
void human_acts(toskavel_session& s) {
    toskavel_game& g = s.game;
    for (int32_t c = 0; c < g.cities.count; ++c)
        if (g.cities.cities[c].owner == static_cast<uint32_t>(g.current_side))
            toskavel_game_select_production(&g, static_cast<uint32_t>(c), g.turn % 2 == 0 ? -1 : 0);
}

// The game alone, as the save container writes it without seats,
// searched ruins and the records it is played with.
std::vector<uint8_t> game_save(const toskavel_session& session) {
    toskavel_session copy = session;  // shares the fog planes; only read
    copy.seats = nullptr;
    copy.ruins = nullptr;
    copy.records_known = 0;
    std::vector<uint8_t> bytes(toskavel_session_save_size(&copy));
    uint64_t written = 0;
    EXPECT_EQ(toskavel_session_save(&copy, bytes.data(), bytes.size(), &written), TOSKAVEL_OK);
    bytes.resize(written);
    return bytes;
}

// The reference: the plain session with the same catalogue, switches and
// seed, each side-turn played by hand.
class PlainGame {
  public:
    explicit PlainGame(std::vector<int32_t> levels) : levels_(std::move(levels)) {
        EXPECT_EQ(toskavel_vfs_open(&vfs_, sample_data_root().c_str(), nullptr, nullptr), TOSKAVEL_OK);
        toskavel_gamedata_load(data_.get(), vfs_, "Default.rul");
        EXPECT_EQ(toskavel_scenario_open(&scenario_, sample_scenario_dir().c_str()), TOSKAVEL_OK);
        toskavel_codepatch_defaults(&switches_);
        cfg_.seed = kSeed;
        cfg_.start_gold = 100;
        cfg_.switches = &switches_;
        toskavel_gamedata_cfg(data_.get(), &cfg_, &switches_);
        EXPECT_EQ(toskavel_session_init(&session_, scenario_, &cfg_), TOSKAVEL_OK);
        // Named as the front end names its game, so that both save alike.
        EXPECT_EQ(toskavel_session_name_scenario_folder(&session_, sample_scenario_dir().c_str()), TOSKAVEL_OK);
        begin_if_playable();
        toskavel_move_costs costs;
        toskavel_move_cost_table_neutral(&costs);
        uint32_t step = 0;
        for (uint32_t t = 0; t < 3; ++t)
            step = std::max(step, toskavel_move_cost_table_max_step(&costs, static_cast<toskavel_move_type>(t)));
        const toskavel_map* map = toskavel_scenario_map(scenario_);
        memory_.resize(toskavel_path_scratch_bytes(uint64_t(map->width) * map->height, step));
        scratch_ = {memory_.data(), memory_.size()};
    }
    ~PlainGame() {
        toskavel_session_free(&session_);
        toskavel_scenario_close(scenario_);
        toskavel_vfs_close(vfs_);
    }
    // Plays side-turns until a human side's turn has begun (or the game ended).
    void play_computers() {
        while (!over_ && levels_[size_t(session_.game.current_side)] > 0) {
            toskavel_ai_report r{};
            ASSERT_EQ(toskavel_session_ai_turn(&session_, levels_[size_t(session_.game.current_side)], nullptr,
                                               &scratch_, &r),
                      TOSKAVEL_OK);
            end_turn();
        }
    }
    void play_human() {
        human_acts(session_);
        end_turn();
    }
    void reload() {
        const std::vector<uint8_t> bytes = game_save(session_);
        ASSERT_EQ(toskavel_session_load(&session_, bytes.data(), bytes.size(), toskavel_scenario_map(scenario_), &cfg_,
                                        &switches_),
                  TOSKAVEL_OK);
    }
    toskavel_session& session() { return session_; }
    bool over() const { return over_; }

  private:
    void begin_if_playable() {
        const int32_t cs = session_.game.current_side;
        if (cs >= 1 && cs < session_.game.side_count) toskavel_game_begin_turn(&session_.game);
    }
    void end_turn() {
        const int32_t w = toskavel_session_end_turn(&session_);
        if (w >= 0 || session_.game.current_side < 1) {
            over_ = true;
            return;
        }
        begin_if_playable();
    }
    std::vector<int32_t> levels_;  // by side: 0 human, else the computer level
    toskavel_vfs* vfs_ = nullptr;
    std::unique_ptr<toskavel_gamedata> data_ = std::make_unique<toskavel_gamedata>();
    toskavel_scenario* scenario_ = nullptr;
    toskavel_codepatch switches_{};
    toskavel_game_config cfg_{};
    toskavel_session session_{};
    std::vector<uint8_t> memory_;
    toskavel_path_scratch scratch_{};
    bool over_ = false;
};

struct FrontGame {
    std::unique_ptr<toskavel_seats> seats;
    FrontOptions fo;
    FrontSession fs;
    FrontGame(uint32_t ai_level, const std::string& load = "") {
        seats = std::make_unique<toskavel_seats>(seats_of({U, H, A, A, H}));
        seats->seats[2].ai_level = 1;
        seats->seats[3].ai_level = 3;
        seats->setup_applied = 1;
        fo.o.seed = kSeed;
        fo.o.ai_level = ai_level;
        fo.o.seats = seats.get();
        fo.o.load_path = load.empty() ? nullptr : load.c_str();
        EXPECT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    }
};

// Plays human turns through both until `rounds` human turns have passed,
// comparing the games after each.
void play_both(FrontGame& front, PlainGame& plain, int rounds) {
    for (int i = 0; i < rounds && !plain.over(); ++i) {
        SCOPED_TRACE(i);
        toskavel_frontend_session* fs = front.fs.get();
        ASSERT_EQ(fs->session.game.current_side, plain.session().game.current_side);
        ASSERT_EQ(game_save(fs->session), game_save(plain.session()));
        while (toskavel_frontend_session_confirm(fs)) {}
        human_acts(fs->session);
        const int32_t w = toskavel_frontend_session_end_turn(fs);
        plain.play_human();
        plain.play_computers();
        if (w >= 0) {
            EXPECT_TRUE(plain.over());
            break;
        }
    }
    ASSERT_EQ(game_save(front.fs->session), game_save(plain.session()));
}

void whole_game(uint32_t ai_level, std::vector<int32_t> levels) {
    TempDir dir;
    const std::string path = (dir / "game.sav").string();
    PlainGame plain(std::move(levels));
    plain.play_computers();
    {
        FrontGame front(ai_level);
        play_both(front, plain, 10);
        EXPECT_GE(front.fs->session.game.turn, 5);
        ASSERT_EQ(toskavel_frontend_session_save_file(front.fs.get(), path.c_str()), TOSKAVEL_OK);
    }
    plain.reload();
    FrontGame front(ai_level, path);
    EXPECT_EQ(front.seats->game_bound, 1u);
    play_both(front, plain, 8);
}

TEST(FrontendWholeGame, SeatLevelsWhenTheSetupAppliedThem) { whole_game(0, {0, 0, 1, 3, 0, 0, 0, 0}); }

TEST(FrontendWholeGame, AGivenLevelPlaysEverySide) { whole_game(2, {0, 0, 2, 2, 0, 0, 0, 0}); }

}  // namespace
}  // namespace toskavel_test
