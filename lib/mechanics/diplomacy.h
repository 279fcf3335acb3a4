// Diplomacy between the sides: relations (peace, war, alliance), pending
// alliance and peace offers, the grievances one side holds against another
// (treachery, bribes received, cities razed, a permanent bias) and the ire
// 0..100 that the turn-end update makes of them. The computer opponent reads
// the ire to make and break alliances; the diplomatic report shows it in
// nine bands. The state is saved as the "TKDP" section of a save file.
//
// Every table is indexed [a][b] with a, b = 0..7; only sides 0..sides - 1
// are used. Plain caller-owned records; nothing is allocated.
#pragma once

#include <cstdint>

#include "lib/formats/codepatch.h"
#include "lib/core/error.h"

inline constexpr int32_t TOSKAVEL_DIPLO_SIDES = 8;
inline constexpr int32_t TOSKAVEL_DIPLO_IRE_MAX = 100;
inline constexpr uint8_t TOSKAVEL_DIPLO_SAVE_VERSION = 2;
// Terms of the ire sum are held to this magnitude before they are added.
inline constexpr int64_t TOSKAVEL_DIPLO_TERM_LIMIT = 10000000;

enum toskavel_diplo_relation : uint8_t {
    TOSKAVEL_DIPLO_PEACE = 0,
    TOSKAVEL_DIPLO_WAR = 1,
    TOSKAVEL_DIPLO_ALLIED = 2,
};

struct toskavel_diplo {
    int32_t sides;                 // 1..8
    int32_t direction;             // 0 or 1: whose grievances count while fix 0 is off
    uint8_t relation[8][8];        // kept symmetric
    uint8_t alliance_offer[8][8];  // [a][b]: a's offer to b is pending
    uint8_t peace_offer[8][8];
    int32_t treachery[8][8];  // times a attacked b while not at war with it
    int64_t bribes[8][8];     // gold a has paid to b
    int32_t razing[8][8];     // cities a razed of b, as the caller recorded them
    // Bits 0..7: the signed permanent bias of a toward b. Bits 8..15: the
    // bribe steps already taken off it, stored as their one's complement
    // while the bias byte is negative. Bits 16..31 repeat bit 15.
    uint32_t bias[8][8];
    int32_t ire[8][8];  // 0..100
};

// Figures of the game for one update.
struct toskavel_diplo_snapshot {
    int32_t sides;
    int32_t heroes[8];  // per side
    int32_t armies[8];  // units per owner
    int32_t linked_cities[8][8];
    int32_t pref_dead[8][8];
    int32_t city_prefers_other[8][8];
    int32_t city_prefers_target_other_owner[8][8];
    int32_t city_pref_owner_is_ally[8][8];
};

// State and relations. Operations on a side outside 0..sides - 1 (or a null
// state) do nothing and answer 0; setters also ignore a side paired with
// itself.
void toskavel_diplo_init(toskavel_diplo* d, int32_t sides);
void toskavel_diplo_set_direction(toskavel_diplo* d, int32_t direction);
int32_t toskavel_diplo_relation_of(const toskavel_diplo* d, int32_t a, int32_t b);
int toskavel_diplo_offer_pending(const toskavel_diplo* d, int32_t a, int32_t b);
int toskavel_diplo_peace_offer_pending(const toskavel_diplo* d, int32_t a, int32_t b);
// Each sets the relation both ways and clears both sides' offers to each other.
void toskavel_diplo_declare_war(toskavel_diplo* d, int32_t a, int32_t b);
void toskavel_diplo_make_peace(toskavel_diplo* d, int32_t a, int32_t b);
void toskavel_diplo_ally(toskavel_diplo* d, int32_t a, int32_t b);
void toskavel_diplo_accept_peace(toskavel_diplo* d, int32_t a, int32_t b);
void toskavel_diplo_offer_alliance(toskavel_diplo* d, int32_t a, int32_t b);
void toskavel_diplo_offer_peace(toskavel_diplo* d, int32_t a, int32_t b);
// The counters saturate instead of wrapping.
void toskavel_diplo_record_treachery(toskavel_diplo* d, int32_t a, int32_t b);
void toskavel_diplo_record_bribe(toskavel_diplo* d, int32_t payer, int32_t receiver, int64_t gold);
void toskavel_diplo_record_razing(toskavel_diplo* d, int32_t a, int32_t b, int32_t count);
void toskavel_diplo_set_bias(toskavel_diplo* d, int32_t a, int32_t b, uint32_t word);
int32_t toskavel_diplo_perm_bias(const toskavel_diplo* d, int32_t a, int32_t b);
int32_t toskavel_diplo_bias_steps(const toskavel_diplo* d, int32_t a, int32_t b);

// Ire. The snapshot and the switch set may be null.
int32_t toskavel_diplo_update_pair(toskavel_diplo* d, const toskavel_diplo_snapshot* snapshot, int32_t a, int32_t b,
                                   const toskavel_codepatch* switches);
void toskavel_diplo_update_all(toskavel_diplo* d, const toskavel_diplo_snapshot* snapshot,
                               const toskavel_codepatch* switches);
int32_t toskavel_diplo_disposition(const toskavel_diplo* d, int32_t a, int32_t b);
// Band 0..8 of an ire value on the thresholds 5, 10, 15, 20, 30, 40, 60, 90.
int32_t toskavel_diplo_band(int32_t ire);
int32_t toskavel_diplo_clamp(int32_t value);

// The terms of the ire sum, each held to +-10,000,000; terms with a count
// give 0 for a count below 1.
int32_t toskavel_diplo_term_war(int32_t flag);
int32_t toskavel_diplo_term_allied(int32_t flag);
int32_t toskavel_diplo_term_alliance_offered(int32_t flag);
int32_t toskavel_diplo_term_ally_of_target(int32_t allied_with_third, int32_t at_war_with_third);
int32_t toskavel_diplo_term_treachery_direct(int64_t n);
int32_t toskavel_diplo_term_treachery_third(int64_t n, int32_t relation_to_third);
// A divisor below 1 means 50.
int32_t toskavel_diplo_term_bribery(int64_t gold, int64_t divisor);
int32_t toskavel_diplo_term_razing(int64_t n, int32_t allied);
int32_t toskavel_diplo_term_heroes(int64_t n);
int32_t toskavel_diplo_term_armies(int64_t n);
int32_t toskavel_diplo_term_linked_cities(int64_t n);
int32_t toskavel_diplo_term_pref_dead(int64_t n);
int32_t toskavel_diplo_term_city_prefers_other(int64_t n);
int32_t toskavel_diplo_term_city_prefers_target_other_owner(int64_t n);
int32_t toskavel_diplo_term_city_pref_owner_is_ally(int64_t n);
int32_t toskavel_diplo_term_bias(int64_t v);

// The "TKDP" save section: 7 + 27 * sides^2 bytes when written (version 2).
uint64_t toskavel_diplo_save_size(const toskavel_diplo* d);
// TOSKAVEL_INVALID for a null argument, sides outside 1..8 or a state the reader would
// refuse; TOSKAVEL_OVERRUN when the capacity is too small. size_out is 0 on failure.
toskavel_status toskavel_diplo_save(const toskavel_diplo* d, uint8_t* buffer, uint64_t capacity, uint64_t* size_out);
// Reads versions 1 and 2; on failure the caller's state is untouched.
toskavel_status toskavel_diplo_load(toskavel_diplo* d, const uint8_t* bytes, uint64_t size);
