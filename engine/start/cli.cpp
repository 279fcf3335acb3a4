#include "engine/start/cli.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lib/formats/vfs.h"
#include "lib/core/text.h"

namespace {

void say(char* message, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

void say(char* message, size_t size, const char* format, ...) {
    if (!message || size == 0) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, size, format, args);
    va_end(args);
}

// A whole base-10 number in [low, high]: digits only after an optional sign,
// nothing after them, no overflow.
bool whole_number(const char* text, long low, long high, long* value) {
    // strtol would skip leading blanks; a number here starts at its first byte.
    if (!text || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+')) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE) return false;
    if (v < low || v > high) return false;
    *value = v;
    return true;
}

// Options that take a value: where it goes and what to say when it is missing.
struct ValueOption {
    const char* name;
    const char* what;  // the value's name in "requires a ... argument"
    const char* toskavel_cli::*field;
    bool runs_something;
};

constexpr ValueOption kValueOptions[] = {
    {"--preset", "FILE", &toskavel_cli::preset, true},
    {"--scenario", "DIR", &toskavel_cli::scenario, true},
    {"--load", "FILE", &toskavel_cli::load, false},
    {"--save", "FILE", &toskavel_cli::save, false},
    {"--ai-sides", "LIST", &toskavel_cli::ai_sides, false},
    {"--ai-difficulty", "NUMBER", &toskavel_cli::ai_difficulty, false},
    {"--movie", "FILE", &toskavel_cli::movie, true},
    {"--data", "DIR", &toskavel_cli::data, true},
    {"--rules", "FILE", &toskavel_cli::rules, false},
};

// Options without a value: the flag they set (none for --loop).
struct FlagOption {
    const char* name;
    uint32_t toskavel_cli::*field;
    bool runs_something;
};

constexpr FlagOption kFlagOptions[] = {
    {"--stats", &toskavel_cli::stats, true},           {"--loop", nullptr, true},
    {"--fullscreen", &toskavel_cli::fullscreen, true}, {"--setup", &toskavel_cli::setup, false},
    {"--no-audio", &toskavel_cli::no_audio, false},
};

// One argument (and its value) at index i; returns the index of the next
// argument, or -1 after writing a message.
int take_argument(int argc, const char* const* argv, int i, toskavel_cli* cli, char* message, size_t size) {
    const std::string_view word = argv[i];
    for (const FlagOption& option : kFlagOptions) {
        if (word != option.name) continue;
        if (option.field) cli->*option.field = 1;
        if (option.runs_something) cli->runs_something = 1;
        return i + 1;
    }
    if (word == "--music") {
        if (i + 1 >= argc) {
            say(message, size, "--music requires a TRACK argument (1..99)");
            return -1;
        }
        long track = 0;
        if (!whole_number(argv[i + 1], 1, 99, &track)) {
            say(message, size, "--music: expected track 1..99, got '%s'", toskavel_text::escaped(argv[i + 1]).c_str());
            return -1;
        }
        cli->music = static_cast<int32_t>(track);
        return i + 2;
    }
    for (const ValueOption& option : kValueOptions) {
        if (word != option.name) continue;
        // An empty save name can never be written: refused before the
        // game is played, not when it is lost at the end.
        if (i + 1 >= argc || (option.field == &toskavel_cli::save && argv[i + 1][0] == '\0')) {
            say(message, size, "%s requires a %s argument", option.name, option.what);
            return -1;
        }
        cli->*option.field = argv[i + 1];
        if (option.runs_something) cli->runs_something = 1;
        return i + 2;
    }
    say(message, size, "unknown argument '%s'", toskavel_text::escaped(argv[i]).c_str());
    return -1;
}

// `path` with `up` parts more dropped from its end, worked out on the text
// alone: empty and "." parts go, ".." takes the part before it. "." for a
// relative path climbed to its start, "/" for an absolute one.
std::string lexical_parent(const char* path, int up) {
    std::vector<std::string_view> parts;
    const std::string_view whole(path);
    const bool absolute = !whole.empty() && whole.front() == '/';
    auto take = [&](std::string_view part) {
        if (part.empty() || part == ".") return;
        if (part != "..") {
            parts.push_back(part);
        } else if (!parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (!absolute) {
            parts.push_back(part);
        }
    };
    for (size_t at = 0; at <= whole.size();) {
        const size_t cut = std::min(whole.find('/', at), whole.size());
        take(whole.substr(at, cut - at));
        at = cut + 1;
    }
    for (int i = 0; i < up; ++i) take("..");
    std::string text = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += '/';
        text += parts[i];
    }
    return text.empty() ? "." : text;
}

// Whether the paths `a` and `b` lead to one folder.
bool same_folder(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The file whose presence makes a folder a data root, a part at a time.
constexpr std::array<std::string_view, 3> kTerrainArt{"terrain", "data", "plains0.pcx"};

// Whether `folder` could hold the terrain art from its part `depth` on: a
// look down every spelling of each part, links followed, that enters no
// other folder. Whatever the data-root index finds this finds too, so a
// folder it rules out is never indexed whole (the folder above a scenario
// kept in a home or temporary folder may hold a great many files).
bool may_hold_terrain_art(const std::string& folder, size_t depth) {
    DIR* d = opendir(folder.c_str());
    if (!d) return false;
    bool found = false;
    while (const dirent* e = readdir(d)) {
        if (!toskavel_text::equal_fold(e->d_name, kTerrainArt[depth])) continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) continue;
        const bool last = depth + 1 == kTerrainArt.size();
        found = last ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode) && may_hold_terrain_art(path, depth + 1);
        if (found) break;
    }
    closedir(d);
    return found;
}

}  // namespace

toskavel_cli_action toskavel_cli_parse(int argc, const char* const* argv, toskavel_cli* cli, char* message,
                                       size_t message_size) {
    *cli = toskavel_cli{};
    if (message && message_size) message[0] = '\0';
    if (argc >= 2 && std::strcmp(argv[1], "--probe") == 0) {
        cli->probe_out = argc >= 3 ? argv[2] : "-";
        return toskavel_cli_action::probe;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--map-controller") == 0) return toskavel_cli_action::map_controller;
    for (int i = 1; i < argc;) {
        if (std::strcmp(argv[i], "--version") == 0) return toskavel_cli_action::version;
        i = take_argument(argc, argv, i, cli, message, message_size);
        if (i < 0) return toskavel_cli_action::fail;
    }
    return toskavel_cli_action::run;
}

bool toskavel_cli_check_combinations(const toskavel_cli* cli, char* message, size_t message_size) {
    const bool needs_scenario = cli->load || cli->ai_sides || cli->ai_difficulty;
    if ((needs_scenario && !cli->scenario) || (cli->save && !cli->scenario && !cli->data)) {
        say(message, message_size, "--load/--save/--ai-sides/--ai-difficulty require --scenario DIR");
        return false;
    }
    return true;
}

bool toskavel_cli_check_setup(const toskavel_cli* cli, bool have_data_root, char* message, size_t message_size) {
    if (!cli->setup) return true;
    if (cli->load || cli->ai_sides) {
        say(message, message_size, "--setup cannot be combined with --load/--ai-sides");
        return false;
    }
    if (!cli->scenario && !have_data_root) {
        say(message, message_size, "--setup requires --scenario DIR");
        return false;
    }
    return true;
}

bool toskavel_cli_derive_data_root(const char* scenario, char* out, size_t out_size) {
    if (!out || out_size == 0) return false;
    out[0] = '\0';
    if (!scenario) return false;
    const std::string above = std::string(scenario) + "/../..";
    std::string root = lexical_parent(scenario, 2);
    if (!same_folder(root, above)) {
        // A link on the way: the name drops two parts of its target, not of
        // the link. The folder the system climbs to is the one named.
        char real[PATH_MAX];
        if (!realpath(above.c_str(), real)) return false;
        root = real;
    }
    if (root.size() + 1 > out_size || root.size() + 1 > TOSKAVEL_CLI_PATH_MAX) return false;
    if (!may_hold_terrain_art(root, 0)) return false;
    toskavel_vfs* index = nullptr;
    bool found = false;
    if (toskavel_vfs_open(&index, root.c_str(), nullptr, nullptr) == TOSKAVEL_OK) {
        uint8_t* bytes = nullptr;
        size_t size = 0;
        found = toskavel_vfs_read_file(index, "terrain/data/plains0.pcx", &bytes, &size) == TOSKAVEL_OK;
        std::free(bytes);
        toskavel_vfs_close(index);
    }
    if (found) std::memcpy(out, root.c_str(), root.size() + 1);
    return found;
}

bool toskavel_cli_parse_ai_difficulty(const char* text, uint32_t* level) {
    long value = 0;
    if (!whole_number(text, 1, 3, &value)) return false;
    *level = static_cast<uint32_t>(value);
    return true;
}

toskavel_cli_run toskavel_cli_choose(const toskavel_cli* cli, bool have_data_root) {
    if (cli->setup || (have_data_root && !cli->scenario)) return toskavel_cli_run::menus;
    if (cli->scenario) return toskavel_cli_run::scenario;
    return cli->runs_something ? toskavel_cli_run::test_image : toskavel_cli_run::nothing;
}
