// Why a data root, a scenario folder, a file of a folder or a saved game
// could not be opened, worded for the one-line messages of the engine and the
// tools: the file or folder that failed (its control bytes escaped, as
// toskavel_text::escaped shows names) and the reason the system gave. Found
// after the failure by looking at the path again (the readers themselves
// report statuses only). Also what a saved game goes on without of the
// records it was played with. Writes into the caller's buffers, but for
// toskavel_tell_records; holds nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"

struct toskavel_frontend_opts;
struct toskavel_frontend_open_report;
struct toskavel_scenario;
struct toskavel_records_choice;

// After a data root failed to index with `status`: the system's reason
// ("No such file or directory"), or "cannot read folder 'F': reason" for a
// folder inside it. Cut to cap - 1 characters, always terminated; nothing
// for a null out or cap 0.
void toskavel_explain_data_root(const char* root, toskavel_status status, char* out, size_t cap);

// After the scenario folder failed to open with `status`: the folder's own
// fault ("Not a directory"), a folder inside it, or the map file named with
// what is wrong with it ("'F/MAP.DAT': not a regular file", "'F/MAP.DAT':
// invalid data"). Cut and terminated as above.
void toskavel_explain_scenario(const char* folder, toskavel_status status, char* out, size_t cap);

// What is wrong with scenario file `i` (a toskavel_scenario_file) of
// `folder`, which the scenario reader gave `status`: "'F/NAME': reason",
// the name as spelt on disk, the reason found by looking at the file again
// ("not a regular file", "No such file or directory", "too large: N bytes,
// at most M"), else the status's text. Cut and terminated as above.
void toskavel_explain_scenario_file(const char* folder, uint32_t i, toskavel_status status, char* out, size_t cap);

// The same reason without the file's name ("not a regular file"); "" when
// nothing of that name is there, so the file is simply absent.
void toskavel_explain_scenario_file_reason(const char* folder, uint32_t i, toskavel_status status, char* out,
                                           size_t cap);

// After a game failed to start on the scenario in `folder` with `status`:
// the status's text, followed by the file the game is built from that is at
// fault when one is ("invalid data: 'F/CITY.DAT': truncated input").
// Cut and terminated as above.
void toskavel_explain_game(const char* folder, toskavel_status status, char* out, size_t cap);

// After the file `name` of `folder` (found in any letter case, as the index
// finds files; a name of several parts, "MUSIC/Track02.ogg", with '/' or a
// backslash between them) failed to be read or taken with `status`: the folder's
// own fault or a folder inside it as above, else the file named with its
// fault ("'F/CAMPAIGN.DAT': not a regular file", "'F/CAMPAIGN.DAT': No such
// file or directory"), or with the status text when the file reads (its
// contents were refused). `max_size` is the largest size the failed read
// took. Cut and terminated as above. 0 when nothing of that name is there
// (the file is simply missing), else 1.
int32_t toskavel_explain_file(const char* folder, const char* name, uint64_t max_size, toskavel_status status,
                              char* out, size_t cap);

// Whether a game can be built from the files of an opened scenario (its
// cities and its sides): TOSKAVEL_OK, with "" in out, when it can; else the
// status a game start gives, with the reason as toskavel_explain_game words
// it ("invalid data: 'N/CITY.DAT': not a regular file"), the file named in
// the folder `named`: the scenario's own, or the one its files were copied
// from, which knows why a file was left out. Cut and terminated as above.
toskavel_status toskavel_explain_game_files(const toskavel_scenario* scenario, const char* named, char* out,
                                            size_t cap);

// The whole message after a front-end session failed to open with `status`
// and `report`, without the program's name: "cannot open scenario 'F': why"
// or "cannot load saved game 'S': why" (for a save of another scenario in
// the words toskavel-scn uses, "made from another scenario (...)", "made
// from scenario 'Fen'"; for a scenario whose cities or sides do not read,
// "cannot load saved game 'S' on scenario 'F': " and the reason as
// toskavel_explain_game words it). Cut and terminated as above.
void toskavel_explain_open(const toskavel_frontend_opts* opts, const toskavel_frontend_open_report* report,
                           toskavel_status status, char* out, size_t cap);

// Why a save that was read whole still did not load on scenario `folder`
// (the load's status in `status`), in the words of toskavel_explain_open
// without the save's name: the damaged part or "the file is cut short" when
// the save's own check fails, else "it was not saved from scenario 'F'"
// (its map is another size). Cut and terminated as above.
void toskavel_explain_save_refusal(const uint8_t* data, uint64_t size, toskavel_status status, const char* folder,
                                   char* out, size_t cap);

// The file a game is made from (cities, sides) that the scenario in
// `folder` cannot give, as the load screen shows it, named by `name` (the
// scenario's folder name) and in capitals: "VALE/CITY.DAT: NOT A REGULAR
// FILE", "VALE/SIDES.DAT: NO SUCH FILE OR DIRECTORY"; "SCENARIO VALE CANNOT
// BE OPENED" when the folder does not open as a scenario; "" when both
// files read. Cut and terminated as above.
void toskavel_explain_scenario_short(const char* folder, const char* name, char* out, size_t cap);

// The saved game's own fault as the load screen shows it, in capitals
// ("IT IS NOT A REGULAR FILE", "THE FILE IS DAMAGED"); "" when the step is
// not the save's.
void toskavel_explain_save_short(const toskavel_frontend_open_report* report, char* out, size_t cap);

// Said before a game whose saves cannot name the scenario it is played on,
// because its name holds a byte a save cannot record (a control character;
// see toskavel_savegame_scenario_name_ok): "scenario folder 'PATH': a save
// cannot record its name (it holds a control character): saves of this
// game will not name their scenario"; with a `name` given for the folder
// (a random map's source), "scenario 'NAME': ..." likewise. Cut and
// terminated as above.
void toskavel_explain_unnamed_scenario(const char* folder, const char* name, char* out, size_t cap);

// What a program says of the records a game goes on with, before it is
// played, each a line "PROGRAM: ...\n" (`root` the data root and `rules`
// the --rules it was given, either null). A new game (`choice` not from a
// save, also a save that names no records): "--rules 'X' is not used:
// there is no data root to read it from", "--rules: cannot read or parse
// 'X': WHY; using the placeholder rules", and, when `saves` (the program
// can save the game), "rules file 'X': a save cannot record its name (it
// holds a control character): saves of this game will not name the
// records it is played with". A saved game `save`: what it goes on
// without of its records ("save 'S' was played with a data root's army,
// hero, spell and item records and the rules 'R'; without a data root it
// goes on without them", "save 'S' was played with the rules 'R', which
// the data root 'D' does not give: it goes on without them"), or without
// those given ("save 'S' was played without a data root's records: it
// goes on without those of the data root 'D'", "save 'S' was played with the
// rules 'R': it goes on so, not with --rules 'X'"), each thing said once;
// and "save 'S' was played with other army and spell records than those
// of the data root 'D': it goes on with the data root's" when what the
// records hold differs. "" when nothing is said. Cut and terminated as
// above.
void toskavel_explain_records(const char* program, const char* save, const toskavel_records_choice* choice,
                              const char* root, const char* rules, int32_t saves, char* out, size_t cap);

// The above on standard error.
void toskavel_tell_records(const char* program, const char* save, const toskavel_records_choice* choice,
                           const char* root, const char* rules, int32_t saves);
