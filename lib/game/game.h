// The game state: everything that changes while a scenario is played (the
// eight sides with their gold and mana, the turn and the side whose turn it
// is, the random state, the cities, the army stacks, the fog planes, the
// per-side quest states and the ring of the last eight conquests), with a
// copy of the start configuration it was started with.
//
// A game is a plain fixed-size record its owner embeds. Its only heap memory
// is the fog planes. It borrows the scenario's map, the switch set and the
// data tables named in the configuration; those must outlive it. Side 0 is
// the neutral side: it owns cities and garrisons but is never alive, never
// current and never wins.
#pragma once

#include <cstdint>

#include "lib/mechanics/city.h"
#include "lib/formats/codepatch.h"
#include "lib/formats/codepatch_units.h"
#include "lib/core/error.h"
#include "lib/mechanics/fog.h"
#include "lib/mechanics/quest.h"
#include "lib/formats/records.h"
#include "lib/core/rng.h"
#include "lib/formats/rules.h"
#include "lib/formats/scenario.h"
#include "lib/mechanics/stack.h"

struct toskavel_game;
struct toskavel_hero;
struct toskavel_spell;
struct toskavel_combat_unit;

inline constexpr int32_t TOSKAVEL_GAME_SIDES = 8;
inline constexpr int32_t TOSKAVEL_GAME_CONQUESTS = 8;

// Decides the winner at every turn end: a side, or -1.
using toskavel_victory_fn = int32_t (*)(const toskavel_game* game, void* context);
// Upkeep of one unit of that kind (low 16 bits count).
using toskavel_upkeep_fn = uint32_t (*)(uint8_t kind, void* context);
// Fills the combat unit for a unit kind.
using toskavel_combat_unit_fn = void (*)(uint8_t kind, const toskavel_codepatch* switches, toskavel_combat_unit* out,
                                         void* context);

// An income site on the map.
struct toskavel_game_site {
    uint32_t owner;
    uint32_t kind;
};

// What a game is started with. The caller zeroes it and fills what it needs;
// the defaults of the null callbacks are the behaviour that plays.
struct toskavel_game_config {
    uint64_t seed;
    uint32_t start_gold;
    toskavel_unit_spec_fn unit_spec;  // null: the army table
    void* unit_spec_ctx;
    uint32_t fog_radius;          // 0 means 2
    toskavel_victory_fn victory;  // null: the last live side wins
    void* victory_ctx;
    const toskavel_codepatch* switches;
    toskavel_upkeep_fn upkeep;  // null: 1 per unit
    void* upkeep_ctx;
    const toskavel_game_site* sites;
    uint32_t site_count;
    const toskavel_rules* rules;
    const toskavel_arm* arms;
    uint64_t arm_count;
    const toskavel_her* hers;
    uint64_t her_count;
    const toskavel_itm* items;
    uint64_t item_count;
    toskavel_combat_unit_fn combat_unit;  // null: from the army, hero-record and hero tables
    void* combat_unit_ctx;
    uint32_t strong_neutrals;                 // 0 off
    toskavel_slot_strength_fn slot_strength;  // null: the army's strength
    void* slot_strength_ctx;
    toskavel_hero* heroes;
    uint64_t hero_count;
    const uint32_t* hero_owners;   // nullable: every hero belongs to side 1
    uint32_t* hero_moves;          // nullable; the computer opponent adds learned moves
    const uint16_t* hero_warding;  // nullable
    uint32_t min_skill_weight;
    const toskavel_spell* spells;
    const char* const* spell_stems;
    uint64_t spell_count;
    uint32_t start_mana;
};

struct toskavel_game_side {
    uint32_t alive;  // 0 or 1
    int32_t gold;    // may go negative
    int32_t mana;
};

// One entry of the conquest ring.
struct toskavel_conquest {
    uint32_t sequence;  // the conquest count after this capture
    uint32_t city;
    uint32_t previous_owner;
    uint32_t new_owner;
    uint8_t level;
    int32_t turn;
    int32_t current_side;
};

struct toskavel_game {
    int32_t side_count;  // always 8
    toskavel_game_side sides[TOSKAVEL_GAME_SIDES];
    int32_t turn;
    int32_t current_side;  // -1 when no side is alive
    toskavel_rng rng;
    toskavel_city_table cities;
    toskavel_stack_pool stacks;
    toskavel_fog fog;
    const toskavel_map* map;
    // The configuration as kept.
    toskavel_unit_spec_fn unit_spec;
    void* unit_spec_ctx;
    uint32_t fog_radius;  // never 0 once started
    toskavel_victory_fn victory;
    void* victory_ctx;
    const toskavel_codepatch* switches;
    toskavel_upkeep_fn upkeep;
    void* upkeep_ctx;
    const toskavel_game_site* sites;
    uint32_t site_count;
    const toskavel_rules* rules;
    const toskavel_arm* arms;
    uint64_t arm_count;
    const toskavel_her* hers;
    uint64_t her_count;
    const toskavel_itm* items;
    uint64_t item_count;
    toskavel_combat_unit_fn combat_unit;
    void* combat_unit_ctx;
    uint32_t strong_neutrals;
    toskavel_slot_strength_fn slot_strength;
    void* slot_strength_ctx;
    toskavel_quest_side quests[TOSKAVEL_GAME_SIDES];
    // The configuration's hero part.
    toskavel_hero* heroes;
    uint64_t hero_count;
    const uint32_t* hero_owners;
    uint32_t* hero_moves;
    const uint16_t* hero_warding;
    uint32_t min_skill_weight;
    const toskavel_spell* spells;
    const char* const* spell_stems;
    uint64_t spell_count;
    uint32_t setup_locked;
    toskavel_conquest conquests[TOSKAVEL_GAME_CONQUESTS];
    int32_t next_conquest;   // 0..7
    int32_t conquest_count;  // not capped at 8
    // 1 from the current side's turn start to its end: a game saved in the
    // middle of a turn goes on in it without paying its income twice.
    uint32_t turn_begun;
    // 1 once the sides that began without an army were given their starting
    // stacks, or the program that started the game gives none: from then on
    // a side without an army is one that lost it. Not in the "TKGS" blob;
    // the save container carries it.
    uint32_t start_stacks_given;
};

// Starts a game from an opened scenario. TOSKAVEL_INVALID for a null argument, a scenario
// without a map, city table or side table, or one without an active side
// 1..7; the city table's or the fog's status when they fail. The record's
// old fog is not released: free a game before starting another in it. The
// first turn is not begun.
toskavel_status toskavel_game_init(toskavel_game* game, const toskavel_scenario* scenario,
                                   const toskavel_game_config* config);
// Frees the fog planes and clears the whole record.
void toskavel_game_free(toskavel_game* game);
// The current side's turn start: income, upkeep, sites, hero gold,
// production, refreshed move points, fog. Marks the turn begun.
void toskavel_game_begin_turn(toskavel_game* game);
// Ends the current side's turn; the winner side or -1. The next side's
// turn is not begun.
int32_t toskavel_game_end_turn(toskavel_game* game);
// End turn, then begin the next side's turn when nobody won.
int32_t toskavel_game_advance(toskavel_game* game);
int32_t toskavel_game_winner(const toskavel_game* game);
// The sides a game's tables really hold: its side count held to
// 0..TOSKAVEL_GAME_SIDES (0 for a null game). Every side index taken from
// outside is checked against this, never against the side count alone.
int32_t toskavel_game_side_limit(const toskavel_game* game);
// Whether side is one of the game's playing sides, 1 .. side limit - 1
// (side 0 is the neutral side).
bool toskavel_game_side_playable(const toskavel_game* game, int32_t side);
// Records a conquest and hands the city over; TOSKAVEL_INVALID for a bad city index or
// a new owner above 7.
toskavel_status toskavel_game_capture_city(toskavel_game* game, uint32_t city, uint32_t new_owner);
// 1 and the newest ring entry; 0 when nothing was captured yet.
int toskavel_game_last_conquest(const toskavel_game* game, toskavel_conquest* out);
toskavel_status toskavel_game_select_production(toskavel_game* game, uint32_t city, int32_t slot);
int32_t toskavel_game_side_city_count(const toskavel_game* game, int32_t side);
int32_t toskavel_game_side_stack_count(const toskavel_game* game, int32_t side);
// Places the neutral cities' garrisons; the number of units placed.
int32_t toskavel_game_fill_strong_neutrals(toskavel_game* game);
// What a production slot yields under the game's unit-spec source.
void toskavel_game_unit_spec(const toskavel_game* game, const char* tag, int32_t slot, toskavel_unit_spec* out);
// 1: the upkeep of one unit without an upkeep callback.
uint32_t toskavel_upkeep_neutral();
// With fix 13 on: upkeep + max(city count, 0) x upkeep / 16 (held at the
// largest u32); otherwise the upkeep.
uint32_t toskavel_game_upkeep_scaled(uint32_t upkeep, int32_t city_count, const toskavel_codepatch* switches);
// Gold of one site per turn.
uint32_t toskavel_site_income(uint32_t kind, const toskavel_codepatch* switches);
uint32_t toskavel_stables_move_bonus(const toskavel_codepatch* switches);

// The game-state blob "TKGS": sides, turn, generator, fog, cities and
// stacks. Written in version 3, where every stack keeps its pool slot;
// versions 0 to 2 are read too, their stacks into the lowest free slots.
uint64_t toskavel_game_save_size(const toskavel_game* game);
// TOSKAVEL_INVALID for a null game or buffer, or a game the reader would refuse; TOSKAVEL_OVERRUN when the
// capacity is below the size. Nothing is written on failure.
toskavel_status toskavel_game_save(const toskavel_game* game, uint8_t* buffer, uint64_t capacity,
                                   uint64_t* written_out);
// Reads a blob into a temporary game and, only on success, frees the
// caller's game and replaces it. TOSKAVEL_INVALID wrong magic, side count, range or map
// mismatch, a stack slot out of range or named twice, or bytes after the last stack; TOSKAVEL_TRUNCATED data that ends
// early; TOSKAVEL_UNSUPPORTED a newer version; TOSKAVEL_OVERRUN a pool that cannot hold the stacks; TOSKAVEL_NO_MEMORY.
// A blob in which no side lives loads with no side to move (current side -1), whichever side it names.
toskavel_status toskavel_game_load(toskavel_game* game, const uint8_t* data, uint64_t size, const toskavel_map* map,
                                   const toskavel_game_config* config);
// The checks of toskavel_game_load that need no map: whether the blob is
// whole in itself, whatever map size it was saved on. Its statuses
// (TOSKAVEL_NO_MEMORY when no room for the check); allocates no fog. On
// success *read_out (optional) gets the game as read, for judging what a
// save holds beside it: no map, no fog planes, no configuration, so it is
// neither played nor saved (toskavel_game_free is harmless on it). A
// failure leaves it as it was.
toskavel_status toskavel_game_check(const uint8_t* data, uint64_t size, toskavel_game* read_out = nullptr);

// How a loaded game compares with the scenario it is to be played on.
enum toskavel_scenario_fit : int32_t {
    TOSKAVEL_FIT_OK = 0,
    TOSKAVEL_FIT_CITIES = 1,   // other cities (count, names or tiles) than the scenario's
    TOSKAVEL_FIT_SIDES = 2,    // a live side the scenario's side table does not have
    TOSKAVEL_FIT_INVALID = 3,  // a null argument
    TOSKAVEL_FIT_NAMED = 4,    // the save records the name of another scenario
};
// Whether a game (a loaded save, typically) was played on this scenario,
// judged only by what a save holds: the map size is already checked by the
// load; here the cities must be the scenario's, in order, with the same names
// and tiles (a scenario without a city table has none), and every live side
// must be one a game of its side table can have played (sides only ever
// die): its record is active, or record 0 is and a setup that lists the open
// records from record 0 onto sides 1, 2, ... reaches it. *side_out
// (optional) receives the first foreign side.
toskavel_scenario_fit toskavel_game_fits_scenario(const toskavel_game* game, const toskavel_scenario* scenario,
                                                  int32_t* side_out);
// Why a save does not fit a scenario, in the words of every load message:
// "made from another scenario (side 2 is not in this one)", "made from
// another scenario (its cities differ)", for TOSKAVEL_FIT_NAMED "made from
// scenario 'Fen'" with the name the save records in `named` (its control
// bytes escaped); "" for TOSKAVEL_FIT_OK. Cut to cap - 1 characters, always
// terminated; nothing for a null out or cap 0.
void toskavel_scenario_fit_text(toskavel_scenario_fit fit, int32_t side, char* out, uint64_t cap,
                                const char* named = nullptr);
