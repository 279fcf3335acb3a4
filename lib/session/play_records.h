// Which of a data root's records a game is played with: a new game takes
// what the program was given (the data root's army, hero, spell and item
// records, and its rules file), a saved game goes on with those its save
// names, so that every program plays it as it was played. Says what a
// program lacks of those, what it was given that the save does not use,
// and which of the records it has hold otherwise than the save says they
// did, for the program to tell. Prints nothing; allocates nothing.
#pragma once

#include <cstdint>

#include "lib/session/savegame.h"

struct toskavel_gamedata;
struct toskavel_vfs;

// What a save names that a program has not.
enum toskavel_records_lack : uint32_t {
    TOSKAVEL_RECORDS_LACK_CATALOGUE = 1,  // no data root to take the records from
    TOSKAVEL_RECORDS_LACK_RULES = 2,      // the rules file does not read or parse
};

struct toskavel_records_choice {
    // The records the game is played with, as its saves record them: the
    // save's own also where something of them is lacking; where the data
    // root holds otherwise under the same names, the data root's digests of
    // those parts, for the next program to tell them; a save that did not
    // say what its records held takes what they hold now.
    toskavel_save_records played;
    uint32_t known;      // 0: a rules path no save can hold; saves say nothing
    uint32_t attach;     // 1: the catalogue goes to the game's configuration
    uint32_t from_save;  // 1: the game goes on with what a save names
    uint32_t lacking;    // toskavel_records_lack bits
    // Bit 1 << toskavel_save_record_part for each part of the save's
    // records that the data root holds otherwise under the same names.
    uint32_t differ;
    // The program was given a data root, or a rules file, that the game
    // does not play with (a new game: rules without a data root).
    uint32_t root_unused;
    uint32_t rules_unused;
    // A new game's rules file that did not load from the data root: the
    // read's status (TOSKAVEL_OK: it read), else the parse's, and its line.
    uint32_t rules_failed;
    toskavel_status rules_read_status;
    toskavel_status rules_status;
    int32_t rules_line;
};

// 1 when the rules paths `a` and `b` name one file of a data root, as its
// index looks them up (letter case, '\\' for '/', and leading or doubled
// separators and "." parts aside), else 0; null reads as "". A new game's
// saves record its rules file's name in that form, as spelt
// ("./Rules/Hard.rul" as "Rules/Hard.rul").
int32_t toskavel_records_same_rules(const char* a, const char* b);

// Loads the catalogue `data` from the index `vfs` (either null: no data
// root) for a game played with the rules file `rules_path` given to the
// program (null or "": none), or, with `saved` (null: a new game, or a save
// that does not say), with the records a save names. Fills *out.
void toskavel_records_choose(toskavel_gamedata* data, const toskavel_vfs* vfs, const char* rules_path,
                             const toskavel_save_records* saved, toskavel_records_choice* out);
