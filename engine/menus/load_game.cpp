#include "engine/menus/load_game.h"

#include <cstdlib>

#include "lib/core/file_read.h"
#include "lib/session/seats.h"

namespace {

// The names the save file records, into the result; false when it records
// none or cannot be read (the open then tells what is wrong with it).
bool recorded_names(const char* save, toskavel_load_game_result* out) {
    uint8_t* raw = nullptr;
    size_t size = 0;
    toskavel_read_result read{};
    if (!save || toskavel_read_file(save, TOSKAVEL_FRONTEND_SAVE_MAX, &raw, &size, &read) != TOSKAVEL_OK) return false;
    const bool named = toskavel_savegame_scenario(raw, size, out->named, sizeof out->named) == TOSKAVEL_OK;
    if (!named || toskavel_savegame_scenario_alias(raw, size, out->alias, sizeof out->alias) != TOSKAVEL_OK)
        out->alias[0] = '\0';
    std::free(raw);
    return named;
}

// Opens the save in the listed scenario `i`; the try as it went.
toskavel_load_game_try open_listed(const toskavel_menu_scenario* list, int32_t i, const toskavel_frontend_opts* base,
                                   toskavel_frontend_session* fs) {
    toskavel_load_game_try t{};
    t.listed = i;
    if (base->seats) toskavel_seats_init(base->seats, 8);
    t.opts = *base;
    t.opts.scenario_dir = list[i].path;
    t.opts.report = &t.report;
    t.status = toskavel_frontend_session_open(fs, &t.opts);
    t.opts.report = nullptr;
    return t;
}

// A save that records its scenario opens in the listed scenario it
// belongs to and in no other: a scenario changed since is not taken for
// another of the same name.
int32_t load_named(const toskavel_menu_scenario* list, int32_t count, const toskavel_frontend_opts* base,
                   toskavel_frontend_session* fs, toskavel_load_game_result* out) {
    const int32_t i = toskavel_menu_saved_scenario(list, count, out->named, out->alias);
    if (i < 0) return 0;
    out->listed = i;
    out->refused = open_listed(list, i, base, fs);
    if (out->refused.status != TOSKAVEL_OK) return 0;
    out->opened = i;
    return 1;
}

}  // namespace

int32_t toskavel_menu_load_game(const toskavel_menu_scenario* list, int32_t count, const toskavel_frontend_opts* base,
                                toskavel_frontend_session* fs, toskavel_load_game_result* out) {
    if (!out) return 0;
    *out = toskavel_load_game_result{};
    out->opened = -1;
    out->listed = -1;
    out->refused.listed = -1;
    out->broken.listed = -1;
    out->refused.status = TOSKAVEL_NOT_FOUND;
    if (!base || !fs || (!list && count > 0)) return 0;
    count = count < 0 ? 0 : (count > TOSKAVEL_MENU_MAX_SCENARIOS ? TOSKAVEL_MENU_MAX_SCENARIOS : count);
    if (recorded_names(base->load_path, out)) return load_named(list, count, base, fs, out);
    // A save that cannot be read, or is no whole save, is no scenario's:
    // the first try tells.
    for (int32_t i = 0; i < count; ++i) {
        out->refused = open_listed(list, i, base, fs);
        if (out->refused.status == TOSKAVEL_OK) {
            out->opened = i;
            return 1;
        }
        const uint32_t step = out->refused.report.step;
        const bool unplayable = step == TOSKAVEL_FRONTEND_OPEN_SCENARIO || step == TOSKAVEL_FRONTEND_OPEN_GAME;
        if (unplayable && out->broken.listed < 0) out->broken = out->refused;
        if (step == TOSKAVEL_FRONTEND_OPEN_SAVE_READ || step == TOSKAVEL_FRONTEND_OPEN_SAVE_DAMAGED) break;
    }
    return 0;
}
