// The lists the front-end menus show: the scenarios and campaigns of the
// user's data root, found through its index as the game and the tools find
// them (every spelling of the "SCENARIO" and "CAMPAIGN" folders), a
// campaign's first scenario, and random maps. A random map is a copy of an existing scenario
// of the chosen size class with a new name and fewer active sides; the copy
// goes to a fresh private folder (0700) under the user's cache folder (or the
// system's temporary folder), which the caller removes when the game ends;
// a later start removes those of games that were killed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"
#include "lib/formats/vfs.h"

constexpr int32_t TOSKAVEL_MENU_MAX_SCENARIOS = 128;
constexpr int32_t TOSKAVEL_MENU_MAX_CAMPAIGNS = 32;
constexpr size_t TOSKAVEL_MENU_PATH_MAX = 512;

struct toskavel_menu_scenario {
    char path[TOSKAVEL_MENU_PATH_MAX];        // the scenario folder
    char thumb_path[TOSKAVEL_MENU_PATH_MAX];  // its STRAT_S.BMP, or ""
    char folder[32];                          // the folder's own name
    char title[32];                           // printable run from byte 56 of SCENARIO.DAT, else the folder
    int32_t map_w;                            // 1..300, else 85
    int32_t map_h;                            // 1..300, else 80
    int32_t side_count;                       // active SIDES.DAT records, else 8
};

struct toskavel_menu_campaign {
    char path[TOSKAVEL_MENU_PATH_MAX];
    char picture_path[TOSKAVEL_MENU_PATH_MAX];  // its CAMPAIGN.PCX, or ""
    // The first episode's scenario folder as the campaign reader reads it
    // (up to 9 characters); "" when the reader refuses the file, for the
    // reason in `code_status`.
    char first_code[10];
    toskavel_status code_status;
    char title[32];
    int32_t chapters;  // 1..32, else 8
};

// The scenario's own name as the browser and the setup screen show it: the
// run of printable bytes (0x20..0x7E) from byte 56 of SCENARIO.DAT, at most
// 31 characters, within the `size` bytes given. Its length, cut to cap - 1;
// 0 with "" when there is none (nothing for a null `out` or cap 0).
size_t toskavel_scenario_dat_title(const uint8_t* bytes, size_t size, char* out, size_t cap);

// Fill `out` (room for `cap`, at most 128 / 32 are listed) and return the
// count. A scenario is a folder the index holds as "SCENARIO/NAME/
// SCENARIO.DAT", a campaign one it holds as "CAMPAIGN/NAME/CAMPAIGN.DAT",
// whatever the spellings on disk; NAME does not begin with '.'. The path is
// the folder that file lies in, the other files are looked up in it.
// Scenarios come sorted by title ignoring letter case (ties by folder name);
// campaigns in the index's order. Missing folders give 0.
int32_t toskavel_menu_scan_scenarios_in(const toskavel_vfs* index, toskavel_menu_scenario* out, int32_t cap);
int32_t toskavel_menu_scan_campaigns_in(const toskavel_vfs* index, toskavel_menu_campaign* out, int32_t cap);
// The same on an index opened here on the data root (0 when it cannot be).
int32_t toskavel_menu_scan_scenarios(const char* data_root, toskavel_menu_scenario* out, int32_t cap);
int32_t toskavel_menu_scan_campaigns(const char* data_root, toskavel_menu_campaign* out, int32_t cap);

// A scenario folder the list leaves out: its path under the data root
// differs from another's only in letter case, and the index, which holds one
// file of each name whatever its letter case, took that other one
// (`kept`). Such folders cannot both be opened by name (a save names its
// scenario folder, and the game and the tools find it ignoring case), so
// the menus list the one the game and the tools find and name the other.
struct toskavel_menu_left_out {
    char path[TOSKAVEL_MENU_PATH_MAX];
    char kept[TOSKAVEL_MENU_PATH_MAX];
};

// The folders of every spelling of the data root's SCENARIO folder that
// hold a SCENARIO.DAT the scan would read (at least 80 bytes) and are left
// out so, in byte-wise order of their spellings; at most `cap` go to `out`.
// The count found.
int32_t toskavel_menu_scenarios_left_out(const char* data_root, const toskavel_vfs* index, toskavel_menu_left_out* out,
                                         int32_t cap);

// The listed fields the scans take from a folder's files, from their first
// bytes: up to 128 of SCENARIO.DAT (at least 80, else 0 and *out untouched)
// and up to 3,616 of SIDES.DAT (fewer, or null: 8 sides); up to 512 of
// CAMPAIGN.DAT (at least 60). `folder` is the folder's name, the title when
// the file has none. A campaign's first code comes from the campaign
// reader, which takes the whole file (exactly 506 bytes) or refuses it. The
// paths are left empty. 1 when listed.
int32_t toskavel_menu_scenario_from_bytes(const uint8_t* scenario, size_t scenario_size, const uint8_t* sides,
                                          size_t sides_size, const char* folder, toskavel_menu_scenario* out);
int32_t toskavel_menu_campaign_from_bytes(const uint8_t* bytes, size_t size, const char* folder,
                                          toskavel_menu_campaign* out);

// The listed scenario whose folder (the last component of its path) is
// called `name`, ignoring ASCII letter case, as the index compares names:
// its index, or -1 when none is (and for a null or empty name).
int32_t toskavel_menu_listed_scenario(const toskavel_menu_scenario* list, int32_t count, const char* name);
// The listed scenario a save that records `name`, and `alias` (null or ""
// for none) as the other name its folder was reached by, belongs to: the
// one listed as `alias` whose folder's own name (links followed) is
// `name`, so that of two entries leading to folders of one name it is the
// one the game was played through; else the listed one of that name; else
// the first whose folder is called so once links are followed (the
// folder's own name, which saves record). Letter case is ignored; -1 for
// none.
int32_t toskavel_menu_saved_scenario(const toskavel_menu_scenario* list, int32_t count, const char* name,
                                     const char* alias = nullptr);

// The scenario folder named `name` (letter case ignored): the listed one of
// that folder name, else the entry of that name in the data root's SCENARIO
// folder, each of its spellings tried in byte-wise order (so that a folder
// the list leaves out, or a file in its place, is still what the person
// asked for and fails as such). 1 with its path in `out`, else 0.
int32_t toskavel_menu_find_scenario(const char* data_root, const char* name, const toskavel_menu_scenario* list,
                                    int32_t count, char* out, size_t cap);
// A campaign's first scenario: toskavel_menu_find_scenario for its code; 0
// for an empty code or one that names no scenario (never another one).
int32_t toskavel_campaign_first_scenario(const char* data_root, const char* code, const toskavel_menu_scenario* list,
                                         int32_t count, char* out, size_t cap);

// Size classes of random maps: small up to 68 tiles wide, medium 69..95,
// large 96 and more.
enum toskavel_random_size : uint32_t {
    TOSKAVEL_RANDOM_SMALL = 0,
    TOSKAVEL_RANDOM_MEDIUM = 1,
    TOSKAVEL_RANDOM_LARGE = 2,
};

// Copies the scenario toskavel_random_map_source chooses into a new private
// folder named after this process
// ("random-map-<pid>-XXXXXX"), names the copy after the world and the seed,
// and leaves `sides` (2..7) sides active. Only the scenario's own files are
// copied, each read within its format's size limit and written through the
// atomic writer. 1 with the folder in `out`; 0, with nothing left behind,
// when the list is empty, the folder cannot be made or any file fails to
// copy whole: then `why` (optional, cut to why_cap - 1) says which file or
// folder failed and why ("cannot copy 'PATH': reason", "cannot make a
// folder in 'PATH': reason"). A name that is no regular file (a pipe, a
// folder) is no file of the scenario and is not copied.
int32_t toskavel_random_map_prepare(const toskavel_menu_scenario* list, int32_t count, uint32_t size, uint32_t world,
                                    uint32_t sides, uint32_t seed, char* out, size_t cap, char* why = nullptr,
                                    size_t why_cap = 0);
// The list entry a random map of this size class and seed is copied from
// (one of the class, else any), or -1 for an empty list.
int32_t toskavel_random_map_source(const toskavel_menu_scenario* list, int32_t count, uint32_t size, uint32_t seed);
// Removes a folder made by the preparation (its files, then the folder);
// links inside are removed, never followed, and a link in its place is not
// entered.
void toskavel_random_map_remove(const char* dir);
// Removes the random-map folders of this user whose process is gone (a
// killed game's), never following links; the number removed.
int32_t toskavel_random_map_sweep();
