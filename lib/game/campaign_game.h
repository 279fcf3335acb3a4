// A campaign played as games: each episode opens its scenario folder, starts
// a game with the caller's configuration and loads the episode's rules file
// ("Rules%d.ini") when there is one; winning, or the caller's decision,
// advances to the next episode. The progress is saved as the "TKCP" section
// of a save file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/formats/campaign.h"
#include "lib/core/error.h"
#include "lib/game/game.h"
#include "lib/formats/rules.h"
#include "lib/formats/scenario.h"
#include "lib/formats/vfs.h"

inline constexpr size_t TOSKAVEL_CAMPAIGN_FOLDER_MAX = 63;
inline constexpr size_t TOSKAVEL_TKCP_BYTES = 19;

struct toskavel_campaign_game {
    const toskavel_campaign* campaign;              // borrowed
    const toskavel_vfs* index;                      // borrowed
    char folder[TOSKAVEL_CAMPAIGN_FOLDER_MAX + 1];  // where the scenario folders lie
    toskavel_campaign_progress progress;
    uint32_t active;              // an episode is running
    toskavel_scenario* scenario;  // the running episode's scenario
    toskavel_game game;           // the running episode's game
    uint32_t sidecars[TOSKAVEL_SIDECAR_COUNT];
    toskavel_rules rules;         // from the episode's rules file, else every slot missing
    uint32_t rules_from_episode;  // 1 when the rules file was read and parsed
};

// Clears the record and starts the progress at episode 0. The folder (null or
// empty: "SCENARIO") must be shorter than 64 characters. TOSKAVEL_INVALID for a null record,
// campaign or index. Nothing the record held before is released.
toskavel_status toskavel_campaign_game_init(toskavel_campaign_game* cg, const toskavel_campaign* campaign,
                                            const toskavel_vfs* index, const char* folder);

// Opens the current episode's scenario, starts its game and loads its rules.
// TOSKAVEL_INVALID for null arguments, a record without campaign or index, an episode
// already running or a missing code; TOSKAVEL_OVERRUN when the campaign is finished; the
// index's, the scenario's or the game's status when they fail. A failed start
// leaves the record idle with nothing open. A rules file that does not parse
// does not fail the start: the episode then has an all-missing model.
toskavel_status toskavel_campaign_game_start_episode(toskavel_campaign_game* cg, const toskavel_game_config* config);
// The running episode's game, else null.
toskavel_game* toskavel_campaign_game_current(toskavel_campaign_game* cg);
// The winner of the running episode's game, or -1 without one.
int32_t toskavel_campaign_game_episode_winner(const toskavel_campaign_game* cg);
// Frees the episode's game, closes its scenario and forgets its sidecars and
// rules.
void toskavel_campaign_game_end_episode(toskavel_campaign_game* cg);
// Ends the episode and moves to the next; TOSKAVEL_OVERRUN when the campaign was finished.
toskavel_status toskavel_campaign_game_advance(toskavel_campaign_game* cg);
int32_t toskavel_campaign_game_finished(const toskavel_campaign_game* cg);
// Ends any episode and forgets the campaign and the index (both stay the
// caller's).
void toskavel_campaign_game_free(toskavel_campaign_game* cg);

// The "TKCP" section: magic, version 1, the campaign id (all zero without a
// campaign), episode count and current episode.
size_t toskavel_campaign_game_progress_size();
// TOSKAVEL_INVALID for null arguments or a progress the reader would refuse; TOSKAVEL_OVERRUN when the
// buffer holds fewer than 19 bytes. written_out (optional) receives 19.
toskavel_status toskavel_campaign_game_progress_save(const toskavel_campaign_game* cg, uint8_t* buffer, size_t size,
                                                     size_t* written_out);
// TOSKAVEL_TRUNCATED below 19 bytes, TOSKAVEL_INVALID above; TOSKAVEL_INVALID for a wrong magic, a count outside 1..10
// (count 0 is the form written without a campaign: all-zero id, current 0),
// a current episode above the count, or an id or count that differs from
// the record's campaign; TOSKAVEL_UNSUPPORTED for a newer version. Only the progress changes.
toskavel_status toskavel_campaign_game_progress_load(toskavel_campaign_game* cg, const uint8_t* data, size_t size);
// The load's checks that need no campaign: the section is whole in itself.
toskavel_status toskavel_campaign_game_progress_check(const uint8_t* data, size_t size);
