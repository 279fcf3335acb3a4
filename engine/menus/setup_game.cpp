/*
 * Fills and carries over the seat line-up that the new-game setup screen edits, and starts the
 * game from it. Prefill gives the scenario's slots the seats of a fresh new-game setup. Apply-last
 * lays a kept line-up over those seats slot by slot, capping humans and keeping controllers.
 * Open-game turns the seats into a new-game setup and opens the front-end session. Both seat
 * functions mark the sides the scenario lacks as not allowed to be used.
 * toskavel_setup_seat_absent reads that mark back, and tells_absent uses it to recognise line-ups
 * written this way.
 */
#include "engine/menus/setup_game.h"

#include <cstring>

#include "engine/start/run_config.h"
#include "lib/formats/codepatch.h"
#include "lib/frontend/frontend_session.h"
#include "lib/session/newgame_setup.h"
#include "lib/session/seats.h"

namespace {

// The gold each side starts with when the run configuration gives 0.
constexpr uint32_t kDefaultGold = 100;

// AI level 3 maps to overlord and level 2 to lord; any other level, 0 and 1 included, maps to
// knight. Seats that are neither human nor AI become closed slots.
uint32_t slot_kind_of(const toskavel_seat& seat) {
    if (seat.type == TOSKAVEL_SEAT_HUMAN) return TOSKAVEL_SLOT_HUMAN;
    if (seat.type != TOSKAVEL_SEAT_AI) return TOSKAVEL_SLOT_CLOSED;
    if (seat.ai_level == 3) return TOSKAVEL_SLOT_AI_OVERLORD;
    return seat.ai_level == 2 ? TOSKAVEL_SLOT_AI_LORD : TOSKAVEL_SLOT_AI_KNIGHT;
}

// A person who played on a controller waits for it (by GUID and serial)
// instead of taking the keyboard.
void keep_controller(const toskavel_seat& from, toskavel_seat& seat) {
    // Only a human seat whose earlier player was human on a pad keeps the pad. The pad slot is
    // cleared and the connection set to waiting, so the same controller is matched again by its
    // GUID, serial and layout.
    if (seat.type != TOSKAVEL_SEAT_HUMAN || from.type != TOSKAVEL_SEAT_HUMAN || from.device != TOSKAVEL_DEVICE_PAD)
        return;
    seat.device = TOSKAVEL_DEVICE_PAD;
    seat.pad = TOSKAVEL_PAD_NONE;
    seat.conn = TOSKAVEL_CONN_WAITING;
    std::memcpy(seat.guid, from.guid, sizeof seat.guid);
    std::memcpy(seat.serial, from.serial, sizeof seat.serial);
    std::memcpy(seat.layout, from.layout, sizeof seat.layout);
}

// The sides the scenario lacks can only be unused: marked so that no one
// is given them, and so that the kept line-up tells which sides its game had.
void mark_absent(const toskavel_newgame_setup& setup, toskavel_seats& seats) {
    for (uint32_t k = 0; k < TOSKAVEL_SETUP_SLOTS; ++k)
        if (!setup.present[k]) seats.seats[k].unused_allowed = 0;
}

// A line-up written by the setup screen marks the sides its game lacked;
// one whose seats are all alike (written before, or by hand) cannot tell.
bool tells_absent(const toskavel_seats& last) {
    // Eight seats all with unused_allowed set give false, and so do eight with none set. One
    // absent side among seven present ones gives true.
    bool marked = false, unmarked = false;
    for (int32_t i = 0; i < last.side_count && i < TOSKAVEL_SEATS_MAX; ++i)
        (last.seats[i].unused_allowed ? unmarked : marked) = true;
    return marked && unmarked;
}

// The seat the line-up gives slot k, or null when it has none for it.
const toskavel_seat* kept_seat(const toskavel_seats& last, bool tells, uint32_t k) {
    if (static_cast<int32_t>(k) >= last.side_count) return nullptr;
    const toskavel_seat& seat = last.seats[k];
    // When the line-up tells absent sides, a side that was absent in its game carries no choice,
    // so the slot falls back to the screen's current seat.
    if (tells && seat.type == TOSKAVEL_SEAT_UNUSED && !seat.unused_allowed) return nullptr;
    return &seat;
}

}  // namespace

toskavel_status toskavel_setup_seats_prefill(const toskavel_scenario* scenario, toskavel_seats* seats) {
    if (!seats) return TOSKAVEL_INVALID;
    // The whole record is zeroed before init. If setup init or apply fails, the seats are left in
    // that initialised state.
    std::memset(static_cast<void*>(seats), 0, sizeof *seats);
    toskavel_seats_init(seats, TOSKAVEL_SEATS_MAX);
    const toskavel_sides* sides = toskavel_scenario_sides(scenario);
    toskavel_newgame_setup prefill{};
    toskavel_status st = toskavel_newgame_setup_init(&prefill, sides, 0);
    if (st == TOSKAVEL_OK) st = toskavel_newgame_setup_apply_seats(&prefill, sides, seats, nullptr);
    if (st != TOSKAVEL_OK) return st;
    mark_absent(prefill, *seats);
    toskavel_seats_set_hotseat(seats, 1);
    return TOSKAVEL_OK;
}

int32_t toskavel_setup_seat_absent(const toskavel_seats* seats, int32_t side) {
    // Returns 1 only for an in-range side whose seat is unused and marked as not allowed, which is
    // the mark that mark_absent leaves.
    if (!seats || side < 0 || side >= TOSKAVEL_SEATS_MAX || side >= seats->side_count) return 0;
    const toskavel_seat& seat = seats->seats[side];
    return seat.type == TOSKAVEL_SEAT_UNUSED && !seat.unused_allowed ? 1 : 0;
}

toskavel_status toskavel_setup_seats_apply_last(const toskavel_scenario* scenario, const toskavel_seats* last,
                                                toskavel_seats* seats) {
    if (!last || !seats) return TOSKAVEL_INVALID;
    const toskavel_sides* sides = toskavel_scenario_sides(scenario);
    toskavel_newgame_setup setup{};
    toskavel_status st = toskavel_newgame_setup_init(&setup, sides, 0);
    if (st != TOSKAVEL_OK) return st;
    // Where each slot's player comes from: the line-up, else the screen.
    const bool tells = tells_absent(*last);
    const toskavel_seat* from[TOSKAVEL_SETUP_SLOTS] = {};
    uint32_t humans = 0;
    for (uint32_t k = 0; k < TOSKAVEL_SETUP_SLOTS; ++k) {
        from[k] = kept_seat(*last, tells, k);
        // A slot with no kept seat takes the seat already on the screen. That pointer into *seats
        // stays valid, because *seats is only replaced at the very end.
        if (!from[k] && static_cast<int32_t>(k) < seats->side_count) from[k] = &seats->seats[k];
        if (!setup.present[k] || !from[k]) continue;
        uint32_t kind = slot_kind_of(*from[k]);
        // Humans are counted in slot order. Those up to TOSKAVEL_SETUP_MAX_HUMANS keep their slot
        // and name; later ones become lord AIs.
        if (kind == TOSKAVEL_SLOT_HUMAN && humans == TOSKAVEL_SETUP_MAX_HUMANS) kind = TOSKAVEL_SLOT_AI_LORD;
        if (kind == TOSKAVEL_SLOT_HUMAN) {
            ++humans;
            toskavel_seats_copy_text(setup.player_name[k], static_cast<uint32_t>(sizeof setup.player_name[k]),
                                     from[k]->player_name);
        }
        setup.kind[k] = kind;
    }
    // The seats are built in a separate record and checked before *seats is replaced, so any
    // failure leaves the caller's seats unchanged.
    toskavel_seats fresh{};
    toskavel_seats_init(&fresh, TOSKAVEL_SEATS_MAX);
    st = toskavel_newgame_setup_apply_seats(&setup, sides, &fresh, nullptr);
    if (st != TOSKAVEL_OK) return st;
    for (uint32_t k = 0; k < TOSKAVEL_SETUP_SLOTS; ++k)
        if (from[k]) keep_controller(*from[k], fresh.seats[k]);
    mark_absent(setup, fresh);
    toskavel_seats_set_hotseat(&fresh, 1);
    if (!toskavel_seats_invariants_ok(&fresh)) return TOSKAVEL_INVALID;
    *seats = fresh;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_setup_open_game(toskavel_scenario_owner& scenario, toskavel_seats* seats,
                                         const toskavel_run_config* config, toskavel_frontend_session* fs,
                                         int32_t* failure) {
    *failure = TOSKAVEL_SETUP_NO_SETUP;
    // failure must be non-null and is written first. It stays NO_SETUP when the seats do not form
    // a setup; in that case the scenario is still held.
    toskavel_newgame_setup built{};
    const toskavel_status st =
        toskavel_newgame_setup_from_seats(seats, toskavel_scenario_sides(scenario.get()), &built);
    if (st != TOSKAVEL_OK) return st;
    toskavel_codepatch switches{};
    // The assert keeps the copy of the configuration's switch words the same size as the patch
    // record. The copy is passed on only when a preset was loaded.
    static_assert(sizeof switches.words == sizeof config->switches);
    std::memcpy(switches.words, config->switches, sizeof switches.words);
    toskavel_frontend_opts opts{};
    opts.scenario_dir = config->scenario_dir;
    opts.scenario_name = config->scenario_name;
    opts.scenario_source = config->scenario_source;
    // A seed of 0 becomes 1 and a start gold of 0 becomes 100, so the session is never given zero
    // for either.
    opts.seed = config->seed ? config->seed : 1;
    opts.start_gold = config->start_gold ? config->start_gold : kDefaultGold;
    opts.ai_level = config->ai_difficulty;
    opts.seats = seats;
    opts.data_root = config->data_root;
    opts.rules_path = config->rules_path;
    opts.switches = config->preset_loaded ? &switches : nullptr;
    opts.setup = &built;
    // The session reads the scenario folder again for itself.
    scenario.reset();
    *failure = TOSKAVEL_SETUP_NO_GAME;
    // From here on the scenario owner is empty, whatever the session returns. failure moves from
    // NO_GAME to STARTED only when the session opens.
    const toskavel_status opened = toskavel_frontend_session_open(fs, &opts);
    if (opened == TOSKAVEL_OK) *failure = TOSKAVEL_SETUP_STARTED;
    return opened;
}
