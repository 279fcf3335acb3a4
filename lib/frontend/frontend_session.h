// The front-end session: what every in-game screen draws from and acts on.
// One record owns the opened scenario, the game session that runs the rules
// (game state, diplomacy, switches), the game-data catalogue, the data-root
// index, the map sprite sheets recoloured into one screen palette, the
// strategic minimap, the terrain colours, the map view with its render
// context, and the turn flow that lets the computer play its sides between
// human turns and hands the turn over between the hotseat seats.
//
// The record points into itself (the render context at its terrain colours
// and searched ruins, the game configuration at its switches), so it can be
// neither copied nor moved: keep it on the heap (std::make_unique) and
// close it before it goes. Single-threaded; no global state.
#pragma once

#include <cstdint>
#include <cstring>

#include "lib/core/error.h"
#include "lib/core/file_read.h"
#include "lib/core/file_write.h"
#include "lib/formats/codepatch.h"
#include "lib/formats/indexed_image.h"
#include "lib/formats/scenario.h"
#include "lib/frontend/map_render.h"
#include "lib/game/game.h"
#include "lib/game/ruin_search.h"
#include "lib/mechanics/movement.h"
#include "lib/session/newgame_setup.h"
#include "lib/session/play_records.h"
#include "lib/session/seats.h"
#include "lib/session/session.h"

struct toskavel_gamedata;
struct toskavel_vfs;

// The step that stopped a failed open, for messages.
enum toskavel_frontend_open_step : uint32_t {
    TOSKAVEL_FRONTEND_OPEN_NONE = 0,          // opened, or the options were refused
    TOSKAVEL_FRONTEND_OPEN_SCENARIO = 1,      // the scenario folder did not open
    TOSKAVEL_FRONTEND_OPEN_SAVE_READ = 2,     // the save file could not be read: see `read`
    TOSKAVEL_FRONTEND_OPEN_SAVE_DAMAGED = 3,  // not a whole save file
    TOSKAVEL_FRONTEND_OPEN_SAVE_REFUSED = 4,  // a whole save this scenario does not take
    TOSKAVEL_FRONTEND_OPEN_GAME = 5,          // the game could not be started
    TOSKAVEL_FRONTEND_OPEN_SAVE_FOREIGN = 6,  // a whole save of another scenario: see `fit`
};

// Filled by a failed open when the options point at one.
struct toskavel_frontend_open_report {
    uint32_t step;              // a toskavel_frontend_open_step
    toskavel_read_result read;  // the save file's read, for the read step
    // For a damaged save: the toskavel_save_section at fault, 0 when the
    // file is no save container or the container itself is damaged.
    uint32_t section;
    // For a save of another scenario: why it does not fit this one (a
    // toskavel_scenario_fit) and the side that tells, for the words of
    // toskavel_scenario_fit_text, with the scenario the save names for
    // TOSKAVEL_FIT_NAMED.
    int32_t fit;
    int32_t side;
    char named[TOSKAVEL_SAVEGAME_SCENARIO_MAX + 1];
};

// Filled by the caller (zero it first); read only by open.
struct toskavel_frontend_opts {
    const char* scenario_dir;  // required
    // The scenario's folder name in the data root, which saves record; null:
    // the names of scenario_source (toskavel_session_name_scenario_folder).
    const char* scenario_name;
    // The folder whose names saves record; null: scenario_dir (a random map
    // names the listed scenario it was copied from, as it was reached).
    const char* scenario_source;
    const char* load_path;  // null starts a new game
    uint64_t seed;
    uint32_t start_gold;
    uint32_t tile_size;                     // 0: 48 with terrain sprites, else 8
    uint32_t ai_level;                      // 0..3
    uint32_t ai_mask;                       // bit s: side s is played by the computer
    uint32_t ai_mask_given;                 // non-zero: the mask is specified (also when empty)
    toskavel_seats* seats;                  // null plays without seats
    const char* data_root;                  // null opens none
    const char* rules_path;                 // may be null
    const toskavel_codepatch* switches;     // new game only; null: the defaults
    const toskavel_newgame_setup* setup;    // null: the plain scenario game
    toskavel_frontend_open_report* report;  // optional: what stopped a failed open
};

// A flood from one tile kept in the session's path scratch, so that routes
// from the same start (the path preview under a moving pointer) are read
// rather than searched. It holds while its start, move type and costs stay
// and the scratch serves no other search.
struct toskavel_frontend_kept_flood {
    toskavel_path_flood flood;
    toskavel_move_costs costs;
    uint32_t by_index;  // costs read by terrain index (toskavel_move_tile_cost_slot0)
    uint32_t move_type;
    uint32_t valid;
};

// The largest save file open reads.
inline constexpr uint64_t TOSKAVEL_FRONTEND_SAVE_MAX = 16777216;

struct toskavel_frontend_session {
    toskavel_scenario* scenario;
    toskavel_session session;
    toskavel_game_config game_config;
    toskavel_codepatch switches;
    toskavel_terrcol terrain_colours;
    uint32_t terrain_colours_valid;
    toskavel_indexed_image minimap;
    uint32_t minimap_loaded;
    toskavel_map_render_ctx render;  // its map pointer is read by the engine and the HUD
    toskavel_map_view map_view;
    uint8_t palette[768];
    // TERRCOL.DAT's colours (the scenario palette's indices) in the screen
    // palette; the render context points at it.
    uint8_t terrain_colour_lut[256];
    toskavel_path_scratch path_scratch;
    toskavel_frontend_kept_flood kept_flood;  // lives in path_scratch
    toskavel_gamedata* gamedata;
    // Which records the game is played with and, for a loaded game, what
    // of those its save names the data root given lacks, for the program
    // to tell.
    toskavel_records_choice records;
    toskavel_vfs* vfs;
    toskavel_map_sprites* sprites;
    uint32_t ai_mask;
    uint32_t ai_mask_valid;  // 1: the session plays the computer's sides by itself
    uint32_t ai_level;
    uint32_t ai_levels_from_setup;
    uint8_t side_ai_level[8];
    // A game played without bound seats: who played it from its opening,
    // brought in step with the game when it is saved, so that its save
    // says what bound seats would have said.
    toskavel_seats played_from;
    uint32_t played_from_set;
    uint32_t defeated;
    // An end of turn named a winner (or the loaded save was of a decided
    // game): no further turn is played and no stack moves.
    uint32_t decided;
    int32_t winner;  // the side that has won, while decided
    // Conquests up to this sequence number have been shown.
    uint32_t conquest_seen;
    toskavel_ruin_searched ruins_searched;
    uint32_t open;

    // Every record starts closed (all zero), also one declared without
    // braces.
    toskavel_frontend_session() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
    toskavel_frontend_session(const toskavel_frontend_session&) = delete;
    toskavel_frontend_session& operator=(const toskavel_frontend_session&) = delete;
    toskavel_frontend_session(toskavel_frontend_session&&) = delete;
    toskavel_frontend_session& operator=(toskavel_frontend_session&&) = delete;
};

// A conquest by a human side not shown yet.
struct toskavel_pending_conquest {
    uint32_t serial;  // the conquest's sequence number
    uint32_t city;
    uint32_t previous_owner;
    uint32_t new_owner;
    uint8_t level;
    const char* name;  // never null; "" without a name
};

// Opens the scenario as a playable session: a new game with the data
// root's records and rules file of the options, a loaded one with those
// its save names (`records` says what of them the data root lacks; a save
// that names none, with the options'). A failure leaves the record
// closed with nothing allocated: TOSKAVEL_INVALID for bad options; the
// scenario reader's, the game start's or the save load's status (a save is
// loaded only on a scenario whose cities and sides read, as a game starts
// only on one: TOSKAVEL_INVALID at TOSKAVEL_FRONTEND_OPEN_GAME else); for the
// save file TOSKAVEL_NOT_FOUND (cannot be opened), TOSKAVEL_IO (not a
// regular file or not read whole), TOSKAVEL_INVALID (larger than 16 MiB) or
// TOSKAVEL_NO_MEMORY.
toskavel_status toskavel_frontend_session_open(toskavel_frontend_session* fs, const toskavel_frontend_opts* opts);
// Releases everything and clears the record (also one never opened).
void toskavel_frontend_session_close(toskavel_frontend_session* fs);

// The kept flood from (x, y) over the whole map for the move type and costs
// (read by terrain index when by_index is non-zero), searched again only
// when one of them changed or the path scratch served another search since.
// The scratch grows (once) when the costs need a larger one. Null when the
// session is not open or has no map, for a bad move type, or when no scratch
// can be had. The flood read stays as it is until the next call or the next
// computer turn of the session; open and close drop it.
const toskavel_path_flood* toskavel_frontend_session_flood(toskavel_frontend_session* fs,
                                                           const toskavel_move_costs* costs, int32_t by_index,
                                                           uint32_t move_type, uint32_t x, uint32_t y);

const uint8_t* toskavel_frontend_session_palette(const toskavel_frontend_session* fs);
int32_t toskavel_frontend_session_current_side(const toskavel_frontend_session* fs);
int32_t toskavel_frontend_session_side_count(const toskavel_frontend_session* fs);
int32_t toskavel_frontend_session_scroll(toskavel_frontend_session* fs, int32_t dx, int32_t dy);
int32_t toskavel_frontend_session_zoom(toskavel_frontend_session* fs, int32_t step);
// Writes the session as a save file to an output a person names
// (toskavel_file_write_output: a regular or new file through the atomic
// writer, a character device such as /dev/null written into, a path naming
// one of the process's descriptors, such as /dev/stdout or /dev/fd/3,
// written into where it stands), a named pipe refused as not a regular file.
// Each save into a descriptor replaces the session's earlier one there
// (TOSKAVEL_FILE_WRITE_REPLACE_PREVIOUS): a file opens at the newest save
// and ends where it ends, a pipe takes the first that went in whole only.
// TOSKAVEL_INVALID when not open, without a path, for a session the
// container refuses, or for a game played without bound seats whose seats
// cannot be brought in step with it (nothing is written then: a save
// without seats would not say who plays); TOSKAVEL_NO_MEMORY; TOSKAVEL_IO
// when the file cannot be written, with the errno that says why in
// *error_out (optional, 0 on success; toskavel_file_write_error_text words
// it).
toskavel_status toskavel_frontend_session_save_file(const toskavel_frontend_session* fs, const char* path,
                                                    int* error_out = nullptr);
// The offset in its file at which a save into the output path would begin
// behind a saved game already there: for a path naming one of the
// process's descriptors on a regular file that begins with a saved game,
// where the descriptor stands past its start (a save appended after the
// one loaded from it: the file would hold two, and no loader takes that);
// 0 otherwise.
int64_t toskavel_frontend_offset_behind_a_save(const char* path);
// Why a program refuses such an output at its start, before it plays.
inline constexpr const char TOSKAVEL_FRONTEND_SAVE_FOLLOWS_WHY[] =
    "the file already holds a saved game, and a second one after it would not load";
// How the game writes its save (toskavel_file_write_output's options: a
// named pipe refused, each save replacing the game's earlier one).
inline constexpr uint32_t TOSKAVEL_FRONTEND_SAVE_WRITE =
    TOSKAVEL_FILE_WRITE_NO_FIFO | TOSKAVEL_FILE_WRITE_REPLACE_PREVIOUS;
// Why a save to `path`, written with `options`, can be known at the start
// never to be written (toskavel_file_write_output_refusal, in the words
// of toskavel_file_write_error_text) or never to load
// (TOSKAVEL_FRONTEND_SAVE_FOLLOWS_WHY); null when nothing says so. A
// program refuses it before it plays, as a save that fails at the end.
const char* toskavel_frontend_save_refused_why(const char* path, uint32_t options = TOSKAVEL_FRONTEND_SAVE_WRITE);

// The bound seats' flags; 0 when not open or without seats.
int32_t toskavel_frontend_session_banner_up(const toskavel_frontend_session* fs);
int32_t toskavel_frontend_session_modals_up(const toskavel_frontend_session* fs);
int32_t toskavel_frontend_session_sprites_hidden(const toskavel_frontend_session* fs);
int32_t toskavel_frontend_session_stack_palette_hidden(const toskavel_frontend_session* fs);
int32_t toskavel_frontend_session_is_paused(const toskavel_frontend_session* fs);
int32_t toskavel_frontend_session_is_defeated(const toskavel_frontend_session* fs);
// Confirms the hand-over banner or dismisses the modals; 1 when something changed.
int32_t toskavel_frontend_session_confirm(toskavel_frontend_session* fs);

void toskavel_frontend_session_set_viewport(toskavel_frontend_session* fs, int32_t width, int32_t height);
void toskavel_frontend_session_render_at(toskavel_frontend_session* fs, uint8_t* pixels, int32_t width, int32_t height,
                                         int32_t x, int32_t y);
void toskavel_frontend_session_render(toskavel_frontend_session* fs, uint8_t* pixels, int32_t width, int32_t height);

// The turn flow. End turn: the winner side or -1.
int32_t toskavel_frontend_session_end_turn(toskavel_frontend_session* fs);
// The current human side gives up; TOSKAVEL_INVALID when refused (not open,
// input blocked, a dead, computer or out-of-range side), else the game
// session's status.
toskavel_status toskavel_frontend_session_resign(toskavel_frontend_session* fs);
// The side that has won the game, or -1 while it goes on (and when not
// open). Once decided, end turn returns that side again and plays nothing.
int32_t toskavel_frontend_session_winner(const toskavel_frontend_session* fs);
// Binds seats (null unbinds) and lets the computer play up to the next human turn.
void toskavel_frontend_session_attach_seats(toskavel_frontend_session* fs, toskavel_seats* seats);
// A game open without bound seats that two or more people play binds, into
// `seats` (the caller's, kept while the session is open), the seats its save
// would record: the computer's sides at their levels, a person on every
// other live side under the side's name. So the turn is handed over between
// them from the first round, as it is once the game is saved and reloaded.
// The person whose turn it is plays on in it; a computer side's turn is
// played up to the next person's, whose turn opens behind the banner. 1
// when bound; 0 when nothing changed (not open, null seats, seats bound
// already, a decided game, one person or none).
int32_t toskavel_frontend_session_seat_people(toskavel_frontend_session* fs, toskavel_seats* seats);

// 1 and the oldest conquest by a human side that has not been shown yet
// (conquests are reported one by one in the order they were made, as far
// as the game's conquest ring still holds them).
int32_t toskavel_frontend_session_pending_conquest(const toskavel_frontend_session* fs, toskavel_pending_conquest* out);
// Marks the conquest that pending_conquest reports as shown, or every
// conquest so far when none is pending.
void toskavel_frontend_session_ack_conquest(toskavel_frontend_session* fs);

// TOSKAVEL_OK for a level 1..3, else TOSKAVEL_INVALID.
toskavel_status toskavel_frontend_session_validate_ai_difficulty(int32_t level);
// "none" or a comma-separated list of sides 1..sides - 1 into a bit mask
// (0 first); TOSKAVEL_INVALID for anything else or sides outside 2..8.
toskavel_status toskavel_frontend_session_parse_ai_sides(const char* text, int32_t sides, uint32_t* mask);
