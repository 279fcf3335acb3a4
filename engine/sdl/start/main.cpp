// The toskavel engine: the hardware probe and the controller-mapping wizard
// as first-argument modes, then the options, their checks, the data root,
// the launch preset, and the way to run. Messages go to standard error and
// begin "toskavel: "; only --version writes to standard output.
#include <SDL.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/menus/scenario_list.h"
#include "engine/sdl/pads/map_controller.h"
#include "engine/sdl/probe/probe_sdl.h"
#include "engine/sdl/sound/audio.h"
#include "engine/sdl/sound/music.h"
#include "engine/sdl/start/x11_errors.h"
#include "engine/sdl/view/shell.h"
#include "engine/start/cli.h"
#include "engine/start/open_failure.h"
#include "engine/start/preset.h"
#include "engine/start/run_config.h"
#include "lib/core/file_read.h"
#include "lib/core/file_write.h"
#include "lib/core/output_args.h"
#include "lib/formats/codepatch.h"
#include "lib/frontend/frontend_session.h"
#include "lib/game/game.h"
#include "lib/session/savegame.h"
#include "lib/session/seats.h"
#include "lib/formats/vfs.h"
#include "lib/core/text.h"

namespace {

constexpr const char* kVersion = "0.0.1-bootstrap";

int fail(const char* message) {
    std::fprintf(stderr, "toskavel: %s\n", message);
    return 1;
}

// A reader of standard output or error that has left (a pipe into `head`, a
// closed log viewer) makes each write fail with EPIPE instead of killing
// the program: the game drops the message and plays on, and --version says
// so like a full disk. Nothing the engine starts is exec'd, so nothing
// inherits the ignored signal.
void outlive_message_readers() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

// A closed terminal or a dropped session (SIGHUP) ends the game as SIGTERM
// does (SDL takes that as a quit, and the game is saved), whatever SIGTERM
// is set to do then; a SIGHUP ignored from the start (nohup) stays ignored.
void take_hangup_as_sigterm() {
    struct sigaction now {};
    if (sigaction(SIGHUP, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) return;
    struct sigaction as_sigterm {};
    as_sigterm.sa_handler = [](int) {
        const int saved = errno;
        raise(SIGTERM);
        errno = saved;
    };
    sigemptyset(&as_sigterm.sa_mask);
    sigaction(SIGHUP, &as_sigterm, nullptr);
}

int print_version() {
    outlive_message_readers();
    SDL_version linked{};
    SDL_GetVersion(&linked);
    std::printf("toskavel %s (SDL %u.%u.%u)\n", kVersion, linked.major, linked.minor, linked.patch);
    // The line is far below the buffer, so the flush is the write that fails;
    // standard output closed at the start holds /dev/null, which takes it.
    errno = 0;
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!written || !toskavel_file_write_open_at_start(STDOUT_FILENO)) {
        const int why = !written && errno != 0 ? errno : written ? EBADF : EIO;
        std::fprintf(stderr, "toskavel: cannot write the version to standard output: %s\n",
                     toskavel_file_write_error_text(why));
        return 1;
    }
    return 0;
}

// A data root given with --data must at least be indexable; a run that
// would show empty menus for a mistyped folder helps nobody.
bool data_root_opens(const char* root) {
    toskavel_vfs* index = nullptr;
    const toskavel_status status = toskavel_vfs_open(&index, root, nullptr, nullptr);
    if (status != TOSKAVEL_OK) {
        char why[4400];
        toskavel_explain_data_root(root, status, why, sizeof why);
        std::fprintf(stderr, "toskavel: cannot open data root '%s': %s\n", toskavel_text::escaped(root).c_str(), why);
        return false;
    }
    toskavel_vfs_close(index);
    return true;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// What killed runs left behind: the atomic writer's temporaries beside the
// save (and beside the file a link at the save names), a minute old so that
// another run's write in progress is spared, and random-map folders whose
// game is gone.
void sweep_leftovers(const char* save) {
    // A save written into an open descriptor or a device never leaves a
    // temporary beside it, and /dev is nobody's to sweep.
    struct stat st {};
    const bool through_file =
        save && save[0] && toskavel_file_write_descriptor_of(save) < 0 && (stat(save, &st) != 0 || S_ISREG(st.st_mode));
    if (through_file) {
        const std::string folder = folder_of(save);
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        toskavel_file_write_sweep(folder.c_str(), now, 60);
        char target[PATH_MAX];
        if (realpath(save, target) && folder_of(target) != folder)
            toskavel_file_write_sweep(folder_of(target).c_str(), now, 60);
    }
    toskavel_random_map_sweep();
}

// The sound device and the index music is read through, both for the whole
// run; closed in that order when the run ends.
struct Sound {
    toskavel_vfs* index = nullptr;
    std::unique_ptr<toskavel_audio> audio;
    ~Sound() {
        if (audio) toskavel_audio_close(audio.get());
        toskavel_vfs_close(index);
    }
};

// Why track `track` of the data root does not play. The index leaves out
// what is no regular file and cannot say why a file would not open: a track
// there that cannot be used is named with the system's reason.
std::string music_failure(const char* root, int32_t track, toskavel_status status) {
    const std::string why = toskavel_audio_music_error(status);
    char request[64];
    if (!root || (status != TOSKAVEL_NOT_FOUND && status != TOSKAVEL_IO) ||
        toskavel_music_track_path(track, request, sizeof request) != TOSKAVEL_OK)
        return why;
    char file[4400];
    if (!toskavel_explain_file(root, request, TOSKAVEL_MUSIC_MAX_FILE, status, file, sizeof file)) return why;
    return std::string(toskavel_audio_music_error(TOSKAVEL_IO)) + ": " + file;
}

// Opens audio with music from the data root, else the scenario folder. A
// machine without sound runs silent.
void open_sound(Sound& sound, const char* data_root, const char* scenario, int32_t music) {
    const char* music_root = data_root ? data_root : scenario;
    if (music_root && toskavel_vfs_open(&sound.index, music_root, nullptr, nullptr) != TOSKAVEL_OK)
        sound.index = nullptr;
    // The track opens before SDL starts: SDL turns SIGTERM into a quit event
    // that nothing reads before the window runs, and a slow open must still
    // end at SIGTERM.
    toskavel_music_stream* track = nullptr;
    const toskavel_status track_status = music ? toskavel_audio_open_music(sound.index, music, 1, &track) : TOSKAVEL_OK;
    sound.audio.reset(new (std::nothrow) toskavel_audio{});
    if (!sound.audio || toskavel_audio_open(sound.audio.get(), sound.index, TOSKAVEL_AUDIO_DEFAULT_RATE,
                                            TOSKAVEL_MIXER_MAX_VOICES) != TOSKAVEL_OK) {
        toskavel_music_stream_free(track);
        sound.audio.reset();
        std::fprintf(stderr, "toskavel: audio device unavailable, running silent\n");
        return;
    }
    if (music) toskavel_audio_attach_music(sound.audio.get(), track, music, 1);
    if (track_status != TOSKAVEL_OK)
        std::fprintf(stderr, "toskavel: --music %d: %s, no music\n", music,
                     music_failure(sound.index ? music_root : nullptr, music, track_status).c_str());
}

// Whether the save at `path` has seats: its section directory (header and
// at most 16 entries) lists them. A file that cannot be read, or is no
// regular file, has none here; the open says why it cannot be loaded.
bool save_has_seats(const char* path) {
    uint8_t head[TOSKAVEL_SAVEGAME_HEADER + TOSKAVEL_SAVEGAME_MAX_SECTIONS * TOSKAVEL_SAVEGAME_DIR_ENTRY];
    size_t got = 0;
    if (toskavel_read_file_prefix(path, head, sizeof head, &got, nullptr) != TOSKAVEL_OK) return false;
    return toskavel_savegame_lists(head, got, TOSKAVEL_SAVE_SEATS) != 0;
}

// A game opened straight from a scenario folder: main owns the session,
// and the shell plays it and writes its save at the end. A loaded save's
// seats are bound, so that who plays each side, the names and hot-seat
// go on in it and into the save written at the end; a game without them
// is given the seats its save would record when two or more people play.
int play_scenario(const toskavel_cli& cli, toskavel_run_config& config) {
    std::unique_ptr<toskavel_seats> seats;
    if (cli.load && save_has_seats(cli.load)) {
        seats.reset(new (std::nothrow) toskavel_seats{});
        if (!seats) {
            std::fprintf(stderr, "toskavel: out of memory\n");
            return 1;
        }
        toskavel_seats_init(seats.get(), TOSKAVEL_GAME_SIDES);
    }
    toskavel_frontend_opts opts{};
    opts.seats = seats.get();
    opts.scenario_dir = cli.scenario;
    opts.load_path = cli.load;
    opts.seed = 1;
    opts.start_gold = 100;
    opts.tile_size = 0;
    opts.ai_level = config.ai_difficulty;
    opts.data_root = config.data_root;
    opts.rules_path = cli.rules;
    toskavel_codepatch switches{};
    if (config.preset_loaded) {
        static_assert(sizeof switches.words == sizeof config.switches);
        std::memcpy(switches.words, config.switches, sizeof switches.words);
        opts.switches = &switches;
    }
    if (cli.ai_sides) {
        if (toskavel_frontend_session_parse_ai_sides(cli.ai_sides, 8, &opts.ai_mask) != TOSKAVEL_OK) {
            std::fprintf(stderr, "toskavel: --ai-sides: invalid side list '%s'\n",
                         toskavel_text::escaped(cli.ai_sides).c_str());
            return 1;
        }
        opts.ai_mask_given = 1;
    }
    auto fs = std::make_unique<toskavel_frontend_session>();
    toskavel_frontend_open_report report{};
    opts.report = &report;
    const toskavel_status opened = toskavel_frontend_session_open(fs.get(), &opts);
    if (opened != TOSKAVEL_OK) {
        char why[4400];
        toskavel_explain_open(&opts, &report, opened, why, sizeof why);
        std::fprintf(stderr, "toskavel: %s\n", why);
        return 1;
    }
    toskavel_tell_records("toskavel", cli.load, &fs->records, config.data_root, cli.rules, cli.save != nullptr);
    // Without seats of its own the game is played by the seats its save
    // will record, so two people at the machine hand the turn over behind
    // the banner from the first round, as they do once it is reloaded.
    if (!seats) {
        seats.reset(new (std::nothrow) toskavel_seats{});
        if (!seats) {
            toskavel_frontend_session_close(fs.get());
            std::fprintf(stderr, "toskavel: out of memory\n");
            return 1;
        }
        toskavel_frontend_session_seat_people(fs.get(), seats.get());
    }
    config.session = fs.get();
    config.save_path = cli.save;
    config.scenario_dir = cli.scenario;
    // The shell writes the save the moment the game ends, before its
    // window's end speaks to X (a save written after it is lost when the X
    // server ends with the game, as at a logout).
    const int result = toskavel_engine_run(&config);
    toskavel_frontend_session_close(fs.get());
    return result;
}

// The files the command line names for the person to have: each --save's
// and the probe's report ("-", or none given, is standard output).
constexpr toskavel_output_option kOutputs[] = {
    {"--save", 0},
    {"--probe", TOSKAVEL_OUTPUT_DASH_IS_STDOUT | TOSKAVEL_OUTPUT_BARE_IS_STDOUT},
};

}  // namespace

int main(int argc, char** argv) {
    // What the game and SDL say stays out of them, wherever they stand on
    // the line: a refusal of the line itself too.
    toskavel_output_args_keep_whole(argc, argv, kOutputs, std::size(kOutputs));
    toskavel_run_config config{};
    config.pause_when_hidden = 1;
    toskavel_cli cli{};
    char message[512];
    const toskavel_cli_action action = toskavel_cli_parse(argc, argv, &cli, message, sizeof message);
    toskavel_x11_install_error_and_lost_connection_handlers();
    switch (action) {
    case toskavel_cli_action::probe: return toskavel_probe_run(cli.probe_out);
    case toskavel_cli_action::map_controller: return toskavel_map_controller_run();
    case toskavel_cli_action::version: return print_version();
    case toskavel_cli_action::fail: return fail(message);
    case toskavel_cli_action::run: break;
    }
    outlive_message_readers();
    take_hangup_as_sigterm();
    if (!toskavel_cli_check_combinations(&cli, message, sizeof message)) return fail(message);

    char derived[TOSKAVEL_CLI_PATH_MAX];
    const char* data_root = cli.data;
    if (!data_root && cli.scenario && toskavel_cli_derive_data_root(cli.scenario, derived, sizeof derived))
        data_root = derived;
    if (!toskavel_cli_check_setup(&cli, data_root != nullptr, message, sizeof message)) return fail(message);
    if (cli.data && !data_root_opens(cli.data)) return 1;
    if (cli.preset && toskavel_preset_load(cli.preset, &config) != 0) return 1;
    if (cli.ai_difficulty && !toskavel_cli_parse_ai_difficulty(cli.ai_difficulty, &config.ai_difficulty)) {
        std::snprintf(message, sizeof message, "--ai-difficulty: expected integer %d..%d, got '%s'", 1, 3,
                      toskavel_text::escaped(cli.ai_difficulty).c_str());
        return fail(message);
    }
    // A save that can never be written, or that would follow the one
    // already in its file, is refused before anything is played, in the
    // words of a save that fails at the end.
    if (const char* why = cli.save ? toskavel_frontend_save_refused_why(cli.save) : nullptr) {
        // Not through `message`: a long name is said whole, as at the end.
        std::fprintf(stderr, "toskavel: cannot write save '%s': %s\n", toskavel_text::escaped(cli.save).c_str(), why);
        return 1;
    }
    sweep_leftovers(cli.save);
    // SDL goes last of all, after the sound device; after a lost X
    // connection its video cannot end, and the process ends without it.
    struct SdlQuit {
        ~SdlQuit() {
            if (!toskavel_x11_connection_lost()) SDL_Quit();
        }
    } sdl_quit;
    Sound sound;
    if (!cli.no_audio) open_sound(sound, data_root, cli.scenario, cli.music);
    config.audio = sound.audio.get();
    config.stats = cli.stats;
    config.fullscreen = cli.fullscreen;
    config.movie_path = cli.movie;
    config.data_root = data_root;
    config.rules_path = cli.rules;

    int result = 0;
    switch (toskavel_cli_choose(&cli, data_root != nullptr)) {
    case toskavel_cli_run::nothing: result = fail("nothing playable yet, see docs/ROADMAP.md"); break;
    case toskavel_cli_run::menus:
        config.scenario_dir = cli.scenario;
        config.seed = 1;
        config.start_gold = 100;
        config.setup_save_path = cli.save;
        result = toskavel_engine_run(&config);
        break;
    case toskavel_cli_run::test_image: result = toskavel_engine_run(&config); break;
    case toskavel_cli_run::scenario: result = play_scenario(cli, config); break;
    }
    return result;
}
