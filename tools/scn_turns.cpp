#include "tools/scn_turns.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/start/open_failure.h"
#include "lib/game/ai.h"
#include "lib/formats/codepatch.h"
#include "lib/mechanics/diplomacy.h"
#include "lib/core/error.h"
#include "lib/core/file_read.h"
#include "lib/core/file_write.h"
#include "lib/core/text.h"
#include "lib/game/game.h"
#include "lib/game/gamedata.h"
#include "lib/mechanics/movement.h"
#include "lib/formats/rul.h"
#include "lib/formats/rules.h"
#include "lib/formats/scenario.h"
#include "lib/session/play_records.h"
#include "lib/session/savegame.h"
#include "lib/session/seats.h"
#include "lib/session/session.h"
#include "lib/session/session_seats.h"
#include "lib/formats/vfs.h"
#include "tools/scn_preset.h"
#include "tools/tool_file.h"

namespace {

// The game state the loop plays: a session (with diplomacy) or a bare game.
// Either is freed exactly once, and only after it was started.
class Play {
  public:
    ~Play() {
        if (!started_) return;
        if (session_)
            toskavel_session_free(session_.get());
        else if (game_)
            toskavel_game_free(game_.get());
    }
    bool allocate(bool diplomacy) {
        if (diplomacy)
            session_.reset(new (std::nothrow) toskavel_session{});
        else
            game_.reset(new (std::nothrow) toskavel_game{});
        return session_ || game_;
    }
    toskavel_status start(const toskavel_scenario* scn, const toskavel_game_config* cfg) {
        const toskavel_status st =
            session_ ? toskavel_session_init(session_.get(), scn, cfg) : toskavel_game_init(game_.get(), scn, cfg);
        started_ = st == TOSKAVEL_OK;
        return st;
    }
    toskavel_session* session() { return session_.get(); }
    toskavel_game* game() { return session_ ? &session_->game : game_.get(); }

  private:
    std::unique_ptr<toskavel_session> session_;
    std::unique_ptr<toskavel_game> game_;
    bool started_ = false;
};

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};

// A save from before the turn section whose seats stand in a person's
// moves: only the engine saved there, inside a turn it had begun. Every
// other such save is read as this tool wrote them, before the turn start.
bool saved_in_a_persons_turn(const toskavel_seats* seats) {
    return seats && (seats->phase == TOSKAVEL_PHASE_MODALS || seats->phase == TOSKAVEL_PHASE_PLAYING);
}

// Seats for a game the options tell about: the computer plays the sides of
// --ai-sides at --ai-difficulty, people the others, each seat named after
// the scenario's side. A game the seats do not fit is played by the options
// alone, as before seats were kept.
void seat_from_options(toskavel_session* session, const toskavel_scenario* scn, const toskavel_scn_turn_options& o,
                       toskavel_seats* seats) {
    uint8_t levels[8] = {};
    for (uint8_t& level : levels) level = static_cast<uint8_t>(o.difficulty);
    if (toskavel_seats_for_game(&session->game, toskavel_scenario_sides(scn), o.ai_mask, levels, seats) == TOSKAVEL_OK)
        toskavel_session_attach_seats(session, seats);
}

// Who plays a side and at which level: the bound seats, which a loaded save
// brought or the options made; without a session, the options.
class Computer {
  public:
    Computer(const toskavel_session* session, const toskavel_scn_turn_options& o)
        : seats_(session ? session->seats : nullptr), o_(o) {}
    bool plays(int32_t side) const {
        if (side < 1 || side > TOSKAVEL_SCN_MAX_SIDE) return false;
        if (!seats_) return (o_.ai_mask >> side & 1u) != 0;
        return side < seats_->side_count && seats_->seats[side].type == TOSKAVEL_SEAT_AI;
    }
    int32_t level(int32_t side) const {
        return seats_ && plays(side) ? static_cast<int32_t>(seats_->seats[side].ai_level) : o_.difficulty;
    }
    bool any(const toskavel_game* game) const {
        for (int32_t side = 1; side < game->side_count; ++side)
            if (plays(side)) return true;
        return false;
    }

  private:
    const toskavel_seats* seats_;
    const toskavel_scn_turn_options& o_;
};

int32_t war_pairs(const toskavel_diplo& d) {
    int32_t wars = 0;
    for (int32_t a = 1; a < d.sides; ++a)
        for (int32_t b = a + 1; b < d.sides; ++b)
            if (toskavel_diplo_relation_of(&d, a, b) == TOSKAVEL_DIPLO_WAR) ++wars;
    return wars;
}

bool save_session(const toskavel_session* session, const char* path) {
    const uint64_t size = toskavel_session_save_size(session);
    std::unique_ptr<uint8_t[]> bytes(size > 0 && size <= SIZE_MAX ? new (std::nothrow) uint8_t[size] : nullptr);
    uint64_t written = 0;
    if (!bytes || toskavel_session_save(session, bytes.get(), size, &written) != TOSKAVEL_OK) {
        std::fprintf(stderr, "toskavel-scn: cannot serialize session\n");
        return false;
    }
    int error = 0;
    // Into a descriptor on a longer file (`1<> G` over an older game) the
    // file must end where the save ends, or no loader takes it.
    if (toskavel_file_write_output(path, bytes.get(), static_cast<size_t>(written), &error, TOSKAVEL_SCN_SAVE_WRITE) !=
        TOSKAVEL_OK) {
        std::fprintf(stderr, "toskavel-scn: cannot write save '%s': %s\n", toskavel_text::escaped(path).c_str(),
                     toskavel_file_write_error_text(error));
        return false;
    }
    return true;
}

// Why the catalogue took no rules from the file `rules` of the data root:
// the file named with what is wrong with it ("'D/x.rul': not a regular
// file"), or where its text breaks the grammar.

// Reads the save --load names whole; false, said, when it cannot.
bool read_save(const char* path, std::unique_ptr<uint8_t, FreeDeleter>* bytes, size_t* size) {
    const std::string load = toskavel_text::escaped(path);
    uint8_t* raw = nullptr;
    toskavel_read_result read{};
    const toskavel_status read_st = toskavel_read_file(path, TOSKAVEL_SCN_MAX_SAVE_BYTES, &raw, size, &read);
    bytes->reset(raw);
    if (read_st == TOSKAVEL_OVERRUN) {
        std::fprintf(stderr, "toskavel-scn: save '%s' is too large (> %zu bytes)\n", load.c_str(),
                     static_cast<size_t>(TOSKAVEL_SCN_MAX_SAVE_BYTES));
        return false;
    }
    if (read_st == TOSKAVEL_NO_MEMORY) {
        std::fprintf(stderr, "toskavel-scn: out of memory\n");
        return false;
    }
    if (read_st != TOSKAVEL_OK) {
        char why[160];
        toskavel_read_result_text(&read, why, sizeof why);
        std::fprintf(stderr, "toskavel-scn: cannot read save '%s': %s\n", load.c_str(), why);
        return false;
    }
    return true;
}

}  // namespace

int toskavel_scn_run_turns(const toskavel_scn_turn_options& o) {
    // The switch set in force; the game and the session point at it.
    toskavel_codepatch switches{};
    if (o.preset) {
        toskavel_preset preset;
        if (!toskavel_scn_load_preset(o.preset, &preset)) return 1;
        toskavel_preset_codepatch(&preset, &switches);
    } else {
        toskavel_codepatch_defaults(&switches);
    }

    toskavel_scenario_owner scn(toskavel_tool_open_scenario("toskavel-scn", o.folder));
    if (!scn) return 1;
    // The catalogue and the play state are declared in this order so that
    // the game, which borrows the catalogue's tables, goes first. So are the
    // searched ruins and the seats, which the session borrows: a save the
    // tool rewrites keeps what the engine put in it.
    std::unique_ptr<toskavel_gamedata> data;
    toskavel_ruin_searched ruins;
    toskavel_ruin_search_init(&ruins);
    std::unique_ptr<toskavel_seats> seats;
    Play play;
    if (!play.allocate(o.diplomacy != 0)) {
        std::fprintf(stderr, "toskavel-scn: out of memory\n");
        return 1;
    }

    toskavel_game_config cfg{};
    cfg.seed = 1;
    cfg.start_gold = 100;
    cfg.switches = &switches;

    // A data root that does not index is a failure of the run, which still
    // plays without data.
    bool data_failed = false;
    toskavel_vfs_owner vfs;
    if (o.data) {
        toskavel_vfs* opened_vfs = nullptr;
        const toskavel_status index_st = toskavel_vfs_open(&opened_vfs, o.data, nullptr, nullptr);
        vfs.reset(opened_vfs);
        if (index_st != TOSKAVEL_OK) {
            char why[4400];
            toskavel_explain_data_root(o.data, index_st, why, sizeof why);
            std::fprintf(stderr, "toskavel-scn: --data: cannot index '%s': %s\n",
                         toskavel_text::escaped(o.data).c_str(), why);
            data_failed = true;
        }
    }
    std::unique_ptr<uint8_t, FreeDeleter> save_bytes;
    size_t save_size = 0;
    // A save that cannot be read is told at once; the run stops where the
    // game would load it.
    const bool save_read = !o.load || read_save(o.load, &save_bytes, &save_size);
    if (vfs) {
        data.reset(new (std::nothrow) toskavel_gamedata);
        if (!data) {
            std::fprintf(stderr, "toskavel-scn: out of memory\n");
            return 1;
        }
    }
    // A saved game goes on with the records it was played with; one whose
    // save does not say, with those of the options.
    toskavel_save_records saved{};
    const bool says = save_bytes && toskavel_savegame_records(save_bytes.get(), save_size, &saved) == TOSKAVEL_OK;
    toskavel_records_choice records{};
    toskavel_records_choose(data.get(), vfs.get(), o.rules, says ? &saved : nullptr, &records);
    if (records.attach) {
        std::printf("  data: %zu ARM, %zu HER, %zu SPL, %zu ITM, rules %s\n", static_cast<size_t>(data->arm_count),
                    static_cast<size_t>(data->her_count), static_cast<size_t>(data->spell_count),
                    static_cast<size_t>(data->item_count), data->rules_loaded ? "loaded" : "placeholder");
    }
    // A new game's records are told before it is played, a saved game's
    // once its save is taken.
    if (!says) toskavel_tell_records("toskavel-scn", o.load, &records, o.data, o.rules, o.save != nullptr);
    vfs.reset();
    toskavel_gamedata_cfg(records.attach ? data.get() : nullptr, &cfg, &switches);

    const toskavel_status start_st = play.start(scn.get(), &cfg);
    if (start_st != TOSKAVEL_OK) {
        char why[4400];
        toskavel_explain_game(o.folder, start_st, why, sizeof why);
        std::fprintf(stderr, "toskavel-scn: cannot start game: %s\n", why);
        return 1;
    }

    if (play.session()) {
        seats.reset(new (std::nothrow) toskavel_seats{});
        if (!seats) {
            std::fprintf(stderr, "toskavel-scn: out of memory\n");
            return 1;
        }
        toskavel_seats_init(seats.get(), TOSKAVEL_GAME_SIDES);
        toskavel_session_attach_ruins(play.session(), &ruins);
        // Saves record the scenario by its folder's own name, links
        // followed, and the name it was reached by second, and the records
        // the game is played with; a loaded save puts its own.
        toskavel_session_name_scenario_folder(play.session(), o.folder);
        toskavel_session_note_records(play.session(), records.known ? &records.played : nullptr);
    }

    if (o.load) {
        if (!save_read) return 1;
        const std::string load = toskavel_text::escaped(o.load);
        const uint8_t* bytes = save_bytes.get();
        const size_t size = save_size;
        // The save's seats are bound before it loads, and only when it has
        // them: bound seats make a save without them hand a side to a human.
        const bool had_seats = toskavel_savegame_lists(bytes, size, TOSKAVEL_SAVE_SEATS) != 0;
        if (had_seats) toskavel_session_attach_seats(play.session(), seats.get());
        toskavel_scenario_fit fit = TOSKAVEL_FIT_OK;
        int32_t side = 0;
        const toskavel_status st =
            toskavel_session_load_scenario(play.session(), bytes, size, scn.get(), &cfg, &switches, &fit, &side);
        if (st != TOSKAVEL_OK) {
            // A save of another scenario with the same map size reads whole;
            // what it holds says it does not belong here.
            char why[1200], named[TOSKAVEL_SAVEGAME_SCENARIO_MAX + 1];
            toskavel_savegame_scenario(bytes, size, named, sizeof named);
            if (fit != TOSKAVEL_FIT_OK)
                toskavel_scenario_fit_text(fit, side, why, sizeof why, named);
            else
                toskavel_explain_save_refusal(bytes, size, st, o.folder, why, sizeof why);
            std::fprintf(stderr, "toskavel-scn: cannot load save '%s': %s\n", load.c_str(), why);
            return 1;
        }
        // A game reached through a link goes on under the link's name on
        // the folder it leads to in the --data root.
        if (o.data) toskavel_session_keep_saved_alias(play.session(), bytes, size, o.data, o.folder);
        // Said once the save is taken, before it is played.
        if (says) toskavel_tell_records("toskavel-scn", o.load, &records, o.data, o.rules, 1);
        if (!toskavel_savegame_lists(bytes, size, TOSKAVEL_SAVE_TURN) &&
            !(had_seats && saved_in_a_persons_turn(seats.get())))
            play.game()->turn_begun = 0;
    }
    // A game without seats of its own is seated as the options say, so that
    // its save says who plays it.
    if (play.session() && !play.session()->seats) seat_from_options(play.session(), scn.get(), o, seats.get());
    // A save that cannot name its scenario is said before the game is played.
    if (o.save && play.session() && !play.session()->scenario[0]) {
        char why[1400];
        toskavel_explain_unnamed_scenario(o.folder, nullptr, why, sizeof why);
        std::fprintf(stderr, "toskavel-scn: %s\n", why);
    }

    toskavel_game* game = play.game();
    // This tool gives no side a starting army: its saves say so, and the
    // engine adds none to them.
    game->start_stacks_given = 1;
    const Computer computer_of(play.session(), o);
    toskavel_move_costs costs;
    toskavel_move_cost_table_neutral(&costs);
    // One search block for every stack of every computer turn.
    std::unique_ptr<uint8_t[]> scratch_memory;
    toskavel_path_scratch scratch{};
    if (computer_of.any(game) && game->map) {
        const uint64_t bytes = toskavel_path_scratch_bytes_for_map(game->map, &costs);
        if (bytes > 0 && bytes <= SIZE_MAX) scratch_memory.reset(new (std::nothrow) uint8_t[bytes]);
        if (scratch_memory) scratch = {scratch_memory.get(), static_cast<size_t>(bytes)};
    }
    toskavel_path_scratch* scratch_ptr = scratch_memory ? &scratch : nullptr;

    std::printf("%s: headless simulation, %d side-turns (neutral placeholder production%s)\n",
                toskavel_text::escaped(o.folder).c_str(), o.turns,
                computer_of.any(game) ? ", AI sides play themselves" : "");

    // A decided game plays no further turn.
    int32_t winner = o.load ? toskavel_game_winner(game) : -1;
    for (int32_t done = 0; winner < 0 && done < o.turns && game->current_side >= 0; ++done) {
        if (!game->turn_begun) toskavel_game_begin_turn(game);
        const int32_t side = game->current_side;
        const bool computer = computer_of.plays(side);
        toskavel_ai_report report{};
        if (computer) {
            toskavel_status st;
            if (play.session()) {
                st = toskavel_session_ai_turn(play.session(), computer_of.level(side), &costs, scratch_ptr, &report);
            } else {
                toskavel_ai_params params{};
                params.difficulty = o.difficulty;
                params.move_costs = &costs;
                params.path_scratch = scratch_ptr;
                st = toskavel_ai_take_turn(game, side, &params, &game->rng, &report);
            }
            if (st != TOSKAVEL_OK) {
                std::fprintf(stderr, "toskavel-scn: computer turn of side %d failed: %s\n", side,
                             toskavel_strerror(st));
                return 1;
            }
        }
        std::printf("  round %d side %d: treasury %d, cities %d, stacks %d", game->turn, side, game->sides[side].gold,
                    toskavel_game_side_city_count(game, side), toskavel_game_side_stack_count(game, side));
        if (computer)
            std::printf(", ai_actions %llu (prod %u, moved %u, captured %u, blocked %u, attacks %u)",
                        static_cast<unsigned long long>(toskavel_ai_report_actions(&report)), report.productions_set,
                        report.stacks_moved, report.cities_captured, report.attacks_blocked, report.attacks_made);
        if (play.session()) std::printf(", wars %d", war_pairs(play.session()->diplomacy));
        std::printf("\n");
        winner = play.session() ? toskavel_session_end_turn(play.session()) : toskavel_game_end_turn(game);
    }
    if (winner >= 0)
        std::printf("  winner: side %d\n", winner);
    else
        std::printf("  no winner after %d side-turns\n", o.turns);

    std::fflush(stdout);
    if (o.save) {
        // Saved inside the next side's turn, as the engine saves, so that
        // either program goes on from it as from an uninterrupted game.
        if (winner < 0 && !game->turn_begun) toskavel_game_begin_turn(game);
        if (!save_session(play.session(), o.save)) return 1;
    }
    return data_failed ? 1 : 0;
}
