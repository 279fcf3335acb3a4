// The engine's command line: the words of `toskavel`'s argument vector turned
// into options, their combinations checked, and the way to run chosen. Kept
// apart from `main` so that every refusal and message is tested without SDL
// or a window; `main` performs what this module decides.
#pragma once

#include <cstddef>
#include <cstdint>

// What the first pass over the arguments asks for.
enum class toskavel_cli_action : int32_t {
    run,             // options parsed; go on with the checks and the run
    probe,           // "--probe [FILE]" as the first argument
    map_controller,  // "--map-controller" as the first argument
    version,         // "--version" met before any bad argument
    fail,            // a message was written; exit 1
};

// The options as given. Texts point into the argument vector, which must
// outlive the record.
struct toskavel_cli {
    const char* probe_out;  // "-" for standard output
    uint32_t stats;
    uint32_t fullscreen;
    uint32_t setup;
    uint32_t no_audio;
    uint32_t runs_something;  // an option that asks for a window was given
    const char* preset;
    const char* scenario;
    const char* load;
    const char* save;
    const char* ai_sides;
    const char* ai_difficulty;
    const char* movie;
    const char* data;
    const char* rules;
    int32_t music;  // 1..99, 0 when not given
};

// Largest length of a derived data-root path, terminator included.
constexpr size_t TOSKAVEL_CLI_PATH_MAX = 1024;

// Parses argv[1..argc-1] into `cli` (cleared first). On `fail` the message,
// without the "toskavel: " prefix and the newline, is written to `message`
// (cut to `message_size` - 1 and always terminated).
toskavel_cli_action toskavel_cli_parse(int argc, const char* const* argv, toskavel_cli* cli, char* message,
                                       size_t message_size);

// The combination checks that need no file system: false with the message
// filled when the options cannot go together.
bool toskavel_cli_check_combinations(const toskavel_cli* cli, char* message, size_t message_size);

// The checks of `--setup`, which need to know whether a data root was found
// (given with --data or derived from the scenario folder).
bool toskavel_cli_check_setup(const toskavel_cli* cli, bool have_data_root, char* message, size_t message_size);

// The data root guessed from a scenario folder: the folder two above it
// ("SCENARIO/../.."), when that folder holds "terrain/data/plains0.pcx" in
// any letter case. Named as a clean path, as messages show it: the
// scenario's path with its last two parts dropped ("root/Scenario/Vale" is
// "root", "Vale" is ".."), or, where links make that another folder, the
// real path of the one above. False (and `out` empty) when the path would
// not fit or the file cannot be read.
bool toskavel_cli_derive_data_root(const char* scenario, char* out, size_t out_size);

// Parses `--ai-difficulty`: a whole base-10 number in 1..3.
bool toskavel_cli_parse_ai_difficulty(const char* text, uint32_t* level);

// How the engine runs once every check has passed.
enum class toskavel_cli_run : int32_t {
    menus,       // the shell without a game: front-end menus or the setup screen
    test_image,  // the shell on the test image
    scenario,    // a game opened from the scenario folder
    nothing,     // nothing to run: print the nothing-playable message, exit 1
};
toskavel_cli_run toskavel_cli_choose(const toskavel_cli* cli, bool have_data_root);
