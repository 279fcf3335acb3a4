// The city table of a game and what its cities produce.
//
// The table is built once from the scenario's CITY.DAT placements; a city's
// index in it is its identity everywhere (conquests, saves, the front end).
// Each city has an owner, a level, a defence value, an income and up to four
// production slots named by army tags; the production counter says when the
// slot being built yields its unit, which is spawned onto the city's tile.
// Nothing here allocates.
#pragma once

#include <cstdint>

#include "lib/formats/codepatch.h"
#include "lib/core/error.h"
#include "lib/formats/records.h"
#include "lib/formats/scenario.h"
#include "lib/mechanics/stack.h"

inline constexpr int32_t TOSKAVEL_CITY_MAX = 256;
inline constexpr uint32_t TOSKAVEL_CITY_SLOTS = 4;

struct toskavel_city {
    char name[17];
    uint16_t x;
    uint16_t y;
    uint32_t owner;  // side, 0 neutral; taken from the record as it stands
    uint8_t level;
    uint8_t defence;      // percent, the battle site's city defence
    uint8_t income;       // gold per turn before scaling
    uint8_t fourth;       // 0..3, copied from the record, not used by the rules
    uint32_t slot_count;  // 0..4
    char slot_tags[TOSKAVEL_CITY_SLOTS][16];
    int32_t current_slot;  // -1 when nothing is built
    int32_t turns_left;
};

struct toskavel_city_table {
    int32_t count;
    toskavel_city cities[TOSKAVEL_CITY_MAX];
};

// What a production slot yields.
struct toskavel_unit_spec {
    uint16_t gold_cost;
    uint16_t build_turns;
    uint16_t moves_per_turn;
    uint32_t move_class;  // toskavel_move_type
};

// Fills what the production slot with that army tag yields.
using toskavel_unit_spec_fn = void (*)(const char* tag, toskavel_unit_spec* out, void* context);

// Decodes every CITY.DAT placement in order. TOSKAVEL_INVALID for null arguments or a
// record that does not decode, TOSKAVEL_OVERRUN for more than 256 cities, the placement
// reader's status when it fails; the count is 0 after any failure.
toskavel_status toskavel_city_table_build(toskavel_city_table* table, const toskavel_placement_table* cities);
// Decodes the city fields of a 208-byte CITY.DAT record. TOSKAVEL_INVALID for a fourth
// byte above 3 or production slot tags that fit neither layout.
toskavel_status toskavel_city_from_record(const uint8_t* record, const char* name, uint16_t x, uint16_t y,
                                          toskavel_city* out);
toskavel_city* toskavel_city_at(toskavel_city_table* table, int32_t index);
const toskavel_city* toskavel_city_at_const(const toskavel_city_table* table, int32_t index);
// New owner; production stops.
void toskavel_city_capture(toskavel_city* city, uint32_t owner);
// A negative slot stops production; a slot the city lacks gives 3.
toskavel_status toskavel_city_select(toskavel_city* city, int32_t slot, toskavel_unit_spec_fn source, void* context);
// toskavel_city_select with the code patch's minimum production time.
toskavel_status toskavel_city_select_cfg(toskavel_city* city, int32_t slot, toskavel_unit_spec_fn source, void* context,
                                         const toskavel_codepatch* switches);
// Advances the production counter at the owner's turn start; 1 when a unit
// is due (and it stays due until it is made and the counter restarted).
int32_t toskavel_city_tick(toskavel_city* city);
void toskavel_city_restart(toskavel_city* city, toskavel_unit_spec_fn source, void* context);
void toskavel_city_restart_timed(toskavel_city* city, toskavel_unit_spec_fn source, void* context,
                                 const toskavel_codepatch* switches);
// Makes the current slot's unit on the city's tile; its stack's index, or -1.
int32_t toskavel_city_spawn(toskavel_city* city, toskavel_stack_pool* pool, toskavel_unit_spec_fn source,
                            void* context);
// The same with the level bonus of toskavel_city_prod_bonus.
int32_t toskavel_city_spawn_boosted(toskavel_city* city, toskavel_stack_pool* pool, toskavel_unit_spec_fn source,
                                    void* context, const toskavel_codepatch* switches);
// Gold per turn; with the city fix, income x level / 2 below level 4.
uint32_t toskavel_city_income_scaled(const toskavel_city* city, const toskavel_codepatch* switches);
// With the city fix, levels 2 and 3 give 4 extra moves and level 3 the
// extra-hit flag; otherwise 0 and 0.
void toskavel_city_prod_bonus(uint8_t level, const toskavel_codepatch* switches, uint16_t* moves_out,
                              uint16_t* flag_out);
// Cost 10, 2 turns, 2 moves, land. Has the shape of a toskavel_unit_spec_fn.
void toskavel_unit_spec_neutral(const char* tag, toskavel_unit_spec* out, void* context);
// What an army record yields (produced units are always land units).
void toskavel_unit_spec_from_arm(const toskavel_arm* arm, const toskavel_codepatch* switches, toskavel_unit_spec* out);
