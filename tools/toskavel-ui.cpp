// toskavel-ui: exercises the front end's models without a window and prints
// what they produce: the screens of a UI resource file (with a hit test),
// a walk through the headless main menu, the new-game setup model, the
// credits, the Diplomatic Report for a fixed state and the City-conquered
// view. Reports go to standard output, errors to standard error; exit 0
// on success, 1 on an error, 2 on a usage error.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <dirent.h>

#include "lib/draw/font.h"
#include "lib/formats/codepatch.h"
#include "lib/formats/tamb_res.h"
#include "lib/frontend/credits.h"
#include "lib/frontend/diplo_report.h"
#include "lib/frontend/menu.h"
#include "lib/frontend/setup_screen.h"
#include "lib/frontend/ui_screen.h"
#include "lib/frontend/victory_view.h"
#include "lib/mechanics/diplomacy.h"
#include "lib/session/seats.h"
#include "tools/scn_args.h"
#include "tools/tool_file.h"

namespace {

// Exit statuses besides 0: 1 marks a failed run and 2 a bad command line, so the two stay apart in
// a script.
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

// The full text is shown when no arguments are given or the resource form is malformed; each
// mode's own errors print only that mode's line.
const char kUsage[] =
    "usage: toskavel-ui FILE [SCREEN X Y]\n"
    "       toskavel-ui --menu [SCENARIO_DIR]\n"
    "       toskavel-ui --setup SIDES PADS\n"
    "       toskavel-ui --credits [ROWS]\n"
    "       toskavel-ui --diplo-report [ROWS]\n"
    "       toskavel-ui --victory-view\n"
    "  lists UI screens + per-class node counts; with SCREEN X Y,\n"
    "  hit-tests the point (X,Y) on screen SCREEN (640x480 space);\n"
    "  --menu runs a headless menu-flow walk (no SDL);\n"
    "  --setup dumps the new-game setup model for SIDES sides, PADS pads;\n"
    "  --credits renders the credits screen (ROWS visible lines, default all);\n"
    "  --diplo-report renders the Diplomatic Report for a synthetic state;\n"
    "  --victory-view renders the city-conquest Victory view (vanilla + F-08)\n";

// Returns kExitUsage so that every caller can write "return usage(...)" in one step.
int usage(const char* text) {
    std::fputs(text, stderr);
    return kExitUsage;
}

// A whole decimal number in the int32 range, or false.
bool parse_int(const char* text, int32_t* out) {
    // Parsed as 64-bit first so the range check can see overflow: "3000000000" parses but exceeds
    // INT32_MAX and is rejected, while "-5" passes.
    int64_t v = 0;
    if (!toskavel_scn_parse_long_full(text, &v) || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// ---- resource dump -------------------------------------------------------

void print_classes(const toskavel_ui& ui, const toskavel_ui_screen& s) {
    // One counter per class 0..63; any larger class is pooled into high. Classes 3, 3 and 70 print
    // as "3(2) >=64(1)".
    size_t counts[64] = {};
    size_t high = 0;
    // A screen owns the slice [first_node, first_node + node_count) of the node pool shared by all
    // screens.
    for (int32_t i = s.first_node; i < s.first_node + s.node_count; ++i) {
        uint32_t c = ui.nodes[i].node_class;
        if (c < 64)
            ++counts[c];
        else
            ++high;
    }
    // sep is empty before the first entry, so entries are separated by single spaces with none
    // leading.
    const char* sep = "";
    for (unsigned c = 0; c < 64; ++c) {
        if (!counts[c]) continue;
        std::printf("%s%u(%zu)", sep, c, counts[c]);
        sep = " ";
    }
    if (high) std::printf("%s>=64(%zu)", sep, high);
    // An empty screen prints "(none)" so the line never ends bare after "classes: ".
    if (s.node_count == 0) std::printf("(none)");
    std::printf("\n");
}

// Reads the whole file, parses it, builds the UI model, lists every screen and, when hit is set,
// hit-tests one point; only read or parse failures return kExitError.
int dump_resource(const char* path, bool hit, int32_t screen, int32_t x, int32_t y) {
    std::vector<uint8_t> data;
    std::string why;
    if (!toskavel_tool_read_whole(path, TOSKAVEL_TOOL_MAX_INPUT, data, &why)) {
        std::fprintf(stderr, "toskavel-ui: cannot read '%s': %s\n", toskavel_tool_shown(path).c_str(), why.c_str());
        return kExitError;
    }
    // Both models are heap-allocated with nothrow and checked for null before any use.
    std::unique_ptr<toskavel_tamb_res> res(new (std::nothrow) toskavel_tamb_res);
    std::unique_ptr<toskavel_ui> ui(new (std::nothrow) toskavel_ui);
    if (!res || !ui) {
        std::fprintf(stderr, "toskavel-ui: out of memory\n");
        return kExitError;
    }
    // The name goes to standard output before parsing, so a parse error appears under it on
    // standard output while the exit status is still 1.
    std::printf("%s:\n", toskavel_tool_shown(path).c_str());
    toskavel_status st = toskavel_tamb_res_parse(data.data(), data.size(), res.get());
    if (st != TOSKAVEL_OK) {
        std::printf("  (error: %s)\n", toskavel_strerror(st));
        return kExitError;
    }
    // Built with a null third argument; when the screen pool overflows, the truncated flag is
    // shown on the count line.
    toskavel_ui_build(ui.get(), res.get(), nullptr);
    std::printf("  screens: %zu%s\n", static_cast<size_t>(ui->screen_count),
                ui->truncated ? " (truncated: pool full)" : "");
    for (uint64_t k = 0; k < ui->screen_count; ++k) {
        const toskavel_ui_screen& s = ui->screens[k];
        std::printf("    [%zu] section #%zu  blob=%zu B @0x%zx  nodes=%d  classes: ", static_cast<size_t>(k),
                    static_cast<size_t>(s.section), static_cast<size_t>(s.blob_size),
                    static_cast<size_t>(s.blob_offset), s.node_count);
        print_classes(*ui, s);
    }
    // Without a hit request, the run ends after the listing.
    if (!hit) return 0;
    // The sign is checked before the cast to uint64_t, so a negative screen cannot wrap into
    // range. An out-of-range screen is reported but still exits 0.
    if (screen < 0 || static_cast<uint64_t>(screen) >= ui->screen_count) {
        std::printf("  hit-test: screen %d out of range (have %zu)\n", screen, static_cast<size_t>(ui->screen_count));
        return 0;
    }
    // The hit test gets the raw point; only a copy is clamped, so the report shows both the given
    // and the clamped coordinates.
    int32_t node = toskavel_ui_hit(ui.get(), &ui->screens[screen], x, y);
    int32_t cx = x, cy = y;
    toskavel_ui_clamp_point(&cx, &cy);
    // A negative node index means the point hit no node.
    if (node < 0) {
        std::printf("  hit-test screen %d at (%d,%d)->(%d,%d): no node\n", screen, x, y, cx, cy);
        return 0;
    }
    const toskavel_ui_node& n = ui->nodes[node];
    std::printf("  hit-test screen %d at (%d,%d)->(%d,%d): node %d class=%u id=%u depth=%d rect=(%d,%d,%d,%d)\n",
                screen, x, y, cx, cy, node, n.node_class, n.id, n.depth, n.clip.x, n.clip.y, n.clip.w, n.clip.h);
    return 0;
}

// ---- menu walk -----------------------------------------------------------

const char* const kDemoScenarios[] = {
    "Ashen Coast", "Brightwater", "Cinder Vale",  "Dunmoor",  "Ember Reach",
    "Frostmere",   "Glimmerfen",  "Hollow Crown", "Ironwood", "Jade Steppe",
};

// The folder's entries not beginning with '.', sorted, so the walk does not
// depend on the file system's order. False when the folder cannot be opened.
bool list_folder(const char* dir, std::vector<std::string>* names) {
    // Skipping names that begin with '.' also drops "." and "..".
    DIR* d = opendir(dir);
    if (!d) return false;
    while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.') names->push_back(e->d_name);
    closedir(d);
    // std::string ordering is byte order, so "Zeta" sorts before "alpha".
    std::sort(names->begin(), names->end());
    return true;
}

// Any screen id other than the three known ones prints as "?".
const char* screen_name(uint32_t screen) {
    switch (screen) {
    case TOSKAVEL_MENU_MAIN: return "MAIN";
    case TOSKAVEL_MENU_SCENARIO: return "SCENARIO";
    case TOSKAVEL_MENU_OPTIONS: return "OPTIONS";
    default: return "?";
    }
}

// Each row is marked '>' when focused and '~' when its rectangle has no positive width or height;
// the credit line prints only when it is non-empty.
void report_menu(const toskavel_menu* m) {
    int32_t n = toskavel_menu_item_count(m);
    std::printf("  [%s] focus=%d rows=%d\n", screen_name(toskavel_menu_screen_id(m)), toskavel_menu_focus(m), n);
    for (int32_t i = 0; i < n; ++i) {
        char label[TOSKAVEL_MENU_NAME_MAX + 1], value[32];
        toskavel_menu_item_text(m, i, label, sizeof label, value, sizeof value);
        toskavel_ui_rect r = toskavel_menu_item_rect(m, i);
        std::printf("    %c%c %-20s %-10s%s\n", i == toskavel_menu_focus(m) ? '>' : ' ', r.w > 0 && r.h > 0 ? ' ' : '~',
                    label, value, "");
    }
    const char* credit = toskavel_menu_options_credit_line(m);
    if (credit[0] != '\0') std::printf("    credit: %s\n", credit);
}

// Steps focus forward until it reaches item; when item is not below the row count, focus is left
// as it is.
void focus_to(toskavel_menu* m, int32_t item) {
    while (toskavel_menu_focus(m) != item && toskavel_menu_item_count(m) > item) toskavel_menu_focus_next(m);
}

// Fills the menu with scenarios, then drives it through a fixed sequence of focus, activate and
// back calls, printing the menu after each step.
int menu_walk(const char* dir) {
    std::unique_ptr<toskavel_menu> menu(new (std::nothrow) toskavel_menu);
    if (!menu) {
        std::fprintf(stderr, "toskavel-ui: out of memory\n");
        return kExitError;
    }
    toskavel_menu* m = menu.get();
    toskavel_menu_init(m);
    if (dir) {
        std::vector<std::string> names;
        // A folder that cannot be opened is reported but does not end the walk; names stays empty
        // and the demo list takes over.
        if (!list_folder(dir, &names))
            std::fprintf(stderr, "toskavel-ui: cannot open scenario dir '%s'\n", toskavel_tool_shown(dir).c_str());
        for (const std::string& name : names) toskavel_menu_add_scenario(m, toskavel_tool_shown(name.c_str()).c_str());
    }
    // When the folder gave no names, whether missing or empty, the ten demo names are added
    // instead.
    if (m->count == 0)
        for (const char* name : kDemoScenarios) toskavel_menu_add_scenario(m, name);

    // A fallback font is registered so that rendering has a font to draw with.
    toskavel_font_registry registry;
    toskavel_font_registry_init(&registry);
    toskavel_font font{};
    toskavel_font_fallback(&font, 0, 8, 14);
    toskavel_font_register(&registry, &font);
    std::vector<uint8_t> frame;
    // One byte per pixel of the UI area. If that allocation fails, the walk still runs and
    // render() becomes a no-op.
    try {
        frame.resize(static_cast<size_t>(TOSKAVEL_UI_WIDTH) * TOSKAVEL_UI_HEIGHT);
    } catch (const std::bad_alloc&) {
        frame.clear();
    }
    // Rendering only exercises the draw path; the frame is never printed or saved.
    auto render = [&] {
        if (!frame.empty()) toskavel_menu_render(m, frame.data(), &registry);
    };

    std::printf("menu walk (%d scenarios):\n", m->count);
    std::printf("- main menu:\n");
    report_menu(m);
    render();
    std::printf("- open Options:\n");
    // The walk relies on fixed row positions: 1 opens Options and 0 opens scenario select on the
    // main screen, and 2 is activated for quit.
    focus_to(m, 1);
    toskavel_menu_activate(m);
    report_menu(m);
    std::printf("- toggle every option:\n");
    // Each option row from 0 to TOSKAVEL_MENU_OPTION_COUNT - 1 is focused and activated once.
    for (int32_t i = 0; i < TOSKAVEL_MENU_OPTION_COUNT; ++i) {
        focus_to(m, i);
        toskavel_menu_activate(m);
    }
    report_menu(m);
    std::printf("- back to main:\n");
    toskavel_menu_back(m);
    report_menu(m);
    std::printf("- open Scenario select:\n");
    focus_to(m, 0);
    toskavel_menu_activate(m);
    report_menu(m);
    render();
    std::printf("- scroll down 5 rows:\n");
    // Five focus_next calls move focus through the scenario rows so that the printout shows where
    // focus lands.
    for (int i = 0; i < 5; ++i) toskavel_menu_focus_next(m);
    report_menu(m);
    std::printf("- select focused scenario:\n");
    toskavel_menu_activate(m);
    int32_t sel = toskavel_menu_selected_scenario(m);
    // The index comes from the menu after activation and is passed back to get the name.
    std::printf("    selected #%d = '%s'\n", sel, toskavel_menu_scenario_name(m, sel));
    std::printf("- back to main, then quit:\n");
    toskavel_menu_back(m);
    focus_to(m, 2);
    // The return value of this last activation is what decides the printed quit result.
    int32_t result = toskavel_menu_activate(m);
    report_menu(m);
    std::printf("    quit result = %s\n", result == TOSKAVEL_MENU_QUIT ? "QUIT" : "?");
    return 0;
}

// ---- setup dump ----------------------------------------------------------

int setup_dump(int32_t sides_arg, int32_t pads_arg) {
    // Out-of-range arguments are clamped rather than refused: sides 0 becomes 1, and pads -3
    // becomes 0.
    int32_t sides = std::clamp(sides_arg, 1, TOSKAVEL_SEATS_MAX);
    int32_t pads = std::clamp(pads_arg, 0, TOSKAVEL_SEATS_PADS);
    std::unique_ptr<toskavel_seats> seats(new (std::nothrow) toskavel_seats);
    if (!seats) {
        std::fprintf(stderr, "toskavel-ui: out of memory\n");
        return kExitError;
    }
    toskavel_seats_init(seats.get(), sides);
    for (int32_t i = 0; i < sides; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Side %d", i + 1);
        // Sides are named "Side 1", "Side 2", and so on; the last argument alternates 0 and 1 with
        // the side's parity.
        toskavel_seats_set_side_meta(seats.get(), i, name, i, i % 2);
    }
    for (int32_t j = 0; j < pads; ++j) {
        char guid[16], serial[16];
        std::snprintf(guid, sizeof guid, "GUID-%02d", j);
        std::snprintf(serial, sizeof serial, "SN%02d", j);
        // Pad ids start at 100, with names like "GUID-00" and "SN00", so the removal below can
        // compute the last pad's id.
        toskavel_seats_pad_added(seats.get(), 100 + j, guid, serial, nullptr);
    }
    toskavel_seats_prefill(seats.get(), 1);
    toskavel_setup setup;
    toskavel_setup_init(&setup, seats.get());
    // Both dumps write into this fixed buffer before it is printed.
    char text[4096];
    std::printf("new-game setup: %d sides, %d pads (prefilled)\n", sides, pads);
    toskavel_setup_debug_dump(&setup, text, sizeof text);
    std::fputs(text, stdout);
    // With 3 pads, id 102 is removed; the setup is refreshed so the second dump reflects the
    // removal.
    if (pads_arg > 0) {
        toskavel_seats_pad_removed(seats.get(), 100 + pads - 1);
        toskavel_setup_refresh(&setup);
        std::printf("\nafter unplugging pad %d:\n", pads - 1);
        toskavel_setup_debug_dump(&setup, text, sizeof text);
        std::fputs(text, stdout);
    }
    return 0;
}

// ---- credits -------------------------------------------------------------

int credits(int32_t rows) {
    toskavel_scroll_window w;
    // ROWS of 0 or less makes the window span every line.
    toskavel_credits_init(&w, rows > 0 ? rows : toskavel_credits_line_count());
    std::printf("credits: %d lines, window %d\n", toskavel_credits_line_count(), w.rows);
    std::printf("settings line%s: %s\n", toskavel_credits_settings_shown_always() ? " (always shown)" : "",
                toskavel_credits_settings_line());
    // do/while prints the first page even when nothing can scroll; paging continues while the down
    // step returns 1.
    do {
        std::printf("- top=%d/%d:\n", toskavel_credits_top(&w), toskavel_credits_max_top(&w));
        for (int32_t i = 0; i < w.rows; ++i) {
            const char* line = toskavel_credits_visible_line(&w, i);
            // Empty visible lines are not printed.
            if (line[0] != '\0') std::printf("    %s\n", line);
        }
    } while (toskavel_credits_apply(&w, TOSKAVEL_CREDITS_DOWN) == 1);
    return 0;
}

// ---- diplomatic report ---------------------------------------------------

constexpr int32_t kReportSides = 5;

// Pages the report the same way credits() pages the credits: rows of 0 or less show all rows at
// once.
void page_report(const toskavel_diplo_report* report, int32_t rows) {
    toskavel_diplo_report_screen w;
    toskavel_diplo_report_screen_init(&w, report, rows > 0 ? rows : toskavel_diplo_report_row_count(report));
    do {
        std::printf("  - top=%d/%d:\n", toskavel_diplo_report_screen_top(&w), toskavel_diplo_report_screen_max_top(&w));
        for (int32_t i = 0; i < w.rows; ++i) {
            char line[128];
            toskavel_diplo_report_screen_visible_line(&w, i, line, sizeof line);
            if (line[0] != '\0') std::printf("      %s\n", line);
        }
    } while (toskavel_diplo_report_screen_apply(&w, TOSKAVEL_DIPLO_REPORT_DOWN) == 1);
}

// Builds one fixed diplomatic state for five sides and prints the report for side 0 twice: without
// switches and with the default switches.
int diplo_report(int32_t rows) {
    std::unique_ptr<toskavel_diplo> diplo(new (std::nothrow) toskavel_diplo);
    std::unique_ptr<toskavel_diplo_report> report(new (std::nothrow) toskavel_diplo_report);
    if (!diplo || !report) {
        std::fprintf(stderr, "toskavel-ui: out of memory\n");
        return kExitError;
    }
    toskavel_diplo_init(diplo.get(), kReportSides);
    // Side 0 is at war with side 1 and allied with side 2, and the snapshot links cities from 0 to
    // 1 (40) and from 0 to 3 (3) before the update.
    toskavel_diplo_declare_war(diplo.get(), 0, 1);
    toskavel_diplo_ally(diplo.get(), 0, 2);
    toskavel_diplo_snapshot snapshot{};
    snapshot.sides = kReportSides;
    snapshot.linked_cities[0][1] = 40;
    snapshot.linked_cities[0][3] = 3;
    toskavel_diplo_update_all(diplo.get(), &snapshot, nullptr);
    // Side 4 is left out of the listing as eliminated.
    const uint8_t listed[kReportSides] = {1, 1, 1, 1, 0};

    std::printf("diplomatic report for side 0 (5 sides, side 4 eliminated):\n");
    // Dispositions are printed before the report so the rows can be checked against them.
    std::printf("  ire(0->1)=%d  ire(0->2)=%d  ire(0->3)=%d\n", toskavel_diplo_disposition(diplo.get(), 0, 1),
                toskavel_diplo_disposition(diplo.get(), 0, 2), toskavel_diplo_disposition(diplo.get(), 0, 3));
    std::printf("  colour eligibility (peace blue, alliance green) is still an open question\n");
    std::printf("vanilla bands (F-03 off):\n");
    // The same report object is rebuilt in place for the second pass; only the switches argument
    // differs.
    toskavel_diplo_report_build(report.get(), diplo.get(), 0, listed, nullptr);
    page_report(report.get(), rows);
    std::printf("ZEFX F-03 on (first band = ire 0 exactly):\n");
    toskavel_codepatch switches;
    toskavel_codepatch_defaults(&switches);
    toskavel_diplo_report_build(report.get(), diplo.get(), 0, listed, &switches);
    page_report(report.get(), rows);
    return 0;
}

// ---- city-conquered view -------------------------------------------------

void print_view(const toskavel_victory_view* view) {
    for (int32_t i = 0; i < toskavel_victory_view_line_count(view); ++i)
        std::printf("    %s\n", toskavel_victory_view_line_text(view, i));
}

int victory_view() {
    // The fixed conquest record is built twice: once with null switches and once with the default
    // switches.
    const toskavel_conquest_info info = {12, "Stormwatch", 2, 0, 3};
    toskavel_victory_view view;
    std::printf("victory view for a conquered city (index %d, level %u):\n", static_cast<int>(info.city),
                static_cast<unsigned>(info.level));
    std::printf("vanilla (F-08 off, no city level):\n");
    toskavel_victory_view_build(&view, &info, nullptr);
    print_view(&view);
    std::printf("ZEFX F-08 on (adds the city-level line):\n");
    toskavel_codepatch switches;
    toskavel_codepatch_defaults(&switches);
    toskavel_victory_view_build(&view, &info, &switches);
    print_view(&view);
    return 0;
}

// Modes are matched on argv[1]; anything that is not a known mode is taken as a resource file
// path.
int run(int argc, char** argv) {
    if (argc < 2) return usage(kUsage);
    std::string mode = argv[1];
    if (mode == "--victory-view") {
        if (argc != 2) return usage("usage: toskavel-ui --victory-view\n");
        return victory_view();
    }
    if (mode == "--diplo-report") {
        int32_t rows = 0;
        if (argc > 3 || (argc == 3 && !parse_int(argv[2], &rows)))
            return usage("usage: toskavel-ui --diplo-report [ROWS]\n");
        return diplo_report(rows);
    }
    if (mode == "--credits") {
        int32_t rows = 0;
        if (argc > 3 || (argc == 3 && !parse_int(argv[2], &rows)))
            return usage("usage: toskavel-ui --credits [ROWS]\n");
        return credits(rows);
    }
    if (mode == "--setup") {
        int32_t sides = 0, pads = 0;
        if (argc != 4 || !parse_int(argv[2], &sides) || !parse_int(argv[3], &pads))
            return usage("usage: toskavel-ui --setup SIDES PADS\n");
        return setup_dump(sides, pads);
    }
    if (mode == "--menu") {
        if (argc > 3) return usage("usage: toskavel-ui --menu [SCENARIO_DIR]\n");
        return menu_walk(argc == 3 ? argv[2] : nullptr);
    }
    // The bare file form takes no point; otherwise exactly SCREEN X Y must follow, all whole int32
    // numbers.
    if (argc == 2) return dump_resource(argv[1], false, 0, 0, 0);
    int32_t screen = 0, x = 0, y = 0;
    if (argc != 5 || !parse_int(argv[2], &screen) || !parse_int(argv[3], &x) || !parse_int(argv[4], &y))
        return usage(kUsage);
    return dump_resource(argv[1], true, screen, x, y);
}

}  // namespace

int main(int argc, char** argv) {
    // run's status, including usage errors, passes through toskavel_tool_end before it becomes the
    // exit status.
    toskavel_tool_watch_stdout();
    return toskavel_tool_end("toskavel-ui", run(argc, argv));
}
