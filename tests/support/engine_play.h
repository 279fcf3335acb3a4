// The game as the engine plays it, without its window: the front-end
// session opened with the options the engine's start-up gives it
// (`toskavel --scenario DIR [--ai-sides ...] [--ai-difficulty N] [--load
// FILE]`), a new game from the setup screen, or a save opened by LOAD GAME
// (the menus' own search of the listed scenarios, with fresh seats),
// each with the data root's "Default.rul". The
// people at the machine do what the window lets them do with the keys
// alone: confirm the hand-over banner and end their turn; the window gives
// starting stacks and confirms lone banners after the open and after each
// end of turn, and so does this.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/menus/load_game.h"
#include "engine/menus/scenario_list.h"
#include "engine/start/cli.h"
#include "engine/view/gameview.h"
#include "lib/core/file_read.h"
#include "lib/frontend/frontend_session.h"
#include "lib/session/newgame_setup.h"
#include "lib/session/savegame.h"
#include "lib/session/seats.h"
#include "tests/support/started_game.h"

namespace toskavel_test {

class EngineGame {
  public:
    EngineGame() = default;
    ~EngineGame() { toskavel_frontend_session_close(fs_.get()); }
    EngineGame(const EngineGame&) = delete;
    EngineGame& operator=(const EngineGame&) = delete;

    // `toskavel --scenario DIR --rules Default.rul`, the data root found
    // above DIR as the engine finds it. `ai_sides` empty: no --ai-sides; `level` 0: no
    // --ai-difficulty; `load` empty: no --load.
    toskavel_status open_scenario(const std::string& dir, const std::string& ai_sides, uint32_t level,
                                  const std::string& load) {
        keep(dir, load);
        if (!load_.empty() && save_has_seats(load_)) own_seats();
        toskavel_frontend_opts o{};
        o.seats = seats_.get();
        o.scenario_dir = dir_.c_str();
        o.load_path = load_.empty() ? nullptr : load_.c_str();
        o.seed = 1;
        o.start_gold = 100;
        o.ai_level = level;
        o.data_root = derived_root(dir);
        o.rules_path = rules(o.data_root);
        if (!ai_sides.empty()) {
            if (toskavel_frontend_session_parse_ai_sides(ai_sides.c_str(), 8, &o.ai_mask) != TOSKAVEL_OK)
                return TOSKAVEL_INVALID;
            o.ai_mask_given = 1;
        }
        return opened(&o);
    }

    // A new game from the setup screen: `kinds` are the toskavel_slot_kind
    // of sides 1 to 4.
    toskavel_status open_setup(const std::string& dir, const std::array<uint32_t, 4>& kinds) {
        keep(dir, "");
        choose_sides(dir_, kinds, &setup_);
        if (::testing::Test::HasFatalFailure()) return TOSKAVEL_INVALID;
        own_seats();
        toskavel_frontend_opts o{};
        o.scenario_dir = dir_.c_str();
        o.seed = 1;
        o.start_gold = 100;
        o.seats = seats_.get();
        o.data_root = derived_root(dir);
        o.rules_path = rules(o.data_root);
        o.setup = &setup_;
        return opened(&o);
    }

    // LOAD GAME on the data root's main menu, through the menus' own search
    // of the listed scenarios. On a refusal `why` says what stopped it.
    toskavel_status open_load_game(const std::string& root, const std::string& save, std::string* why) {
        keep("", save);
        root_ = root;
        auto list = std::make_unique<toskavel_menu_scenario[]>(TOSKAVEL_MENU_MAX_SCENARIOS);
        const int32_t count = toskavel_menu_scan_scenarios(root_.c_str(), list.get(), TOSKAVEL_MENU_MAX_SCENARIOS);
        own_seats();
        toskavel_frontend_opts o{};
        o.load_path = load_.c_str();
        o.seed = 1;
        o.start_gold = 100;
        o.seats = seats_.get();
        o.data_root = root_.c_str();
        o.rules_path = rules(o.data_root);
        auto found = std::make_unique<toskavel_load_game_result>();
        if (toskavel_menu_load_game(list.get(), count, &o, fs_.get(), found.get())) {
            dir_ = list[found->opened].path;
            settle();
            return TOSKAVEL_OK;
        }
        if (found->named[0] && found->listed < 0) {
            *why = std::string("scenario '") + found->named + "' is not listed";
            return TOSKAVEL_NOT_FOUND;
        }
        const toskavel_load_game_try& t = found->refused;
        *why = t.listed < 0 ? std::string("no listed scenario takes it")
                            : "refused in '" + std::string(list[t.listed].path) + "' at open step " +
                                  std::to_string(t.report.step) + ", fit " + std::to_string(t.report.fit);
        return t.status == TOSKAVEL_OK ? TOSKAVEL_NOT_FOUND : t.status;
    }

    // The people end `turns` turns of theirs (the computer's sides played
    // in between), each after confirming whatever stands in the way.
    void person_turns(int turns) {
        for (int k = 0; k < turns && toskavel_frontend_session_winner(fs_.get()) < 0; ++k) {
            while (toskavel_frontend_session_confirm(fs_.get())) {}
            toskavel_frontend_session_end_turn(fs_.get());
            settle();
        }
    }

    void save(const std::string& path) {
        ASSERT_EQ(toskavel_frontend_session_save_file(fs_.get(), path.c_str()), TOSKAVEL_OK);
    }

    toskavel_frontend_session* fs() { return fs_.get(); }
    const std::string& scenario_dir() const { return dir_; }

  private:
    void keep(const std::string& dir, const std::string& load) {
        dir_ = dir;
        load_ = load;
    }
    void own_seats() {
        seats_ = std::make_unique<toskavel_seats>();
        toskavel_seats_init(seats_.get(), 8);
    }
    // The sample data root's rules, as `--rules Default.rul` names them.
    static const char* rules(const char* data_root) { return data_root ? "Default.rul" : nullptr; }
    const char* derived_root(const std::string& dir) {
        char out[TOSKAVEL_CLI_PATH_MAX];
        root_ = toskavel_cli_derive_data_root(dir.c_str(), out, sizeof out) ? out : "";
        return root_.empty() ? nullptr : root_.c_str();
    }
    static bool save_has_seats(const std::string& path) {
        uint8_t* raw = nullptr;
        size_t size = 0;
        toskavel_read_result read{};
        if (toskavel_read_file(path.c_str(), TOSKAVEL_FRONTEND_SAVE_MAX, &raw, &size, &read) != TOSKAVEL_OK)
            return false;
        const bool has = toskavel_savegame_lists(raw, size, TOSKAVEL_SAVE_SEATS) != 0;
        std::free(raw);
        return has;
    }
    toskavel_status opened(const toskavel_frontend_opts* o) {
        const toskavel_status st = toskavel_frontend_session_open(fs_.get(), o);
        if (st == TOSKAVEL_OK) settle();
        return st;
    }
    void settle() {
        toskavel_gameview_auto_confirm(fs_.get(), nullptr);
        toskavel_gameview_seed_stacks(fs_.get(), nullptr);
    }

    std::string dir_, load_, root_;
    toskavel_newgame_setup setup_{};
    std::unique_ptr<toskavel_seats> seats_;
    std::unique_ptr<toskavel_frontend_session> fs_ = std::make_unique<toskavel_frontend_session>();
};

}  // namespace toskavel_test
