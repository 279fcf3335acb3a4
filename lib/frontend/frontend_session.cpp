#include "lib/frontend/frontend_session.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "lib/core/file_read.h"
#include "lib/core/file_write.h"
#include "lib/formats/bmp.h"
#include "lib/formats/vfs.h"
#include "lib/frontend/frontend_internal.h"
#include "lib/game/gamedata.h"
#include "lib/session/play_records.h"
#include "lib/session/savegame.h"
#include "lib/session/session_seats.h"

namespace {

// The record cannot be assigned (it points into itself): clear it in place.
void clear_record(toskavel_frontend_session* fs) {
    fs->~toskavel_frontend_session();
    new (fs) toskavel_frontend_session();
}

void fallback_palette(uint8_t palette[768]) {
    for (uint32_t i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<uint8_t>(7 * i);
        palette[3 * i + 1] = static_cast<uint8_t>(13 * i);
        palette[3 * i + 2] = static_cast<uint8_t>(23 * i);
    }
    static constexpr uint8_t first[6][3] = {{0, 0, 0},       {80, 80, 80},  {200, 160, 40},
                                            {120, 120, 255}, {255, 80, 80}, {80, 255, 120}};
    std::memcpy(palette, first, sizeof first);
}

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Bytes = std::unique_ptr<uint8_t, FreeDeleter>;

// A save that cannot be opened is not found; one above 16 MiB is refused
// as invalid; anything else that stops the read is an I/O failure.
toskavel_status save_read_status(toskavel_read_fault fault) {
    switch (fault) {
    case TOSKAVEL_READ_OPEN: return TOSKAVEL_NOT_FOUND;
    case TOSKAVEL_READ_TOO_LARGE: return TOSKAVEL_INVALID;
    case TOSKAVEL_READ_NO_MEMORY: return TOSKAVEL_NO_MEMORY;
    default: return TOSKAVEL_IO;
    }
}

bool mask_specified(const toskavel_frontend_opts* o) { return o->ai_mask != 0 || o->ai_mask_given != 0; }

// Everything open allocated before the game started.
void release_start(toskavel_frontend_session* fs) {
    toskavel_session_free(&fs->session);
    toskavel_scenario_close(fs->scenario);
    delete fs->gamedata;
    toskavel_vfs_close(fs->vfs);
    clear_record(fs);
}

// Steps 2 to 7 of open: the scenario, switches, index, catalogue and the
// game itself. `had_seats_section` tells a loaded game's seats section.
// Records the step that failed in the caller's report.
toskavel_status failed_at(const toskavel_frontend_opts* o, toskavel_frontend_open_step step, toskavel_status st) {
    if (o->report) o->report->step = step;
    return st;
}

// The session takes the scenario's name, which its saves record.
void name_session(toskavel_frontend_session* fs, const toskavel_frontend_opts* o) {
    if (o->scenario_name)
        toskavel_session_name_scenario(&fs->session, o->scenario_name);
    else
        toskavel_session_name_scenario_folder(&fs->session, o->scenario_source ? o->scenario_source : o->scenario_dir);
}

// A game is made from the scenario's cities and sides, and a saved one is
// judged by them: without either no game is played on it, new or saved.
bool game_files_read(const toskavel_scenario* scenario) {
    return toskavel_scenario_status(scenario, TOSKAVEL_SCN_CITY) == TOSKAVEL_OK &&
           toskavel_scenario_status(scenario, TOSKAVEL_SCN_SIDES) == TOSKAVEL_OK;
}

// The army, hero, item and spell tables a game is played with (a loaded
// game needs them as much as a new one: the save holds only indices into
// them), and the rules.
void take_records(toskavel_frontend_session* fs, const toskavel_frontend_opts* o, const toskavel_save_records* saved) {
    if (fs->vfs) fs->gamedata = new (std::nothrow) toskavel_gamedata();
    toskavel_records_choose(fs->gamedata, fs->gamedata ? fs->vfs : nullptr, o->rules_path, saved, &fs->records);
    toskavel_gamedata_cfg(fs->records.attach ? fs->gamedata : nullptr, &fs->game_config, &fs->switches);
}

// The session's saves record the records; a loaded save puts its own.
void note_records(toskavel_frontend_session* fs) {
    toskavel_session_note_records(&fs->session, fs->records.known ? &fs->records.played : nullptr);
}

toskavel_status start_game(toskavel_frontend_session* fs, const toskavel_frontend_opts* o, bool& had_seats_section) {
    toskavel_status st = toskavel_scenario_open(&fs->scenario, o->scenario_dir);
    if (st != TOSKAVEL_OK) return failed_at(o, TOSKAVEL_FRONTEND_OPEN_SCENARIO, st);

    if (o->switches && !o->load_path)
        fs->switches = *o->switches;
    else
        toskavel_codepatch_defaults(&fs->switches);
    fs->game_config.seed = o->seed;
    fs->game_config.start_gold = o->start_gold;
    fs->game_config.switches = &fs->switches;

    if (o->data_root && toskavel_vfs_open(&fs->vfs, o->data_root, nullptr, nullptr) != TOSKAVEL_OK) fs->vfs = nullptr;
    if (!o->load_path) take_records(fs, o, nullptr);

    if (!o->load_path && !o->setup) {
        st = toskavel_session_init(&fs->session, fs->scenario, &fs->game_config);
        if (st != TOSKAVEL_OK) return failed_at(o, TOSKAVEL_FRONTEND_OPEN_GAME, st);
        name_session(fs, o);
        note_records(fs);
        const int32_t cs = fs->session.game.current_side;
        if (cs >= 1 && cs < fs->session.game.side_count) toskavel_game_begin_turn(&fs->session.game);
        return TOSKAVEL_OK;
    }
    if (!o->load_path) {
        std::unique_ptr<toskavel_seats> own;
        toskavel_seats* seats = o->seats;
        if (!seats) {
            own.reset(new (std::nothrow) toskavel_seats());
            if (!own) return TOSKAVEL_NO_MEMORY;
            seats = own.get();
        }
        uint32_t mask = 0;
        st = toskavel_session_init_newgame(&fs->session, fs->scenario, &fs->game_config, o->setup, seats, &mask);
        if (st != TOSKAVEL_OK) return failed_at(o, TOSKAVEL_FRONTEND_OPEN_GAME, st);
        name_session(fs, o);
        note_records(fs);
        fs->ai_levels_from_setup = 1;
        for (int32_t s = 1; s < 8 && s < seats->side_count; ++s)
            if (seats->seats[s].type == TOSKAVEL_SEAT_AI)
                fs->side_ai_level[s] = static_cast<uint8_t>(std::min<uint32_t>(seats->seats[s].ai_level, 255));
        if (own) toskavel_session_attach_seats(&fs->session, nullptr);
        const int32_t cs = fs->session.game.current_side;
        if (cs >= 1 && cs < fs->session.game.side_count) toskavel_game_begin_turn(&fs->session.game);
        fs->ai_mask = mask;
        fs->ai_mask_valid = 1;
        return TOSKAVEL_OK;
    }
    if (!game_files_read(fs->scenario)) return failed_at(o, TOSKAVEL_FRONTEND_OPEN_GAME, TOSKAVEL_INVALID);
    if (o->seats) toskavel_session_attach_seats(&fs->session, o->seats);
    uint8_t* raw = nullptr;
    size_t size = 0;
    toskavel_read_result read{};
    if (toskavel_read_file(o->load_path, TOSKAVEL_FRONTEND_SAVE_MAX, &raw, &size, &read) != TOSKAVEL_OK) {
        if (o->report) o->report->read = read;
        return failed_at(o, TOSKAVEL_FRONTEND_OPEN_SAVE_READ, save_read_status(read.fault));
    }
    const Bytes bytes(raw);
    // A saved game goes on with the records it was played with; one whose
    // save does not say, with this program's.
    toskavel_save_records saved{};
    const bool says = toskavel_savegame_records(bytes.get(), size, &saved) == TOSKAVEL_OK;
    take_records(fs, o, says ? &saved : nullptr);
    toskavel_session_attach_ruins(&fs->session, &fs->ruins_searched);
    name_session(fs, o);
    note_records(fs);
    toskavel_scenario_fit fit = TOSKAVEL_FIT_OK;
    int32_t side = 0;
    st = toskavel_session_load_scenario(&fs->session, bytes.get(), size, fs->scenario, &fs->game_config, &fs->switches,
                                        &fit, &side);
    if (st != TOSKAVEL_OK && fit != TOSKAVEL_FIT_OK) {
        if (o->report) {
            o->report->fit = fit;
            o->report->side = side;
            toskavel_savegame_scenario(bytes.get(), size, o->report->named, sizeof o->report->named);
        }
        return failed_at(o, TOSKAVEL_FRONTEND_OPEN_SAVE_FOREIGN, st);
    }
    if (st != TOSKAVEL_OK) {
        // A file whole in itself that this game will not take was made for
        // another; one that is not whole is damaged, whatever game reads it.
        // A part too new for this program is not damaged: no part is named.
        uint32_t section = 0;
        const toskavel_status check = toskavel_savegame_check_session(bytes.get(), size, &section);
        if (o->report) o->report->section = check == TOSKAVEL_UNSUPPORTED ? 0 : section;
        return failed_at(
            o, check == TOSKAVEL_OK ? TOSKAVEL_FRONTEND_OPEN_SAVE_REFUSED : TOSKAVEL_FRONTEND_OPEN_SAVE_DAMAGED, st);
    }
    // A game reached through a link goes on under the link's name on the
    // folder it leads to in this data root, however this run named it.
    if (o->data_root)
        toskavel_session_keep_saved_alias(&fs->session, bytes.get(), size, o->data_root,
                                          o->scenario_source ? o->scenario_source : o->scenario_dir);
    had_seats_section = toskavel_savegame_lists(bytes.get(), size, TOSKAVEL_SAVE_SEATS) != 0;
    // A save stands inside its current side's turn; one that stood before
    // that turn's start (an older toskavel-scn save) starts it here.
    if (!fs->session.game.turn_begun && toskavel_game_winner(&fs->session.game) < 0)
        toskavel_game_begin_turn(&fs->session.game);
    // Saved seats keep the computer levels they were saved with.
    if (had_seats_section && o->seats) fs->ai_levels_from_setup = 1;
    return TOSKAVEL_OK;
}

void load_scenario_views(toskavel_frontend_session* fs) {
    size_t size = 0;
    const uint8_t* terrcol = toskavel_scenario_blob(fs->scenario, TOSKAVEL_SCN_TERRCOL, &size);
    if (terrcol && toskavel_terrcol_parse(terrcol, size, &fs->terrain_colours) == TOSKAVEL_OK)
        fs->terrain_colours_valid = 1;
    if (toskavel_scenario_minimap(fs->scenario, 1, &fs->minimap) == TOSKAVEL_OK ||
        toskavel_scenario_minimap(fs->scenario, 0, &fs->minimap) == TOSKAVEL_OK)
        fs->minimap_loaded = 1;

    toskavel_map_render_ctx& r = fs->render;
    r.map = toskavel_scenario_map(fs->scenario);
    r.terrain_colours = fs->terrain_colours_valid ? &fs->terrain_colours : nullptr;
    r.cities = toskavel_scenario_cities(fs->scenario);
    r.ruins = toskavel_scenario_ruins(fs->scenario);
    r.sites = toskavel_scenario_sites(fs->scenario);
    r.areas = toskavel_scenario_areas(fs->scenario);

    if (fs->minimap_loaded)
        std::memcpy(fs->palette, fs->minimap.palette, sizeof fs->palette);
    else
        fallback_palette(fs->palette);
    // The scenario palette is the screen's until the terrain sheets replace it.
    for (int i = 0; i < 256; ++i) fs->terrain_colour_lut[i] = static_cast<uint8_t>(i);
    r.terrain_colour_lut = fs->terrain_colour_lut;
}

void alloc_path_scratch(toskavel_frontend_session* fs) {
    const toskavel_map* map = fs->render.map;
    if (!map) return;
    toskavel_move_costs costs{};
    toskavel_move_cost_table_neutral(&costs);
    uint32_t step = 0;
    for (uint32_t t = 0; t <= 2; ++t)
        step = std::max(step, toskavel_move_cost_table_max_step(&costs, static_cast<toskavel_move_type>(t)));
    const uint64_t bytes = toskavel_path_scratch_bytes(static_cast<uint64_t>(map->width) * map->height, step);
    if (bytes == 0 || bytes > SIZE_MAX) return;
    fs->path_scratch.memory = std::malloc(static_cast<size_t>(bytes));
    if (fs->path_scratch.memory) fs->path_scratch.size = static_cast<size_t>(bytes);
}

// Makes the path scratch hold searches with these costs over the whole map;
// false when it cannot (the old block stays).
bool fit_path_scratch(toskavel_frontend_session* fs, const toskavel_move_costs* costs) {
    const uint64_t need = toskavel_path_scratch_bytes_for_map(fs->render.map, costs);
    if (need == 0 || need > SIZE_MAX) return false;
    if (fs->path_scratch.memory && fs->path_scratch.size >= need) return true;
    void* memory = std::malloc(static_cast<size_t>(need));
    if (!memory) return false;
    std::free(fs->path_scratch.memory);
    fs->path_scratch.memory = memory;
    fs->path_scratch.size = static_cast<size_t>(need);
    fs->kept_flood.valid = 0;
    return true;
}

bool kept_flood_matches(const toskavel_frontend_kept_flood& k, const toskavel_move_costs* costs, uint32_t by_index,
                        uint32_t move_type, uint32_t x, uint32_t y) {
    return k.valid && k.by_index == by_index && k.move_type == move_type && k.flood.start_x == x &&
           k.flood.start_y == y && std::memcmp(&k.costs, costs, sizeof k.costs) == 0;
}

// A loaded game that stands on a computer side's turn: the computer plays
// it and the sides after it, up to the next person's turn. Without seats
// that needs the computer sides named.
void play_loaded_computer_turn(toskavel_frontend_session* fs) {
    if (fs->defeated || fs->decided || (!fs->session.seats && !fs->ai_mask_valid)) return;
    const int32_t s = fs->session.game.current_side;
    if (s < 1 || s >= fs->session.game.side_count || !is_side_ai(fs, s) || !frontend_has_active_human(fs)) return;
    int32_t winner = -1;
    if (frontend_play_computer_sides(fs, -1, true, &winner)) return;
    frontend_activate_current_side(fs);
}

// A save without seats is played on at the one computer level of the
// options: the seats it is given say so, and so does its next save.
void seat_computers_at(toskavel_seats* seats, uint32_t level) {
    for (int32_t s = 1; s < seats->side_count && s < TOSKAVEL_SEATS_MAX; ++s)
        if (seats->seats[s].type == TOSKAVEL_SEAT_AI) seats->seats[s].ai_level = std::clamp<uint32_t>(level, 1, 3);
}

// Step 18 of open: the seats and the computer's sides up to the first
// human turn.
void bind_seats_at_open(toskavel_frontend_session* fs, const toskavel_frontend_opts* o, bool had_seats_section) {
    toskavel_seats* seats = o->seats;
    if (o->setup && !o->load_path) {
        if (seats) frontend_sync_ai_mask_from_seats(fs);
        if (frontend_has_active_human(fs) && toskavel_game_winner(&fs->session.game) < 0) {
            int32_t winner = -1;
            if (frontend_play_computer_sides(fs, -1, true, &winner)) return;
        }
        if (seats) frontend_activate_current_side(fs);
        return;
    }
    if (!seats) {
        if (o->load_path) play_loaded_computer_turn(fs);
        return;
    }
    if (o->load_path) {
        if (mask_specified(o) && !had_seats_section)
            frontend_apply_ai_mask_to_seats(fs, o->ai_mask);
        else
            frontend_sync_ai_mask_from_seats(fs);
        if (!had_seats_section) seat_computers_at(seats, fs->ai_level);
        if (toskavel_seats_is_defeated(seats))
            fs->defeated = 1;
        else if (seats->active >= 0)
            frontend_center_on_camera(fs);
        frontend_settle_decided(fs);
        play_loaded_computer_turn(fs);
        return;
    }
    if (mask_specified(o)) frontend_apply_ai_mask_to_seats(fs, o->ai_mask);
    toskavel_frontend_session_attach_seats(fs, seats);
}

// A game played without seats is saved with the seats it was played by:
// the computer's sides at their levels, every other side a person's, each
// seat named after the scenario's side, and the person whose turn it is in
// their moves (no hand-over happened).
bool seats_played_by(const toskavel_frontend_session* fs, toskavel_seats* out) {
    if (fs->played_from_set) {
        toskavel_seats now = fs->played_from;
        if (toskavel_seats_follow_game(&now, &fs->session.game) != TOSKAVEL_OK) return false;
        while (toskavel_seats_confirm(&now)) {}
        *out = now;
        return true;
    }
    uint8_t levels[8] = {};
    uint32_t mask = 0;
    for (int32_t s = 1; s < 8 && s < fs->session.game.side_count; ++s) {
        levels[s] = static_cast<uint8_t>(std::min<uint32_t>(frontend_side_ai_level(fs, s), 3));
        if (is_side_ai(fs, s)) mask |= 1u << s;
    }
    const toskavel_sides* sides = fs->scenario ? toskavel_scenario_sides(fs->scenario) : nullptr;
    if (toskavel_seats_for_game(&fs->session.game, sides, mask, levels, out) != TOSKAVEL_OK) return false;
    while (toskavel_seats_confirm(out)) {}
    return true;
}

const toskavel_seats* bound_seats(const toskavel_frontend_session* fs) {
    return fs && fs->open ? fs->session.seats : nullptr;
}

}  // namespace

toskavel_status toskavel_frontend_session_open(toskavel_frontend_session* fs, const toskavel_frontend_opts* o) {
    if (!fs) return TOSKAVEL_INVALID;
    if (!o || !o->scenario_dir) {
        clear_record(fs);
        return TOSKAVEL_INVALID;
    }
    clear_record(fs);
    if (o->report) *o->report = toskavel_frontend_open_report{};
    if (o->ai_level > 3) return TOSKAVEL_INVALID;
    if (mask_specified(o) && (o->ai_mask & ~0xFEu) != 0) return TOSKAVEL_INVALID;

    bool had_seats_section = false;
    const toskavel_status st = start_game(fs, o, had_seats_section);
    if (st != TOSKAVEL_OK) {
        release_start(fs);
        return st;
    }
    // Searched ruins travel with the save; a fresh start searched none.
    toskavel_session_attach_ruins(&fs->session, &fs->ruins_searched);
    if (o->load_path || !o->setup) {
        if (mask_specified(o)) {
            const uint32_t sides = static_cast<uint32_t>(std::clamp(fs->session.game.side_count, 0, 32));
            if (sides < 32 && (o->ai_mask >> sides) != 0) {
                release_start(fs);
                return TOSKAVEL_INVALID;
            }
            fs->ai_mask = o->ai_mask;
            fs->ai_mask_valid = o->seats ? 1u : (o->ai_mask_given ? 1u : 0u);
        } else {
            fs->ai_mask = 0xFE;
            fs->ai_mask_valid = 0;
        }
    }
    fs->ai_level = o->ai_level;

    load_scenario_views(fs);
    frontend_load_sprites(fs);
    alloc_path_scratch(fs);
    const uint32_t tile = o->tile_size ? o->tile_size : fs->sprites ? 48u : 8u;
    toskavel_map_view_init(&fs->map_view, 1, 1, tile);
    fs->conquest_seen = static_cast<uint32_t>(std::max(fs->session.game.conquest_count, 0));
    // A save of a decided game stays decided: nothing is played on.
    if (o->load_path) frontend_note_winner(fs);
    fs->open = 1;
    bind_seats_at_open(fs, o, had_seats_section);
    if (!fs->session.seats) fs->played_from_set = seats_played_by(fs, &fs->played_from) ? 1u : 0u;
    return TOSKAVEL_OK;
}

void toskavel_frontend_session_close(toskavel_frontend_session* fs) {
    if (!fs) return;
    toskavel_session_free(&fs->session);
    free_map_sprites(fs->sprites);
    if (fs->minimap_loaded) toskavel_bmp_free(&fs->minimap);
    std::free(fs->path_scratch.memory);
    toskavel_scenario_close(fs->scenario);
    delete fs->gamedata;
    toskavel_vfs_close(fs->vfs);
    clear_record(fs);
}

toskavel_path_scratch* frontend_lend_path_scratch(toskavel_frontend_session* fs) {
    fs->kept_flood.valid = 0;
    return fs->path_scratch.memory ? &fs->path_scratch : nullptr;
}

const toskavel_path_flood* toskavel_frontend_session_flood(toskavel_frontend_session* fs,
                                                           const toskavel_move_costs* costs, int32_t by_index,
                                                           uint32_t move_type, uint32_t x, uint32_t y) {
    if (!fs || !fs->open || !fs->render.map || !costs || move_type > TOSKAVEL_MOVE_FLYING) return nullptr;
    const uint32_t mode = by_index ? 1u : 0u;
    toskavel_frontend_kept_flood& k = fs->kept_flood;
    if (kept_flood_matches(k, costs, mode, move_type, x, y)) return &k.flood;
    k.valid = 0;
    if (!fit_path_scratch(fs, costs)) return nullptr;
    const toskavel_status st =
        mode ? toskavel_path_flood_scratch_slot0(fs->render.map, costs, move_type, x, y, 0, &fs->path_scratch, &k.flood)
             : toskavel_path_flood_scratch(fs->render.map, costs, move_type, x, y, 0, &fs->path_scratch, &k.flood);
    if (st != TOSKAVEL_OK) return nullptr;
    k.costs = *costs;
    k.by_index = mode;
    k.move_type = move_type;
    k.valid = 1;
    return &k.flood;
}

const uint8_t* toskavel_frontend_session_palette(const toskavel_frontend_session* fs) {
    return fs ? fs->palette : nullptr;
}

int32_t toskavel_frontend_session_current_side(const toskavel_frontend_session* fs) {
    return fs && fs->open ? fs->session.game.current_side : -1;
}

int32_t toskavel_frontend_session_side_count(const toskavel_frontend_session* fs) {
    return fs && fs->open ? fs->session.game.side_count : 0;
}

int32_t toskavel_frontend_session_scroll(toskavel_frontend_session* fs, int32_t dx, int32_t dy) {
    if (!fs || !fs->open) return 0;
    return toskavel_map_view_scroll_by(&fs->map_view, fs->render.map, dx, dy);
}

int32_t toskavel_frontend_session_zoom(toskavel_frontend_session* fs, int32_t step) {
    if (!fs || !fs->open) return 0;
    const int64_t wanted = static_cast<int64_t>(fs->map_view.tile) + step;
    const auto tile = static_cast<uint32_t>(std::clamp<int64_t>(wanted, 1, UINT32_MAX));
    return toskavel_map_view_set_zoom(&fs->map_view, fs->render.map, tile);
}

toskavel_status toskavel_frontend_session_save_file(const toskavel_frontend_session* fs, const char* path,
                                                    int* error_out) {
    if (error_out) *error_out = 0;
    if (!fs || !fs->open || !path) return TOSKAVEL_INVALID;
    toskavel_seats played{};
    const toskavel_seats* seats = fs->session.seats;
    // A save without them would be played on by whoever the next loader
    // guesses: no save rather than that.
    if (!seats && !seats_played_by(fs, &played)) return TOSKAVEL_INVALID;
    if (!seats) seats = &played;
    const uint64_t size = toskavel_session_save_size_seated(&fs->session, seats);
    if (size == 0 || size > SIZE_MAX) return TOSKAVEL_INVALID;
    Bytes buffer(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size))));
    if (!buffer) return TOSKAVEL_NO_MEMORY;
    uint64_t written = 0;
    const toskavel_status st = toskavel_session_save_seated(&fs->session, seats, buffer.get(), size, &written);
    if (st != TOSKAVEL_OK) return st;
    // A descriptor the game was started with (/dev/stdout, /dev/fd/3) takes
    // the save where it stands, so a shell's log keeps its earlier lines;
    // /dev/null takes the save and a full device says so; a device is never
    // replaced by a file. A named pipe stays refused: a save must not wait
    // for a reader that may never come. Each save replaces the game's
    // earlier one in a descriptor, so the file opens at the newest.
    const toskavel_status w = toskavel_file_write_output(path, buffer.get(), static_cast<size_t>(written), error_out,
                                                         TOSKAVEL_FRONTEND_SAVE_WRITE);
    if (w == TOSKAVEL_NO_MEMORY) return TOSKAVEL_NO_MEMORY;
    return w == TOSKAVEL_OK ? TOSKAVEL_OK : TOSKAVEL_IO;
}

int32_t toskavel_frontend_session_seat_people(toskavel_frontend_session* fs, toskavel_seats* seats) {
    // A decided game hands no turn over: it keeps the seats it is saved with.
    if (!fs || !fs->open || !seats || fs->session.seats || fs->decided) return 0;
    toskavel_seats played{};
    if (!seats_played_by(fs, &played) || toskavel_seats_alive_human_count(&played) < 2) return 0;
    const int32_t side = fs->session.game.current_side;
    const bool in_moves = side >= 1 && side < played.side_count && side < TOSKAVEL_SEATS_MAX &&
                          played.seats[side].type == TOSKAVEL_SEAT_HUMAN;
    *seats = played;
    // The computer plays at the levels its seats say, as after a reload.
    fs->ai_levels_from_setup = 1;
    toskavel_frontend_session_attach_seats(fs, seats);
    if (in_moves)
        while (toskavel_seats_confirm(seats)) {}
    return 1;
}

int64_t toskavel_frontend_offset_behind_a_save(const char* path) {
    const int64_t at = toskavel_file_write_descriptor_place(path);
    if (at <= 0) return 0;
    uint8_t magic[4] = {};
    size_t got = 0;
    if (toskavel_read_file_prefix(path, magic, sizeof magic, &got, nullptr) != TOSKAVEL_OK) return 0;
    return got == sizeof magic && std::memcmp(magic, "TKSV", 4) == 0 ? at : 0;
}

const char* toskavel_frontend_save_refused_why(const char* path, uint32_t options) {
    if (const int refused = toskavel_file_write_output_refusal(path, options))
        return toskavel_file_write_error_text(refused);
    return toskavel_frontend_offset_behind_a_save(path) > 0 ? TOSKAVEL_FRONTEND_SAVE_FOLLOWS_WHY : nullptr;
}

int32_t toskavel_frontend_session_banner_up(const toskavel_frontend_session* fs) {
    const toskavel_seats* s = bound_seats(fs);
    return s ? toskavel_seats_banner_up(s) : 0;
}

int32_t toskavel_frontend_session_modals_up(const toskavel_frontend_session* fs) {
    const toskavel_seats* s = bound_seats(fs);
    return s ? toskavel_seats_modals_up(s) : 0;
}

int32_t toskavel_frontend_session_sprites_hidden(const toskavel_frontend_session* fs) {
    const toskavel_seats* s = bound_seats(fs);
    return s ? toskavel_seats_sprites_hidden(s) : 0;
}

int32_t toskavel_frontend_session_stack_palette_hidden(const toskavel_frontend_session* fs) {
    const toskavel_seats* s = bound_seats(fs);
    return s ? toskavel_seats_stack_palette_hidden(s) : 0;
}

int32_t toskavel_frontend_session_is_paused(const toskavel_frontend_session* fs) {
    const toskavel_seats* s = bound_seats(fs);
    return s ? toskavel_seats_is_paused(s) : 0;
}

int32_t toskavel_frontend_session_is_defeated(const toskavel_frontend_session* fs) {
    if (!fs || !fs->open) return 0;
    if (fs->defeated) return 1;
    const toskavel_seats* s = bound_seats(fs);
    return s && toskavel_seats_is_defeated(s) ? 1 : 0;
}

int32_t toskavel_frontend_session_confirm(toskavel_frontend_session* fs) {
    if (!fs || !fs->open || !fs->session.seats) return 0;
    return toskavel_seats_confirm(fs->session.seats);
}

void toskavel_frontend_session_set_viewport(toskavel_frontend_session* fs, int32_t width, int32_t height) {
    if (!fs || !fs->open || width <= 0 || height <= 0) return;
    toskavel_map_view& v = fs->map_view;
    const bool never_sized = v.view_w == 1 && v.view_h == 1;
    v.view_w = width;
    v.view_h = height;
    const toskavel_seats* seats = fs->session.seats;
    if (seats && !fs->defeated && seats->active >= 0 && fs->render.map &&
        (never_sized || toskavel_seats_banner_up(seats)))
        toskavel_map_view_center_on_tile(&v, fs->render.map, seats->camera_x, seats->camera_y);
    else
        toskavel_map_view_clamp(&v, fs->render.map);
    v.dirty = 1;
}

void toskavel_frontend_session_render_at(toskavel_frontend_session* fs, uint8_t* pixels, int32_t width, int32_t height,
                                         int32_t x, int32_t y) {
    if (!fs || !fs->open || !pixels || width <= 0 || height <= 0) return;
    if (toskavel_frontend_session_sprites_hidden(fs)) {
        // The renderer draws live cities only with the placement table too.
        toskavel_map_render_ctx hidden = fs->render;
        hidden.cities = nullptr;
        toskavel_map_render(&fs->map_view, &hidden, pixels, width, height, x, y);
        return;
    }
    toskavel_map_render(&fs->map_view, &fs->render, pixels, width, height, x, y);
}

void toskavel_frontend_session_render(toskavel_frontend_session* fs, uint8_t* pixels, int32_t width, int32_t height) {
    toskavel_frontend_session_render_at(fs, pixels, width, height, 0, 0);
}

namespace {

bool human_conquest(const toskavel_frontend_session* fs, const toskavel_conquest& c) {
    const int32_t sides = fs->session.game.side_count;
    if (c.new_owner < 1 || c.new_owner >= static_cast<uint32_t>(std::max(sides, 1))) return false;
    return c.new_owner >= 32 || ((fs->ai_mask >> c.new_owner) & 1u) == 0;
}

// The oldest conquest of the ring after `conquest_seen` made by a human side.
const toskavel_conquest* oldest_pending(const toskavel_frontend_session* fs) {
    const toskavel_game& g = fs->session.game;
    const uint32_t count = static_cast<uint32_t>(std::max(g.conquest_count, 0));
    const toskavel_conquest* best = nullptr;
    for (const toskavel_conquest& c : g.conquests) {
        if (c.sequence <= fs->conquest_seen || c.sequence > count || !human_conquest(fs, c)) continue;
        if (!best || c.sequence < best->sequence) best = &c;
    }
    return best;
}

}  // namespace

int32_t toskavel_frontend_session_pending_conquest(const toskavel_frontend_session* fs,
                                                   toskavel_pending_conquest* out) {
    if (!fs || !fs->open || !out) return 0;
    const toskavel_conquest* c = oldest_pending(fs);
    if (!c) return 0;
    const toskavel_city* city = c->city <= INT32_MAX
                                    ? toskavel_city_at_const(&fs->session.game.cities, static_cast<int32_t>(c->city))
                                    : nullptr;
    out->serial = c->sequence;
    out->city = c->city;
    out->previous_owner = c->previous_owner;
    out->new_owner = c->new_owner;
    out->level = c->level;
    out->name = city ? city->name : "";
    return 1;
}

void toskavel_frontend_session_ack_conquest(toskavel_frontend_session* fs) {
    if (!fs || !fs->open) return;
    const toskavel_conquest* c = oldest_pending(fs);
    fs->conquest_seen = c ? c->sequence : static_cast<uint32_t>(std::max(fs->session.game.conquest_count, 0));
}

toskavel_status toskavel_frontend_session_validate_ai_difficulty(int32_t level) {
    return level >= 1 && level <= 3 ? TOSKAVEL_OK : TOSKAVEL_INVALID;
}

toskavel_status toskavel_frontend_session_parse_ai_sides(const char* text, int32_t sides, uint32_t* mask) {
    if (mask) *mask = 0;
    if (!text || !text[0] || !mask || sides < 2 || sides > 8) return TOSKAVEL_INVALID;
    if (std::strcmp(text, "none") == 0) return TOSKAVEL_OK;
    uint32_t bits = 0;
    const char* p = text;
    for (;;) {
        if (*p < '0' || *p > '9') return TOSKAVEL_INVALID;
        int64_t side = 0;
        while (*p >= '0' && *p <= '9') {
            side = side * 10 + (*p - '0');
            if (side >= sides) return TOSKAVEL_INVALID;  // also ends any overflow
            ++p;
        }
        if (side < 1) return TOSKAVEL_INVALID;
        bits |= 1u << side;
        if (*p == '\0') break;
        if (*p != ',' || p[1] == '\0') return TOSKAVEL_INVALID;
        ++p;
    }
    *mask = bits;
    return TOSKAVEL_OK;
}
