// toskavel-scn: scenario statistics, least-cost paths, the headless turn
// loop and the launch preset check.
//
//   toskavel-scn DIR...                             statistics of each folder
//   toskavel-scn DIR --path X1 Y1 X2 Y2 [TYPE]      least-cost path
//   toskavel-scn DIR --turns N [options]            headless turn loop
//   toskavel-scn --preset FILE                      preset check
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/start/open_failure.h"
#include "lib/frontend/frontend_session.h"
#include "lib/core/error.h"
#include "lib/core/output_args.h"
#include "lib/core/text.h"
#include "lib/mechanics/movement.h"
#include "lib/formats/scenario.h"
#include "tools/scn_args.h"
#include "tools/scn_preset.h"
#include "tools/scn_turns.h"
#include "tools/tool_file.h"

namespace {

int usage() {
    std::fputs(
        "usage: toskavel-scn DIR...\n"
        "       toskavel-scn DIR --path X1 Y1 X2 Y2 [land|naval|flying]\n"
        "       toskavel-scn DIR --turns N [--ai-sides LIST] [--ai-difficulty D] [--preset FILE] "
        "[--data DIR --rules FILE] [--diplomacy [--load FILE] [--save FILE]]\n"
        "       toskavel-scn --preset FILE.toml\n"
        "  no --path: map W*H, city/ruin/site/side counts and per-file status\n"
        "  --path:    least-cost route for a move type (neutral placeholder costs)\n"
        "  --turns:   headless turn loop, N side-turns (end turn only unless --ai-sides)\n"
        "  --ai-sides:    comma-separated side ids (1..7) played by the baseline AI\n"
        "  --ai-difficulty: AI difficulty 1..3 (default 1; own heuristics only)\n"
        "  --diplomacy: session simulation; append war-pair count (default off)\n"
        "  --load: resume session from a prior save blob before running N turns; requires --diplomacy\n"
        "  --save: write final session blob; requires --diplomacy (may be the same file as --load)\n"
        "  --preset:  load+validate a toskavel launch preset, print the effective config\n"
        "  --data:    game-data root: attach ARMY/HERO/SPELL/ITEMS records (ZEFX wiring live)\n"
        "  --rules:   rules file inside --data (e.g. Default.rul; default none)\n",
        stderr);
    return 2;
}

// One scenario file as the statistics show it: its status word ("ok",
// "absent" for a file that is not there, else what the engine says of it:
// "not a regular file" for a pipe the reader skipped, "Permission denied",
// "truncated input"), and whether it fails the check. A file there that the
// reader could not use fails as a damaged one does, also one the reader
// skipped and so reports as absent; a file that is simply not there does
// not.
struct FileReport {
    std::string word;
    bool fails;
};

FileReport file_report(const char* folder, const toskavel_scenario* scn, uint32_t i) {
    const toskavel_status st = toskavel_scenario_status(scn, i);
    if (st == TOSKAVEL_OK) return {"ok", false};
    char why[256];
    toskavel_explain_scenario_file_reason(folder, i, st, why, sizeof why);
    // The reason is "" only when nothing of that name is there.
    const bool there = toskavel_scenario_present(scn, i) != 0 || why[0] != '\0';
    return {why[0] ? why : there ? toskavel_strerror(st) : "absent", there};
}

toskavel_scenario_owner open_scenario(const char* folder) {
    return toskavel_scenario_owner(toskavel_tool_open_scenario("toskavel-scn", folder));
}

void placement_line(const char* label, const toskavel_placement_table* table, const char* folder,
                    const toskavel_scenario* scn, uint32_t file) {
    if (table)
        std::printf("  %-14s %u\n", label, static_cast<unsigned>(table->count));
    else
        std::printf("  %-14s (%s %s)\n", label, toskavel_scenario_file_name(file),
                    file_report(folder, scn, file).word.c_str());
}

// Statistics of one folder; false when it does not open or validate.
bool report_folder(const char* folder) {
    toskavel_scenario_owner scn = open_scenario(folder);
    if (!scn) return false;
    const toskavel_map* map = toskavel_scenario_map(scn.get());
    std::printf("%s:\n", toskavel_text::escaped(folder).c_str());
    std::printf("  map            %u x %u tiles (rowStride %u, %u in-map tiles)\n", unsigned{map->width},
                unsigned{map->height}, unsigned{map->stride}, unsigned{map->width} * unsigned{map->height});
    placement_line("cities", toskavel_scenario_cities(scn.get()), folder, scn.get(), TOSKAVEL_SCN_CITY);
    placement_line("ruins", toskavel_scenario_ruins(scn.get()), folder, scn.get(), TOSKAVEL_SCN_RUIN);
    placement_line("sites", toskavel_scenario_sites(scn.get()), folder, scn.get(), TOSKAVEL_SCN_SITE);
    if (const toskavel_sides* sides = toskavel_scenario_sides(scn.get()))
        std::printf("  sides (active) %d\n", toskavel_sides_active_count(sides));
    else
        std::printf("  sides (active) (SIDES.DAT %s)\n",
                    file_report(folder, scn.get(), TOSKAVEL_SCN_SIDES).word.c_str());
    std::printf("  files:\n");
    bool clean = true;
    for (uint32_t i = 0; i < TOSKAVEL_SCN_FILE_COUNT; ++i) {
        const FileReport file = file_report(folder, scn.get(), i);
        std::printf("    %-13s %s\n", toskavel_scenario_file_name(i), file.word.c_str());
        if (file.fails) clean = false;
    }
    std::printf("  validation: %s\n", clean ? "counts match" : "MISMATCH");
    return clean;
}

int run_statistics(int argc, char** argv) {
    bool ok = true;
    for (int i = 1; i < argc; ++i)
        if (!report_folder(argv[i])) ok = false;
    return ok ? 0 : 1;
}

const char* const kMoveWords[3] = {"land", "naval", "flying"};

int run_path(int argc, char** argv) {
    // DIR --path X1 Y1 X2 Y2 [type]
    if (argc != 7 && argc != 8) return usage();
    uint32_t c[4];
    for (int i = 0; i < 4; ++i)
        if (!toskavel_scn_parse_coord(argv[3 + i], &c[i])) return usage();
    toskavel_move_type type = TOSKAVEL_MOVE_LAND;
    if (argc == 8) {
        const char* w = argv[7];
        if (std::strcmp(w, "land") == 0)
            type = TOSKAVEL_MOVE_LAND;
        else if (std::strcmp(w, "naval") == 0 || std::strcmp(w, "swim") == 0)
            type = TOSKAVEL_MOVE_NAVAL;
        else if (std::strcmp(w, "flying") == 0 || std::strcmp(w, "fly") == 0)
            type = TOSKAVEL_MOVE_FLYING;
        else {
            std::fprintf(stderr, "toskavel-scn: unknown move type '%s'\n", toskavel_text::escaped(w).c_str());
            return usage();
        }
    }

    toskavel_scenario_owner scn = open_scenario(argv[1]);
    if (!scn) return 1;
    const toskavel_map* map = toskavel_scenario_map(scn.get());
    const uint64_t tiles = uint64_t{map->width} * map->height;
    std::unique_ptr<toskavel_path_node[]> nodes(new (std::nothrow) toskavel_path_node[tiles]);
    if (!nodes) {
        std::fprintf(stderr, "toskavel-scn: out of memory\n");
        return 1;
    }
    toskavel_move_costs costs;
    toskavel_move_cost_table_neutral(&costs);
    uint64_t count = 0;
    uint32_t cost = 0;
    const toskavel_status st =
        toskavel_path_find(map, &costs, type, c[0], c[1], c[2], c[3], 0, nodes.get(), tiles, &count, &cost);
    if (st == TOSKAVEL_NOT_FOUND) {
        std::printf("path (%u,%u)->(%u,%u): unreachable\n", c[0], c[1], c[2], c[3]);
        return 1;
    }
    if (st != TOSKAVEL_OK) {
        std::fprintf(stderr, "toskavel-scn: path error: %s\n", toskavel_strerror(st));
        return 1;
    }
    std::printf("path (%u,%u)->(%u,%u) %s: %zu tiles, cost %u (neutral placeholder costs)\n", c[0], c[1], c[2], c[3],
                kMoveWords[type], static_cast<size_t>(count), cost);
    for (uint64_t i = 0; i < count; ++i) std::printf("  %u,%u\n", unsigned{nodes[i].x}, unsigned{nodes[i].y});
    return 0;
}

int run_turn_mode(int argc, char** argv) {
    toskavel_scn_turn_options options;
    if (!toskavel_scn_parse_turn_options(argc, argv, &options)) return usage();
    // Said before any turn is played, not after, in the words of a save
    // that fails at the end.
    if (const char* why =
            options.save ? toskavel_frontend_save_refused_why(options.save, TOSKAVEL_SCN_SAVE_WRITE) : nullptr) {
        std::fprintf(stderr, "toskavel-scn: cannot write save '%s': %s\n", toskavel_tool_shown(options.save).c_str(),
                     why);
        return 1;
    }
    return toskavel_scn_run_turns(options);
}

int run(int argc, char** argv) {
    // A save sent to standard output or error must not be interleaved with
    // the report's or the messages' lines, nor hold the complaint of a
    // command line whose "--save" a mode other than --turns takes for a
    // folder, or that --turns itself refuses.
    const toskavel_output_option save{"--save", 0};
    toskavel_output_args_keep_whole(argc, argv, &save, 1);
    if (argc < 2) return usage();
    if (std::strcmp(argv[1], "--preset") == 0) {
        if (argc != 3) return usage();
        return toskavel_scn_run_preset(argv[2]);
    }
    if (argc >= 3 && std::strcmp(argv[2], "--turns") == 0) return run_turn_mode(argc, argv);
    if (argc >= 3 && std::strcmp(argv[2], "--path") == 0) return run_path(argc, argv);
    return run_statistics(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    toskavel_tool_watch_stdout();
    return toskavel_tool_end("toskavel-scn", run(argc, argv));
}
