// The game session: one game state bound to what plays around it — the
// diplomacy state, the code-patch switches in force, an optional campaign
// play state and the hotseat seats. It starts a game plainly or from a
// new-game setup, keeps the seats in step with the game whenever the turn or
// the set of live sides changes, routes attacks and computer turns through
// the diplomacy rules, lets a human side resign, and saves and loads the
// whole as one "TKSV" save container, which records the name of the
// scenario the game is played on.
//
// A session is a plain record its owner embeds. Its only heap memory is the
// game's fog planes: free a session exactly once (a byte copy shares the
// planes). Seats and campaign are bound by pointer and stay the caller's;
// the seats' `game_bound` flag tells whether a session holds them. The
// session prints nothing and never begins a turn by itself after init or
// load: its users call `toskavel_game_begin_turn` for the current side.
#pragma once

#include <cstdint>

#include "lib/game/ai.h"
#include "lib/formats/codepatch.h"
#include "lib/mechanics/diplomacy.h"
#include "lib/core/error.h"
#include "lib/game/game.h"
#include "lib/game/game_actions.h"
#include "lib/game/ruin_search.h"
#include "lib/mechanics/movement.h"
#include "lib/session/newgame_setup.h"
#include "lib/session/savegame.h"
#include "lib/formats/scenario.h"
#include "lib/session/seats.h"
#include "lib/session/session_seats.h"

struct toskavel_campaign_game;

struct toskavel_session {
    toskavel_game game;
    toskavel_diplo diplomacy;  // its side count equals the game's
    // The switch set in force (null: every fix off); copied into the game's
    // switch pointer before every attack and computer turn.
    const toskavel_codepatch* switches;
    toskavel_campaign_game* campaign;  // nullable, set only by attach_campaign
    toskavel_seats* seats;             // the bound seats, nullable
    // The bound set of searched ruins (nullable): saved with the game, and
    // a load fills it (cleared when the save has none).
    toskavel_ruin_searched* ruins;
    // The folder name in the data root of the scenario this game is played
    // on ("" while unknown), written into every save.
    char scenario[TOSKAVEL_SAVEGAME_SCENARIO_MAX + 1];
    // Another name the same folder goes by ("" for none): the one it was
    // reached by, a link's or the data root's listing, which saves made
    // through it by earlier versions record and every save now records
    // second.
    char scenario_alias[TOSKAVEL_SAVEGAME_SCENARIO_MAX + 1];
    // Which of a data root's records the game is played with, written into
    // every save while records_known is 1 (0: not known, and saves say
    // nothing of them).
    toskavel_save_records records;
    uint32_t records_known;
};

// Starts a game from a scenario into a temporary and copies it over the
// caller's record only on success (the record is not released first: free
// a session before starting another in it). Neither start knows the
// scenario's name: toskavel_session_name_scenario gives it. TOSKAVEL_INVALID for a null session or
// configuration; otherwise the game start's status.
toskavel_status toskavel_session_init(toskavel_session* session, const toskavel_scenario* scenario,
                                      const toskavel_game_config* config);
// A new game from a setup screen's result. seats null: the caller session's
// bound seats. ai_mask_out (nullable) gets bit s for every computer side.
// TOSKAVEL_INVALID for a null session, scenario, configuration or setup, or a scenario
// without a side table; the setup check's, the start's or the application's
// status. The caller's session and seats change only on success.
toskavel_status toskavel_session_init_newgame(toskavel_session* session, const toskavel_scenario* scenario,
                                              const toskavel_game_config* config, const toskavel_newgame_setup* setup,
                                              toskavel_seats* seats, uint32_t* ai_mask_out);
// Binds seats (null unbinds) and fits them to the game at once; a different
// record bound before loses its `game_bound` flag. With an invalid session
// the new seats' flag is cleared instead.
void toskavel_session_attach_seats(toskavel_session* session, toskavel_seats* seats);
void toskavel_session_attach_campaign(toskavel_session* session, toskavel_campaign_game* campaign);
// Binds the searched-ruin set (null unbinds); init does not keep it.
// Names the scenario the game is played on, as its folder in the data root
// is called (null or "" forgets it), with no other name; any record,
// started or not, takes it. TOSKAVEL_INVALID, the name unchanged, for a null
// session or a name a save cannot record
// (toskavel_savegame_scenario_name_ok).
toskavel_status toskavel_session_name_scenario(toskavel_session* session, const char* name);
// The same with the folder at `path`: its own name, links followed (the
// last component of its real path), and as its other name the last
// component of `path` as given (trailing '/' aside; "." and ".." as the
// system resolves them) when that differs. A path that does not resolve is
// named as given. A folder whose name a save cannot record leaves the
// session unnamed; TOSKAVEL_INVALID then, and for a null session or path.
toskavel_status toskavel_session_name_scenario_folder(toskavel_session* session, const char* path);
void toskavel_session_attach_ruins(toskavel_session* session, toskavel_ruin_searched* ruins);
// Notes which of a data root's records the game is played with (null: not
// known); neither start knows them. TOSKAVEL_INVALID, the note unchanged,
// for a null session or records a save cannot hold
// (toskavel_savegame_records_ok).
toskavel_status toskavel_session_note_records(toskavel_session* session, const toskavel_save_records* records);

// The stack attacks the first stack of another side at (x, y); a successful
// attack on a playable side is told to the diplomacy, whatever the outcome.
// TOSKAVEL_INVALID for an invalid session, a stack that is not in use or not a playable
// side's, no foreign stack on the tile or a defender outside the sides;
// otherwise the game action's status.
toskavel_status toskavel_session_attack(toskavel_session* session, uint32_t stack, uint32_t x, uint32_t y,
                                        toskavel_attack_result* out);
// Plays the current side as the computer, then its diplomacy. Neither ends
// the turn nor touches the seats. TOSKAVEL_INVALID for an invalid session; otherwise the
// computer opponent's failure status, or 0.
toskavel_status toskavel_session_ai_turn(toskavel_session* session, int32_t difficulty,
                                         const toskavel_move_costs* costs, toskavel_path_scratch* scratch,
                                         toskavel_ai_report* out);
// The current side's turn start, then the seats follow with force. TOSKAVEL_INVALID unless
// the session is valid and the current side is a playable side.
toskavel_status toskavel_session_begin_turn(toskavel_session* session);
// Ends the current side's turn and updates the diplomacy; the bound seats
// follow. The winner side or -1 (also for an invalid session or a current
// side that is not playable).
int32_t toskavel_session_end_turn(toskavel_session* session);
// The current side gives up: its cities turn neutral at level 0 without
// production, its stacks go, it dies and its turn ends. TOSKAVEL_INVALID unless the
// session is valid and the current side is playable and alive, and, with
// seats bound, its seat is a human seat that is not out.
toskavel_status toskavel_session_resign(toskavel_session* session);

// Size of the save container of the session; 0 for an invalid session or
// one the container refuses.
uint64_t toskavel_session_save_size(const toskavel_session* session);
// TOSKAVEL_INVALID for an invalid session; otherwise the container writer's status.
// written_out (nullable) is 0 first.
toskavel_status toskavel_session_save(const toskavel_session* session, uint8_t* buffer, uint64_t capacity,
                                      uint64_t* written_out);
// The same with `seats` written as the save's seats instead of the bound
// ones (null: none): the save of a game played without seats still says
// who played it.
uint64_t toskavel_session_save_size_seated(const toskavel_session* session, const toskavel_seats* seats);
toskavel_status toskavel_session_save_seated(const toskavel_session* session, const toskavel_seats* seats,
                                             uint8_t* buffer, uint64_t capacity, uint64_t* written_out);
// Loads a save container into the session. A save with a switches section
// needs switches_out (3 otherwise); the session then runs with those
// switches, else with the configuration's. The session's scenario name
// becomes the one the save records; a save without one keeps the name the
// session had before the load; so do the records the game is played
// with, and records noted before the load that name the same as the
// save's, with what they hold, stand (toskavel_records_choose notes what a
// saved game goes on with). Whether the starting stacks were given is
// the save's word; a save without it had them given once past its first
// round. Heroes of the save are copied
// over the configuration's hero table. Session, bound seats, campaign and
// switches_out change only on success; the bound searched-ruin set then
// holds the save's (nothing searched when the save has no such section). TOSKAVEL_INVALID for a null session or
// configuration, a campaign section without a bound campaign, a seats
// section that does not fit the loaded game; otherwise the container's
// status (7 when the hero buffer cannot be had).
toskavel_status toskavel_session_load(toskavel_session* session, const uint8_t* data, uint64_t size,
                                      const toskavel_map* map, const toskavel_game_config* config,
                                      toskavel_codepatch* switches_out);
// toskavel_session_load on the scenario's map that takes only a save made
// from this scenario: the game must fit it (toskavel_game_fits_scenario),
// and a save that records another scenario's name than the session's or
// its other name (ASCII case folded; both known) is TOSKAVEL_FIT_NAMED. A
// save that names the folder by its other name leaves the session its own. Another scenario's save
// of the same map size is refused with TOSKAVEL_INVALID before anything
// changes, *fit_out saying why and *side_out naming the foreign side (both
// optional). They are TOSKAVEL_FIT_OK and 0 on success and for every other
// refusal. TOSKAVEL_INVALID for a null scenario.
toskavel_status toskavel_session_load_scenario(toskavel_session* session, const uint8_t* data, uint64_t size,
                                               const toskavel_scenario* scenario, const toskavel_game_config* config,
                                               toskavel_codepatch* switches_out, toskavel_scenario_fit* fit_out,
                                               int32_t* side_out);
// After a load, for the folder at `folder` that this program opened and the
// data root it plays with: the save's second name becomes the session's
// when, in that data root, the scenario folder of that name (letter case
// aside, a link followed) is the same folder, by device and inode, unless
// this leg was opened by a name of its own that leads there as well (its
// second name, a link of the data root). A game reached through a link and
// played on by the folder's real path (or by "LINK/.") so goes on under
// the name it was reached by, and one played on through another of the
// data root's links to the folder under that link's name. TOSKAVEL_OK when
// it was taken; TOSKAVEL_NOT_FOUND, nothing changed, for an unnamed
// session, a save without a readable second name or one that leads
// elsewhere or nowhere, a leg opened by a link of the data root to the
// folder; TOSKAVEL_INVALID for a null argument.
toskavel_status toskavel_session_keep_saved_alias(toskavel_session* session, const uint8_t* data, uint64_t size,
                                                  const char* data_root, const char* folder);
// Releases the seats' binding, frees the game and clears the record.
void toskavel_session_free(toskavel_session* session);
