// The game-data catalogue: every army, hero, spell and item record of a data
// root and, optionally, its rules file, gathered in one pass over the index
// and handed to a game configuration.
//
// The catalogue is large (every record is held inline) and its spell stem
// table points into itself, so it can be neither copied nor moved: keep it on
// the heap (std::make_unique) and let it outlive every game started from it.
#pragma once

#include <cstdint>

#include "lib/formats/codepatch.h"
#include "lib/core/error.h"
#include "lib/formats/records.h"
#include "lib/formats/rules.h"
#include "lib/mechanics/spell.h"

struct toskavel_vfs;
struct toskavel_game_config;

inline constexpr uint64_t TOSKAVEL_GAMEDATA_ARMS = 256;
inline constexpr uint64_t TOSKAVEL_GAMEDATA_HERS = 64;
inline constexpr uint64_t TOSKAVEL_GAMEDATA_SPELLS = 64;
inline constexpr uint64_t TOSKAVEL_GAMEDATA_ITEMS = 128;
inline constexpr uint64_t TOSKAVEL_GAMEDATA_STEM = 16;  // 15 characters + terminator
// Rules texts are a few hundred lines; a larger file is refused unread.
inline constexpr uint64_t TOSKAVEL_GAMEDATA_MAX_RULES = uint64_t{4} << 20;
// One digest each of the army, hero, spell and item records and of the
// rules file, in that order.
inline constexpr uint32_t TOSKAVEL_GAMEDATA_DIGESTS = 5;

struct toskavel_gamedata {
    toskavel_arm arms[TOSKAVEL_GAMEDATA_ARMS];
    char arm_stems[TOSKAVEL_GAMEDATA_ARMS][TOSKAVEL_GAMEDATA_STEM];
    uint64_t arm_count;
    uint64_t arm_rejected;

    toskavel_her hers[TOSKAVEL_GAMEDATA_HERS];
    char her_stems[TOSKAVEL_GAMEDATA_HERS][TOSKAVEL_GAMEDATA_STEM];
    uint64_t her_count;
    uint64_t her_rejected;

    toskavel_spell spells[TOSKAVEL_GAMEDATA_SPELLS];
    char spell_stems[TOSKAVEL_GAMEDATA_SPELLS][TOSKAVEL_GAMEDATA_STEM];
    uint64_t spell_count;
    uint64_t spell_rejected;
    const char* spell_stem_ptrs[TOSKAVEL_GAMEDATA_SPELLS];  // into spell_stems; null beyond the count

    toskavel_itm items[TOSKAVEL_GAMEDATA_ITEMS];
    char item_stems[TOSKAVEL_GAMEDATA_ITEMS][TOSKAVEL_GAMEDATA_STEM];
    uint64_t item_count;
    uint64_t item_rejected;

    uint32_t rules_loaded;
    toskavel_rules rules;
    // Why a rules file given did not load: the read's status (TOSKAVEL_OK
    // when it read), else the parse's or the rules model's, and the line a
    // parse failed at (0: none).
    toskavel_status rules_read_status;
    toskavel_status rules_status;
    int32_t rules_line;

    // SHA-256 of what the game is played with, taken as it is loaded: per
    // kind, each record's stem, size and bytes in table order; the rules
    // file's bytes (all zero without rules). Two data roots whose records
    // would play a game otherwise differ here.
    uint8_t digests[TOSKAVEL_GAMEDATA_DIGESTS][32];

    uint32_t loaded;

    toskavel_gamedata() = default;
    toskavel_gamedata(const toskavel_gamedata&) = delete;
    toskavel_gamedata& operator=(const toskavel_gamedata&) = delete;
    toskavel_gamedata(toskavel_gamedata&&) = delete;
    toskavel_gamedata& operator=(toskavel_gamedata&&) = delete;
};

// Clears the catalogue and loads every record file of the index (base files,
// then overlay files; a base file that the overlay shadows is read once, as
// the overlay's). Files that cannot be read or decoded, or that find their
// table full, are counted as rejected, not reported. A rules path (null or ""
// for none) that is missing or malformed leaves the catalogue without rules.
// TOSKAVEL_INVALID when the catalogue or the index is null; otherwise 0.
toskavel_status toskavel_gamedata_load(toskavel_gamedata* data, const toskavel_vfs* vfs, const char* rules_path);

// Points the configuration at the catalogue's tables and rules and sets its
// strong-neutral level from fix 11 of the switch set (off without a set). A
// null or unloaded catalogue sets only the strong-neutral level (0). A null
// configuration is ignored.
void toskavel_gamedata_cfg(const toskavel_gamedata* data, toskavel_game_config* cfg, const toskavel_codepatch* set);

// Stem of spell i; "" for a null catalogue or i beyond the spell count.
const char* toskavel_gamedata_spl_stem(const toskavel_gamedata* data, uint64_t i);
