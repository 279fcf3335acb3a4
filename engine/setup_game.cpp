/*
 * Turns a scenario's sides into seat choices, then starts a game from those seats.
 * toskavel_setup_seats_prefill fills a seats table with defaults taken from the scenario.
 * toskavel_setup_open_game turns the seats back into a new-game setup and folds the run
 * configuration into front-end options. It then releases the caller's scenario and opens the
 * front-end session, and *failure reports which stage it reached.
 */
#include "engine/setup_game.h"

#include <cstring>

#include "engine/run_config.h"
#include "lib/formats/codepatch.h"
#include "lib/frontend/frontend_session.h"
#include "lib/session/newgame_setup.h"
#include "lib/session/seats.h"

namespace {

constexpr uint32_t kDefaultGold = 100;

}  // namespace

// Null seats give TOSKAVEL_INVALID. Seats are zeroed before init so nothing is left from earlier
// use. Hotseat is set only after both setup steps succeed; a failing step returns its status with
// the seats partly filled.
toskavel_status toskavel_setup_seats_prefill(const toskavel_scenario* scenario, toskavel_seats* seats) {
    if (!seats) return TOSKAVEL_INVALID;
    std::memset(static_cast<void*>(seats), 0, sizeof *seats);
    toskavel_seats_init(seats, TOSKAVEL_SEATS_MAX);
    const toskavel_sides* sides = toskavel_scenario_sides(scenario);
    toskavel_newgame_setup prefill{};
    toskavel_status st = toskavel_newgame_setup_init(&prefill, sides, 0);
    if (st == TOSKAVEL_OK) st = toskavel_newgame_setup_apply_seats(&prefill, sides, seats, nullptr);
    if (st != TOSKAVEL_OK) return st;
    toskavel_seats_set_hotseat(seats, 1);
    return TOSKAVEL_OK;
}

// *failure is set before anything can fail: NO_SETUP while the seats become a setup, NO_GAME once
// the scenario is released, and STARTED only when the session opened. This lets a caller tell the
// stages apart when the status alone is the same.
toskavel_status toskavel_setup_open_game(toskavel_scenario_owner& scenario, toskavel_seats* seats,
                                         const toskavel_run_config* config, toskavel_frontend_session* fs,
                                         int32_t* failure) {
    *failure = TOSKAVEL_SETUP_NO_SETUP;
    toskavel_newgame_setup built{};
    const toskavel_status st =
        toskavel_newgame_setup_from_seats(seats, toskavel_scenario_sides(scenario.get()), &built);
    if (st != TOSKAVEL_OK) return st;
    toskavel_codepatch switches{};
    static_assert(sizeof switches.words == sizeof config->switches);
    std::memcpy(switches.words, config->switches, sizeof switches.words);
    toskavel_frontend_opts opts{};
    opts.scenario_dir = config->scenario_dir;
    // Zero means unset here: seed 0 becomes 1 and start gold 0 becomes kDefaultGold (100).
    opts.seed = config->seed ? config->seed : 1;
    opts.start_gold = config->start_gold ? config->start_gold : kDefaultGold;
    opts.ai_level = config->ai_difficulty;
    opts.seats = seats;
    opts.data_root = config->data_root;
    opts.rules_path = config->rules_path;
    // The options point at switches and built, which are locals of this call. The switches are
    // passed only when a preset was loaded; otherwise the field is null.
    opts.switches = config->preset_loaded ? &switches : nullptr;
    opts.setup = &built;
    // The session reads the scenario folder again for itself.
    scenario.reset();
    *failure = TOSKAVEL_SETUP_NO_GAME;
    const toskavel_status opened = toskavel_frontend_session_open(fs, &opts);
    if (opened == TOSKAVEL_OK) *failure = TOSKAVEL_SETUP_STARTED;
    return opened;
}
