// The save file: one "TKSV" container with a directory of up to 16 sections,
// each with its type, place, length and SHA-256 digest. The game state is the
// one required section; switches, diplomacy, seats, heroes, the searched
// ruins, the names of the scenario the game was played on, whether the side
// to move had begun its turn, whether the starting stacks were given and
// which of a data root's records the game was played with ride along, each
// in the format of the module that owns it. Compact heroes, quest states,
// searched ruins, the scenario's names, the turn, the starting-stack and the
// records sections are written and read here. Works on caller
// buffers; allocates nothing but what the game-state reader allocates for the
// loaded game.
#pragma once

#include <cstdint>

#include "lib/formats/codepatch.h"
#include "lib/core/error.h"
#include "lib/mechanics/hero.h"
#include "lib/mechanics/quest.h"
#include "lib/formats/records.h"
#include "lib/game/ruin_search.h"

struct toskavel_game;
struct toskavel_game_config;
struct toskavel_map;
struct toskavel_diplo;
struct toskavel_seats;
struct toskavel_campaign_game;

inline constexpr uint16_t TOSKAVEL_SAVEGAME_VERSION = 1;
inline constexpr uint32_t TOSKAVEL_SAVEGAME_MAX_SECTIONS = 16;
inline constexpr uint64_t TOSKAVEL_SAVEGAME_HEADER = 8;
inline constexpr uint64_t TOSKAVEL_SAVEGAME_DIR_ENTRY = 42;
inline constexpr uint64_t TOSKAVEL_SAVEGAME_MAX_SIZE = 16777216;  // 16 MiB
inline constexpr uint32_t TOSKAVEL_SAVEGAME_MAX_COMPACT = 256;
inline constexpr uint32_t TOSKAVEL_SAVEGAME_MAX_QUEST_SIDES = 8;
inline constexpr uint32_t TOSKAVEL_SAVEGAME_MAX_HEROES = 256;
inline constexpr uint64_t TOSKAVEL_SAVEGAME_SWITCHES_SIZE = 20;
inline constexpr uint64_t TOSKAVEL_SAVEGAME_COMPACT_HERO = 293;
inline constexpr uint64_t TOSKAVEL_SAVEGAME_QUEST_SIDE = 128;
inline constexpr uint64_t TOSKAVEL_SAVEGAME_RUINS_SIZE = 32;
inline constexpr uint64_t TOSKAVEL_SAVEGAME_TURN_SIZE = 4;
inline constexpr uint64_t TOSKAVEL_SAVEGAME_START_STACKS_SIZE = 4;
// The longest scenario name a save records (a folder name's limit).
inline constexpr uint64_t TOSKAVEL_SAVEGAME_SCENARIO_MAX = 255;
// The longest rules file path (inside the data root) a save records.
inline constexpr uint64_t TOSKAVEL_SAVEGAME_RULES_MAX = 255;

enum toskavel_save_section : uint16_t {
    TOSKAVEL_SAVE_GAME = 1,
    TOSKAVEL_SAVE_SWITCHES = 2,
    TOSKAVEL_SAVE_CAMPAIGN = 3,
    TOSKAVEL_SAVE_COMPACT_HEROES = 4,
    TOSKAVEL_SAVE_QUESTS = 5,
    TOSKAVEL_SAVE_DIPLOMACY = 6,
    TOSKAVEL_SAVE_SEATS = 7,
    TOSKAVEL_SAVE_HEROES = 8,
    // 32 bytes: bit i (byte i / 8, bit i % 8) set when ruin record i was
    // searched. Saves written before it existed simply lack it.
    TOSKAVEL_SAVE_RUINS = 9,
    // 1 to 255 bytes, no NUL: the name of the scenario's folder in the data
    // root (never a path), so that a save finds its scenario wherever the
    // data root is. No byte below 32, no 127 and no '/'. Saves written
    // before it existed simply lack it.
    TOSKAVEL_SAVE_SCENARIO = 10,
    // 4 bytes: u32 1 when the current side's turn had begun (its income,
    // production, move points and fog done), 0 when it had not. Saves
    // written before it existed lack it; the session tells those apart.
    TOSKAVEL_SAVE_TURN = 11,
    // 4 bytes: u32 1 when the sides that began without an army were given
    // their starting stacks (or the program that started the game gives
    // none), 0 while they are still to be given. The stacks alone cannot
    // tell a side that lost its army from one that never had one. Saves
    // written before it existed lack it; the session tells those apart.
    TOSKAVEL_SAVE_START_STACKS = 12,
    // 1 to 256 bytes: byte 0 is 1 when the game was played with a data
    // root's army, hero, spell and item records, 0 when without; the bytes
    // after it (none: no rules file) are the path in that data root of the
    // rules file it was played with, no byte below 32 and no 127, and only
    // with the records. Saves written before it existed lack it: they say
    // nothing of the records, and each reader plays on with its own.
    TOSKAVEL_SAVE_RECORDS = 13,
    // 1 to 255 bytes, as the scenario section: the other name the folder
    // was reached by when it was opened through a link of another name (a
    // data root's listing, or a path as typed), written only beside the
    // scenario section. Two listed entries can lead to folders of one own
    // name; this one tells which of them the game was played from. Saves
    // written before it existed simply lack it.
    TOSKAVEL_SAVE_SCENARIO_ALIAS = 14,
    // 160 bytes, only beside a records section whose byte 0 is 1: the
    // SHA-256 of what the game's army, hero, spell and item records held
    // and of its rules file (32 zero bytes: none), in that order, so that a
    // reader given other records than those of the same name can tell.
    // Saves written before it existed lack it: their records are judged by
    // name alone.
    TOSKAVEL_SAVE_RECORD_DIGESTS = 15,
};

// The parts of a game's records that the digests section holds, in order.
enum toskavel_save_record_part : uint32_t {
    TOSKAVEL_SAVE_RECORD_ARMY = 0,
    TOSKAVEL_SAVE_RECORD_HERO = 1,
    TOSKAVEL_SAVE_RECORD_SPELL = 2,
    TOSKAVEL_SAVE_RECORD_ITEM = 3,
    TOSKAVEL_SAVE_RECORD_RULES = 4,
};
inline constexpr uint32_t TOSKAVEL_SAVEGAME_RECORD_PARTS = 5;
inline constexpr uint64_t TOSKAVEL_SAVEGAME_RECORD_DIGESTS_SIZE = 32 * TOSKAVEL_SAVEGAME_RECORD_PARTS;

// Which of a data root's records a game is played with, as its saves
// record them.
struct toskavel_save_records {
    uint32_t catalogue;                           // 1: the army, hero, spell and item records
    char rules[TOSKAVEL_SAVEGAME_RULES_MAX + 1];  // the rules file's path in the data root; "": none
    // 1: `digests` hold what the records held (only with the catalogue);
    // 0: the save does not say.
    uint32_t digested = 0;
    uint8_t digests[TOSKAVEL_SAVEGAME_RECORD_PARTS][32] = {};
};

// What toskavel_savegame_check names, in place of a section, for a file
// that holds bytes after its last section (a second save among them): no
// section type, since every one is 16 bits.
inline constexpr uint32_t TOSKAVEL_SAVEGAME_TRAILING = 0x10000;

// What a save writes. Only the game is required.
struct toskavel_savegame_view {
    const toskavel_game* game;
    const toskavel_codepatch* switches;  // null: the game's own switch pointer
    const toskavel_campaign_game* campaign;
    const toskavel_hero* compact_heroes;
    uint32_t compact_count;  // at most 256
    const toskavel_quest_side* quests;
    uint32_t quest_count;  // at most 8, one per side from side 0
    const toskavel_diplo* diplo;
    const toskavel_seats* seats;
    const toskavel_hero* heroes;
    uint32_t hero_count;  // at most 256
    const toskavel_ruin_searched* ruins;
    const uint32_t* turn_begun;  // null: no turn section
    // null: no starting-stack section; a value above 1 is refused.
    const uint32_t* start_stacks;
    const char* scenario;  // null or "": no scenario section
    // null or "": no second name; written only with a scenario name.
    const char* scenario_alias;
    const toskavel_save_records* records;  // null: no records section
};

// What a load fills. game, map and config are required; every other field,
// out-parameters included, may be null.
struct toskavel_savegame_load_view {
    toskavel_game* game;
    const toskavel_map* map;
    const toskavel_game_config* config;
    uint32_t* switches_out;  // TOSKAVEL_CODEPATCH_WORDS words, each 0 or 1
    uint32_t* switches_loaded;
    toskavel_campaign_game* campaign;  // its progress is read in place
    uint32_t* campaign_loaded;
    toskavel_hero* compact_heroes;
    uint32_t compact_capacity;
    uint32_t* compact_count;
    toskavel_quest_side* quests;
    uint32_t quest_capacity;
    uint32_t* quest_count;
    toskavel_diplo* diplo;
    uint32_t* diplo_loaded;
    toskavel_seats* seats;
    uint32_t* seats_loaded;
    toskavel_hero* heroes;
    uint32_t hero_capacity;
    uint32_t* hero_count;
    uint32_t* heroes_loaded;
    const toskavel_her* hers;  // null: the configuration's tables
    uint64_t her_count;
    const toskavel_itm* items;  // null: the configuration's tables
    uint64_t item_count;
    toskavel_ruin_searched* ruins;  // written only when the section is there
    uint32_t* ruins_loaded;
    uint32_t* turn_begun;  // written only when the section is there
    uint32_t* turn_loaded;
    uint32_t* start_stacks;  // written only when the section is there
    uint32_t* start_stacks_loaded;
    // The scenario's name, terminated, written only when the section is
    // there (TOSKAVEL_OVERRUN when it does not fit scenario_cap).
    char* scenario;
    uint64_t scenario_cap;
    uint32_t* scenario_loaded;
    toskavel_save_records* records;  // written only when the section is there
    uint32_t* records_loaded;
};

// 1 when `name` can be recorded as a save's scenario (see
// TOSKAVEL_SAVE_SCENARIO); 0 for null, "" and anything else.
int32_t toskavel_savegame_scenario_name_ok(const char* name);

// 1 when a save can record `records` (see TOSKAVEL_SAVE_RECORDS: a
// catalogue flag of 0 or 1, a rules path it can hold, rules only with the
// catalogue); 0 otherwise and for null.
int32_t toskavel_savegame_records_ok(const toskavel_save_records* records);

// Size in bytes of the save of the view; 0 when the view is refused (a
// scenario name or records that cannot be recorded included).
uint64_t toskavel_savegame_size(const toskavel_savegame_view* view);
// TOSKAVEL_INVALID for a null view, game or buffer, a refused view or a section writer
// that fails; TOSKAVEL_OVERRUN when the capacity is below the size. *written_out is set to
// 0 first and to the length on success.
toskavel_status toskavel_savegame_save(const toskavel_savegame_view* view, uint8_t* buffer, uint64_t capacity,
                                       uint64_t* written_out);
// Checks every section (lengths, digests, owners' validations) before any
// target changes. 3 malformed structure (bytes after the last section
// too), digest mismatch or refused section;
// TOSKAVEL_TRUNCATED header, directory or section past the end; TOSKAVEL_OVERRUN a file above 16 MiB or a
// section the view has no room for; TOSKAVEL_UNSUPPORTED a newer container version; otherwise
// the section owners' statuses.
toskavel_status toskavel_savegame_load(const toskavel_savegame_load_view* view, const uint8_t* data, uint64_t size);
// Whether the file is whole in itself, with no game to load it into: the
// container as the load checks it (size cap, header, every section in
// bounds with its digest right, a game section) and every section as its
// owner reads it, short of what only a scenario or the game data can
// judge (the map's size, the hero records). Tells a damaged file from a
// whole save that a game refuses. The load's statuses; TOSKAVEL_INVALID
// for null data. *section_out (optional) gets the toskavel_save_section
// whose bytes are at fault (a bad digest included), or 0 when the fault
// is the container's own (header, directory, a section past the end), or
// TOSKAVEL_SAVEGAME_TRAILING for bytes after the last section.
toskavel_status toskavel_savegame_check(const uint8_t* data, uint64_t size, uint32_t* section_out = nullptr);
// toskavel_savegame_check, then what a session holds a save to beyond each
// section alone: seats in step with the game beside them, as
// toskavel_seats_with_game_invariants_ok judges them (a round other than
// the game's turn, a person or the computer on a dead side, no seat for a
// live side are out of step): TOSKAVEL_INVALID with TOSKAVEL_SAVE_SEATS in
// *section_out, since no program writes such seats. Tells a damaged save
// from a whole one that a scenario refuses. Allocates one game record for
// the judgement (TOSKAVEL_NO_MEMORY without it).
toskavel_status toskavel_savegame_check_session(const uint8_t* data, uint64_t size, uint32_t* section_out = nullptr);
// The scenario a save records, read from a file whose container is whole
// (header, directory, every section's digest) and whose scenario section
// is well formed; the other sections are not decoded:
// TOSKAVEL_OK with the name in `out`; TOSKAVEL_NOT_FOUND, with "", for a
// save that records none; the container's statuses, TOSKAVEL_INVALID for a
// malformed name or null arguments and TOSKAVEL_OVERRUN when the name does
// not fit cap - 1 characters, each with "" in out (when there is room).
toskavel_status toskavel_savegame_scenario(const uint8_t* data, uint64_t size, char* out, uint64_t cap);
// The same for the other name the folder was reached by
// (TOSKAVEL_SAVE_SCENARIO_ALIAS); TOSKAVEL_NOT_FOUND for a save without one.
toskavel_status toskavel_savegame_scenario_alias(const uint8_t* data, uint64_t size, char* out, uint64_t cap);
// The records a save says its game was played with, read as
// toskavel_savegame_scenario reads the name: TOSKAVEL_OK with them in
// *out; TOSKAVEL_NOT_FOUND for a save that does not say (older saves);
// the container's statuses, TOSKAVEL_INVALID for a malformed records
// section or null arguments. *out is cleared unless TOSKAVEL_OK. The
// digests come along when the save has them beside the catalogue.
toskavel_status toskavel_savegame_records(const uint8_t* data, uint64_t size, toskavel_save_records* out);
// 1 when the file's section directory, read whole within `size`, lists a
// section of that type; looks at nothing else.
int32_t toskavel_savegame_lists(const uint8_t* data, uint64_t size, uint32_t section);
