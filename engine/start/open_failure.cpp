#include "engine/start/open_failure.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "lib/core/file_read.h"
#include "lib/core/text.h"
#include "lib/formats/scenario.h"
#include "lib/formats/vfs.h"
#include "lib/game/gamedata.h"
#include "lib/mechanics/city.h"
#include "lib/frontend/frontend_session.h"
#include "lib/session/play_records.h"
#include "lib/session/savegame.h"

namespace {

void put(char* out, size_t cap, const std::string& text) {
    if (!out || cap == 0) return;
    toskavel_text::copy(out, cap, std::string_view(text));
}

// Why the folder cannot be read, from the system: opening it, then reading
// its first entry.
int folder_errno(const char* folder) {
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    DIR* d = fdopendir(fd);
    if (!d) {
        const int e = errno;
        close(fd);
        return e;
    }
    errno = 0;
    const bool read = readdir(d) != nullptr || errno == 0;
    const int e = errno;
    closedir(d);
    return read ? 0 : e;
}

// Indexes `root` again to learn which folder failed. Empty when it indexes
// now or names no folder.
std::string index_failure(const char* root, toskavel_status status) {
    if (status == TOSKAVEL_OVERRUN) return "more than " + std::to_string(TOSKAVEL_VFS_MAX_ENTRIES) + " files below it";
    char failed[4096];
    toskavel_vfs* vfs = nullptr;
    const toskavel_status again = toskavel_vfs_open_report(&vfs, root, nullptr, nullptr, failed, sizeof failed);
    if (again == TOSKAVEL_OK) {
        toskavel_vfs_close(vfs);
        return "";
    }
    if (failed[0] == '\0') return toskavel_strerror(again);
    const int e = folder_errno(failed);
    const std::string why = e ? std::strerror(e) : toskavel_strerror(again);
    if (std::strcmp(failed, root) == 0) return why;
    return "cannot read folder '" + toskavel_text::escaped(failed) + "': " + why;
}

// The entry of `folder` whose name is `name` ignoring letter case, as the
// index finds files; "" when there is none.
std::string find_entry(const std::string& folder, std::string_view name) {
    DIR* d = opendir(folder.c_str());
    if (!d) return "";
    std::string found;
    while (const dirent* e = readdir(d)) {
        const std::string_view entry(e->d_name);
        if (entry.size() == name.size() && toskavel_text::equal_fold(entry, name)) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// The path below `folder` of the relative name `name` ('/' or a backslash
// between its parts, each found ignoring letter case, as the index finds
// files, which also passes over "." parts); false, with the path as far as
// it was found and the rest as written, when a part is not there.
bool find_path(const char* folder, const char* name, std::string* path) {
    *path = folder;
    std::string_view rest(name);
    bool found = true, named = false;
    while (!rest.empty()) {
        const size_t cut = rest.find_first_of("/\\");
        const std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (part.empty() || part == ".") continue;
        named = true;
        const std::string entry = found ? find_entry(*path, part) : "";
        if (entry.empty()) found = false;
        *path += "/";
        *path += entry.empty() ? std::string(part) : entry;
    }
    if (!named) *path += "/";
    return found && named;
}

// What is wrong with the file `name` of `folder` (any letter case), which its
// reader refused with `status`, without its name; "" when nothing of that
// name is there. The file is looked at again, as readers skip what they
// cannot use (a pipe, a folder, a file above its limit). The read's fault
// goes to *fault, the path looked at to *path.
std::string file_reason(const char* folder, const char* name, uint64_t max_size, toskavel_status status,
                        toskavel_read_fault* fault, std::string* path) {
    *fault = TOSKAVEL_READ_OK;
    if (!find_path(folder, name, path)) return "";
    uint8_t* data = nullptr;
    size_t size = 0;
    toskavel_read_result read{};
    if (toskavel_read_file(path->c_str(), max_size, &data, &size, &read) != TOSKAVEL_OK) {
        *fault = read.fault;
        char reason[160];
        toskavel_read_result_text(&read, reason, sizeof reason);
        return reason;
    }
    std::free(data);
    // The file reads: its contents are what the reader refused.
    return toskavel_strerror(status == TOSKAVEL_NOT_FOUND ? TOSKAVEL_INVALID : status);
}

// The same with the file named: "'F/NAME': reason". Whether anything of that
// name is there goes to *there (optional).
std::string named_file_why(const char* folder, const char* name, uint64_t max_size, toskavel_status status,
                           toskavel_read_fault* fault, bool* there = nullptr) {
    std::string path;
    const std::string reason = file_reason(folder, name, max_size, status, fault, &path);
    if (there) *there = !reason.empty();
    return "'" + toskavel_text::escaped(path) + "': " + (reason.empty() ? std::strerror(ENOENT) : reason);
}

std::string scenario_file_why(const char* folder, uint32_t i, toskavel_status status, toskavel_read_fault* fault) {
    return named_file_why(folder, toskavel_scenario_file_name(i), toskavel_scenario_file_max(i), status, fault);
}

// Why the file `name` of `folder` could not be taken: the folder's own fault,
// a folder inside it or too many files, else the file named with its fault.
// Whether anything of that name is there goes to *there (optional).
std::string file_why(const char* folder, const char* name, uint64_t max_size, toskavel_status status,
                     bool* there = nullptr) {
    if (there) *there = false;
    if (const int e = folder_errno(folder)) return std::strerror(e);
    toskavel_read_fault fault = TOSKAVEL_READ_OK;
    const std::string file = named_file_why(folder, name, max_size, status, &fault, there);
    // A file above its limit fails with the status of an index that
    // overran; the file is what the person can mend.
    const bool too_large = status == TOSKAVEL_OVERRUN && fault == TOSKAVEL_READ_TOO_LARGE;
    if (status != TOSKAVEL_NO_MEMORY && !too_large) {
        const std::string index = index_failure(folder, status);
        if (!index.empty()) {
            if (there) *there = true;
            return index;
        }
    }
    return file;
}

std::string scenario_why(const char* folder, toskavel_status status) {
    if (!folder || !folder[0]) return "no scenario folder given";
    return file_why(folder, toskavel_scenario_file_name(TOSKAVEL_SCN_MAP), toskavel_scenario_file_max(TOSKAVEL_SCN_MAP),
                    status);
}

// The file a game is built from (its cities, its sides) that the opened
// scenario could not give, named as it is in `named` (the folder its files
// came from) with its fault: "'F/CITY.DAT': truncated input"; "" when a
// game can be built from them. The status a game start gives goes to
// *status.
std::string game_file_why(const toskavel_scenario* opened, const char* named, toskavel_status* status) {
    toskavel_read_fault fault = TOSKAVEL_READ_OK;
    for (const uint32_t i : {uint32_t{TOSKAVEL_SCN_CITY}, uint32_t{TOSKAVEL_SCN_SIDES}}) {
        const toskavel_status st = toskavel_scenario_status(opened, i);
        if (st == TOSKAVEL_OK) continue;
        *status = TOSKAVEL_INVALID;
        return scenario_file_why(named, i, st, &fault);
    }
    // Every city record must decode too.
    const std::unique_ptr<toskavel_city_table> cities(new (std::nothrow) toskavel_city_table);
    if (!cities) return "";
    const toskavel_status built = toskavel_city_table_build(cities.get(), toskavel_scenario_cities(opened));
    if (built == TOSKAVEL_OK) return "";
    *status = built;
    return scenario_file_why(named, TOSKAVEL_SCN_CITY, built, &fault);
}

// Why a game does not start on the scenario in `folder`: the status's text,
// then the file the game is built from (its cities, its sides) that the
// reader refused, when one was.
std::string game_why(const char* folder, toskavel_status status) {
    const std::string why = toskavel_strerror(status);
    toskavel_scenario* opened = nullptr;
    if (!folder || status == TOSKAVEL_NO_MEMORY || toskavel_scenario_open(&opened, folder) != TOSKAVEL_OK) return why;
    const toskavel_scenario_owner scenario(opened);
    toskavel_status ignored = TOSKAVEL_OK;
    const std::string file = game_file_why(opened, folder, &ignored);
    return file.empty() ? why : why + ": " + file;
}

// What a damaged part of a save holds, as a player knows it.
const char* damaged_part(uint32_t section) {
    switch (section) {
    case TOSKAVEL_SAVEGAME_TRAILING: return "bytes follow the saved game";
    case TOSKAVEL_SAVE_GAME: return "its game state is damaged";
    case TOSKAVEL_SAVE_SWITCHES: return "its rule switches are damaged";
    case TOSKAVEL_SAVE_CAMPAIGN: return "its campaign progress is damaged";
    case TOSKAVEL_SAVE_COMPACT_HEROES: return "its hero list is damaged";
    case TOSKAVEL_SAVE_QUESTS: return "its quests are damaged";
    case TOSKAVEL_SAVE_DIPLOMACY: return "its diplomacy is damaged";
    case TOSKAVEL_SAVE_SEATS: return "its player seats are damaged";
    case TOSKAVEL_SAVE_HEROES: return "its heroes are damaged";
    case TOSKAVEL_SAVE_RUINS: return "its searched ruins are damaged";
    case TOSKAVEL_SAVE_SCENARIO: return "its scenario name is damaged";
    case TOSKAVEL_SAVE_SCENARIO_ALIAS: return "its second scenario name is damaged";
    case TOSKAVEL_SAVE_TURN: return "its turn is damaged";
    case TOSKAVEL_SAVE_START_STACKS: return "its starting armies are damaged";
    case TOSKAVEL_SAVE_RECORDS:
    case TOSKAVEL_SAVE_RECORD_DIGESTS: return "its records are damaged";
    default: return nullptr;
    }
}

std::string damaged_why(toskavel_status status, uint32_t section) {
    if (status == TOSKAVEL_UNSUPPORTED) return "it was written by a newer version of the program";
    if (const char* part = damaged_part(section)) return part;
    if (status == TOSKAVEL_TRUNCATED) return "the file is cut short";
    return "not a saved game, or a damaged one";
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

void toskavel_explain_data_root(const char* root, toskavel_status status, char* out, size_t cap) {
    if (!root) {
        put(out, cap, "no data root given");
        return;
    }
    const std::string why = index_failure(root, status);
    put(out, cap, why.empty() ? std::string(toskavel_strerror(status)) : why);
}

void toskavel_explain_scenario(const char* folder, toskavel_status status, char* out, size_t cap) {
    put(out, cap, scenario_why(folder, status));
}

void toskavel_explain_scenario_file(const char* folder, uint32_t i, toskavel_status status, char* out, size_t cap) {
    toskavel_read_fault fault = TOSKAVEL_READ_OK;
    put(out, cap, scenario_file_why(folder ? folder : "", i, status, &fault));
}

void toskavel_explain_scenario_file_reason(const char* folder, uint32_t i, toskavel_status status, char* out,
                                           size_t cap) {
    toskavel_read_fault fault = TOSKAVEL_READ_OK;
    std::string path;
    put(out, cap,
        file_reason(folder ? folder : "", toskavel_scenario_file_name(i), toskavel_scenario_file_max(i), status, &fault,
                    &path));
}

void toskavel_explain_game(const char* folder, toskavel_status status, char* out, size_t cap) {
    put(out, cap, game_why(folder, status));
}

int32_t toskavel_explain_file(const char* folder, const char* name, uint64_t max_size, toskavel_status status,
                              char* out, size_t cap) {
    if (!folder || !folder[0]) {
        put(out, cap, "no folder given");
        return 1;
    }
    bool there = false;
    put(out, cap, file_why(folder, name ? name : "", max_size, status, &there));
    return there ? 1 : 0;
}

toskavel_status toskavel_explain_game_files(const toskavel_scenario* scenario, const char* named, char* out,
                                            size_t cap) {
    put(out, cap, "");
    if (!scenario || !named) return TOSKAVEL_OK;
    toskavel_status status = TOSKAVEL_OK;
    const std::string file = game_file_why(scenario, named, &status);
    if (file.empty()) return TOSKAVEL_OK;
    put(out, cap, std::string(toskavel_strerror(status)) + ": " + file);
    return status;
}

void toskavel_explain_open(const toskavel_frontend_opts* opts, const toskavel_frontend_open_report* report,
                           toskavel_status status, char* out, size_t cap) {
    const char* folder = opts && opts->scenario_dir ? opts->scenario_dir : "";
    const std::string shown = toskavel_text::escaped(folder);
    const std::string save = toskavel_text::escaped(opts && opts->load_path ? opts->load_path : "");
    const uint32_t step = report ? report->step : TOSKAVEL_FRONTEND_OPEN_NONE;
    const std::string scenario = "cannot open scenario '" + shown + "': ";
    switch (step) {
    case TOSKAVEL_FRONTEND_OPEN_SCENARIO: put(out, cap, scenario + scenario_why(folder, status)); return;
    case TOSKAVEL_FRONTEND_OPEN_SAVE_READ: {
        char reason[160];
        toskavel_read_result_text(&report->read, reason, sizeof reason);
        put(out, cap, "cannot load saved game '" + save + "': " + reason);
        return;
    }
    case TOSKAVEL_FRONTEND_OPEN_SAVE_DAMAGED:
        put(out, cap, "cannot load saved game '" + save + "': " + damaged_why(status, report->section));
        return;
    case TOSKAVEL_FRONTEND_OPEN_SAVE_FOREIGN: {
        char fit[1200];
        toskavel_scenario_fit_text(static_cast<toskavel_scenario_fit>(report->fit), report->side, fit, sizeof fit,
                                   report->named);
        put(out, cap, "cannot load saved game '" + save + "': " + fit);
        return;
    }
    case TOSKAVEL_FRONTEND_OPEN_SAVE_REFUSED:
        put(out, cap, "cannot load saved game '" + save + "': it was not saved from scenario '" + shown + "'");
        return;
    case TOSKAVEL_FRONTEND_OPEN_GAME:
        if (opts && opts->load_path) {
            put(out, cap,
                "cannot load saved game '" + save + "' on scenario '" + shown + "': " + game_why(folder, status));
            return;
        }
        put(out, cap, "cannot start a game on scenario '" + shown + "': " + game_why(folder, status));
        return;
    default: put(out, cap, scenario + toskavel_strerror(status)); return;
    }
}

void toskavel_explain_save_refusal(const uint8_t* data, uint64_t size, toskavel_status status, const char* folder,
                                   char* out, size_t cap) {
    uint32_t section = 0;
    const toskavel_status check = toskavel_savegame_check_session(data, size, &section);
    if (check != TOSKAVEL_OK) {
        put(out, cap, damaged_why(check, section));
        return;
    }
    if (status == TOSKAVEL_NO_MEMORY) {
        put(out, cap, toskavel_strerror(status));
        return;
    }
    put(out, cap, "it was not saved from scenario '" + toskavel_text::escaped(folder ? folder : "") + "'");
}

void toskavel_explain_scenario_short(const char* folder, const char* name, char* out, size_t cap) {
    put(out, cap, "");
    const std::string shown = upper(toskavel_text::escaped(name ? name : ""));
    toskavel_scenario* opened = nullptr;
    if (!folder || toskavel_scenario_open(&opened, folder) != TOSKAVEL_OK) {
        put(out, cap, "SCENARIO " + shown + " CANNOT BE OPENED");
        return;
    }
    const toskavel_scenario_owner scenario(opened);
    for (const uint32_t i : {uint32_t{TOSKAVEL_SCN_CITY}, uint32_t{TOSKAVEL_SCN_SIDES}}) {
        const toskavel_status st = toskavel_scenario_status(opened, i);
        if (st == TOSKAVEL_OK) continue;
        char why[400];
        toskavel_explain_scenario_file_reason(folder, i, st, why, sizeof why);
        put(out, cap,
            shown + "/" + toskavel_scenario_file_name(i) + ": " + upper(why[0] ? why : std::strerror(ENOENT)));
        return;
    }
}

void toskavel_explain_save_short(const toskavel_frontend_open_report* report, char* out, size_t cap) {
    put(out, cap, "");
    if (!report) return;
    if (report->step == TOSKAVEL_FRONTEND_OPEN_SAVE_DAMAGED) {
        const char* part = damaged_part(report->section);
        put(out, cap, part ? upper(part) : "THE FILE IS DAMAGED OR NO SAVED GAME");
        return;
    }
    if (report->step != TOSKAVEL_FRONTEND_OPEN_SAVE_READ) return;
    const toskavel_read_result& r = report->read;
    switch (r.fault) {
    case TOSKAVEL_READ_NOT_REGULAR: put(out, cap, "IT IS NOT A REGULAR FILE"); return;
    case TOSKAVEL_READ_TOO_LARGE: put(out, cap, "IT IS LARGER THAN " + std::to_string(r.limit >> 20) + " MIB"); return;
    default: {
        char reason[160];
        toskavel_read_result_text(&r, reason, sizeof reason);
        put(out, cap, upper(reason));
        return;
    }
    }
}

void toskavel_explain_unnamed_scenario(const char* folder, const char* name, char* out, size_t cap) {
    const std::string what = name ? "scenario '" + toskavel_text::escaped(name) + "'"
                                  : "scenario folder '" + toskavel_text::escaped(folder ? folder : "") + "'";
    put(out, cap,
        what +
            ": a save cannot record its name (it holds a control character): saves of this game will not name "
            "their scenario");
}

namespace {

std::string quoted(const char* text) { return "'" + toskavel_text::escaped(text ? text : "") + "'"; }

// ", not with --rules 'X'" where the game leaves the --rules given unused.
std::string rules_left(const toskavel_records_choice& c, const char* rules) {
    return c.rules_unused ? ", not with --rules " + quoted(rules) : std::string();
}

// Why a new game's rules file did not load.
std::string rules_failure(const toskavel_records_choice& c, const char* root, const char* rules) {
    if (c.rules_read_status != TOSKAVEL_OK) {
        char why[4400];
        toskavel_explain_file(root, rules, TOSKAVEL_GAMEDATA_MAX_RULES, c.rules_read_status, why, sizeof why);
        return why;
    }
    std::string why = toskavel_strerror(c.rules_status);
    if (c.rules_line > 0) why += " at line " + std::to_string(c.rules_line);
    return why;
}

// "army and spell records and rules 'R'": the parts of the save's records
// the data root holds otherwise.
std::string differing_parts(const toskavel_records_choice& c) {
    static const char* const kKinds[] = {"army", "hero", "spell", "item"};
    std::vector<std::string> kinds;
    for (uint32_t k = 0; k < 4; ++k)
        if (c.differ & (1u << k)) kinds.emplace_back(kKinds[k]);
    std::string text;
    for (size_t i = 0; i < kinds.size(); ++i) text += (i == 0 ? "" : i + 1 == kinds.size() ? " and " : ", ") + kinds[i];
    if (!kinds.empty()) text += " records";
    if (c.differ & (1u << TOSKAVEL_SAVE_RECORD_RULES))
        text += (kinds.empty() ? "rules " : " and rules ") + quoted(c.played.rules);
    return text;
}

void new_game_lines(const toskavel_records_choice& c, const char* root, const char* rules, bool saves,
                    std::vector<std::string>& lines) {
    if (c.rules_unused)
        lines.push_back("--rules " + quoted(rules) + " is not used: there is no data root to read it from");
    if (c.rules_failed)
        lines.push_back("--rules: cannot read or parse " + quoted(rules) + ": " + rules_failure(c, root, rules) +
                        "; using the placeholder rules");
    if (!c.known && saves)
        lines.push_back("rules file " + quoted(rules) + ": a save cannot record its name (" +
                        // A name that fits is kept in the choice; "./" parts
                        // given make no name longer.
                        (c.played.rules[0]
                             ? std::string("it holds a control character")
                             : "it is longer than " + std::to_string(TOSKAVEL_SAVEGAME_RULES_MAX) + " bytes") +
                        "): saves of this game will not name the records it is played with");
}

void saved_game_lines(const toskavel_records_choice& c, const char* save, const char* root, const char* rules,
                      std::vector<std::string>& lines) {
    const std::string played = "save " + quoted(save) + " was played with";
    const std::string saved_rules = "the rules " + quoted(c.played.rules);
    if (!c.played.catalogue) {
        if (c.root_unused)
            lines.push_back(played + "out a data root's records: it goes on without those of the data root " +
                            quoted(root) + (c.rules_unused ? " and --rules " + quoted(rules) : ""));
        else if (c.rules_unused)
            lines.push_back(played + "out a data root's records: it goes on without --rules " + quoted(rules));
    } else if (c.lacking & TOSKAVEL_RECORDS_LACK_CATALOGUE) {
        lines.push_back(played + " a data root's army, hero, spell and item records" +
                        (c.played.rules[0] ? " and " + saved_rules : "") +
                        "; without a data root it goes on without them" + rules_left(c, rules));
    } else if (c.lacking & TOSKAVEL_RECORDS_LACK_RULES) {
        lines.push_back(played + " " + saved_rules + ", which the data root " + quoted(root) +
                        " does not give: it goes on without them" + rules_left(c, rules));
    } else if (c.rules_unused) {
        lines.push_back(played + " " + (c.played.rules[0] ? saved_rules : std::string("no rules file")) +
                        ": it goes on so" + rules_left(c, rules));
    }
    if (c.differ)
        lines.push_back(played + " other " + differing_parts(c) + " than those of the data root " + quoted(root) +
                        ": it goes on with the data root's");
}

}  // namespace

void toskavel_explain_records(const char* program, const char* save, const toskavel_records_choice* choice,
                              const char* root, const char* rules, int32_t saves, char* out, size_t cap) {
    put(out, cap, "");
    if (!choice) return;
    std::vector<std::string> lines;
    if (choice->from_save)
        saved_game_lines(*choice, save, root, rules, lines);
    else
        new_game_lines(*choice, root, rules, saves != 0, lines);
    std::string text;
    for (const std::string& line : lines) text += std::string(program ? program : "") + ": " + line + "\n";
    put(out, cap, text);
}

void toskavel_tell_records(const char* program, const char* save, const toskavel_records_choice* choice,
                           const char* root, const char* rules, int32_t saves) {
    char text[16384];
    toskavel_explain_records(program, save, choice, root, rules, saves, text, sizeof text);
    std::fputs(text, stderr);
}
