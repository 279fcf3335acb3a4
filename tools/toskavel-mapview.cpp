// toskavel-mapview DIR [--tile N] [--dump-ppm OUT [--scroll X Y]] [--fullscreen]:
// renders a scenario's map (flat colours and markers) and its minimap into
// one 640 x 480 frame and writes it as a PPM. There is no window: without
// --dump-ppm the program says so and stops.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/start/open_failure.h"
#include "lib/formats/pcx.h"
#include "lib/formats/scenario.h"
#include "lib/frontend/map_render.h"
#include "lib/core/file_write.h"
#include "lib/core/output_args.h"
#include "tools/tool_file.h"

namespace {

// The frame size is fixed: the framebuffer, the PPM and the placement of the minimap rectangle
// below all assume 640 x 480, whatever the tile size or map.
const char* const kProg = "toskavel-mapview";
constexpr int32_t kWidth = 640, kHeight = 480;

// Writes to standard error; parse_args prints it after its own message and then returns exit
// status 2.
void usage() {
    std::fprintf(stderr,
                 "usage: toskavel-mapview DIR [--tile N] [--dump-ppm OUT [--scroll X Y]]\n"
                 "                            [--fullscreen]\n"
                 "  DIR          a Vestrani III scenario directory (MAP.DAT ...)\n"
                 "  --tile N     tile pixel size / zoom (default 8)\n"
                 "  --dump-ppm   headless: render one frame to a PPM (no SDL)\n"
                 "  --scroll X Y top-left scroll in framebuffer pixels (dump mode)\n");
}

// Whole decimal numbers only: an optional sign (signed values), digits, no
// overflow past the type.
bool parse_u32(const char* s, uint32_t* out) {
    // The first character must be a digit, so an empty string, a sign or a leading space is
    // refused before the loop starts.
    if (!s || *s < '0' || *s > '9') return false;
    uint64_t v = 0;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9') return false;
        v = v * 10 + static_cast<uint64_t>(*s - '0');
        // Checked after every digit, so v stays well inside 64 bits: "4294967295" passes and
        // "4294967296" fails on its last digit.
        if (v > UINT32_MAX) return false;
    }
    *out = static_cast<uint32_t>(v);
    return true;
}

bool parse_i64(const char* s, int64_t* out) {
    if (!s || !*s) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    // strtoll alone would skip leading blanks and accept '+', so those are refused here; end == s
    // catches a lone "-", and an out-of-range value sets errno.
    if (errno != 0 || *end != '\0' || end == s || *s == ' ' || *s == '\t' || *s == '+') return false;
    // Only a digit or '-' may start the text, which also refuses any other leading whitespace that
    // strtoll would skip.
    if (!((*s >= '0' && *s <= '9') || *s == '-')) return false;
    *out = v;
    return true;
}

// When an option is absent, the tile is 8, the scroll is 0,0 and there is no output path; dir
// stays null until a positional word fills it.
struct Options {
    const char* dir = nullptr;
    const char* out = nullptr;
    uint32_t tile = 8;
    int64_t scroll_x = 0, scroll_y = 0;
};

// 0 when the command line is whole; otherwise the exit status (2), after
// the message and the usage.
int parse_args(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option whose value is missing, such as a trailing "--tile", fails this test and falls
        // through to the unknown-option branch below.
        if (a == "--tile" && i + 1 < argc) {
            if (!parse_u32(argv[i + 1], &o->tile)) {
                std::fprintf(stderr, "%s: bad tile size '%s'\n", kProg, toskavel_tool_shown(argv[i + 1]).c_str());
                usage();
                return 2;
            }
            ++i;
        } else if (a == "--dump-ppm" && i + 1 < argc) {
            // If --dump-ppm is repeated, the last path wins.
            o->out = argv[++i];
        } else if (a == "--scroll" && i + 2 < argc) {
            if (!parse_i64(argv[i + 1], &o->scroll_x) || !parse_i64(argv[i + 2], &o->scroll_y)) {
                std::fprintf(stderr, "%s: bad scroll '%s %s'\n", kProg, toskavel_tool_shown(argv[i + 1]).c_str(),
                             toskavel_tool_shown(argv[i + 2]).c_str());
                usage();
                return 2;
            }
            i += 2;
        } else if (a == "--fullscreen") {
            // accepted; there is no window
        } else if (!a.empty() && a[0] == '-') {
            // Also catches a lone "-" and any known option given without its value.
            std::fprintf(stderr, "%s: unknown option '%s'\n", kProg, toskavel_tool_shown(argv[i]).c_str());
            usage();
            return 2;
        } else if (!o->dir) {
            // The first non-option word is the folder; an empty argument counts as one.
            o->dir = argv[i];
        } else {
            // A second positional word is an error, not a second folder.
            std::fprintf(stderr, "%s: unexpected argument '%s'\n", kProg, toskavel_tool_shown(argv[i]).c_str());
            usage();
            return 2;
        }
    }
    // With no folder at all, only the usage is printed, with no message of its own.
    if (!o->dir) {
        usage();
        return 2;
    }
    return 0;
}

// Each index i gets (7i, 13i, 23i) cut to 8 bits, so i = 20 gives (140, 4, 204); the first six
// entries are then overwritten with fixed colours.
void fallback_palette(uint8_t pal[768]) {
    for (uint32_t i = 0; i < 256; ++i) {
        pal[3 * i] = static_cast<uint8_t>(7 * i);
        pal[3 * i + 1] = static_cast<uint8_t>(13 * i);
        pal[3 * i + 2] = static_cast<uint8_t>(23 * i);
    }
    const uint8_t fixed[6][3] = {{0, 0, 0},       {80, 80, 80},  {200, 160, 40},
                                 {120, 120, 255}, {255, 80, 80}, {80, 255, 120}};
    for (uint32_t i = 0; i < 6; ++i)
        for (uint32_t c = 0; c < 3; ++c) pal[3 * i + c] = fixed[i][c];
}

// Deleter that lets unique_ptr close the scenario on every return path of run once it has opened.
struct ScenarioCloser {
    void operator()(toskavel_scenario* s) const { toskavel_scenario_close(s); }
};

// loaded is set only after a successful minimap read, so the destructor frees only an image that
// was filled.
struct Minimap {
    toskavel_indexed_image img{};
    bool loaded = false;
    ~Minimap() {
        if (loaded) toskavel_pcx_free(&img);
    }
};

// Names a file of the folder that is there but could not be used, and why;
// the map is drawn without it, as without a file that is simply not there,
// which goes unsaid.
void name_unusable(const char* dir, uint32_t file, toskavel_status status) {
    // An OK status prints nothing, so callers may pass any status they get.
    if (status == TOSKAVEL_OK) return;
    char why[4400];
    // For NOT_FOUND the reason text tells the two cases apart: an empty reason means nothing of
    // that name is there and the function returns quietly, while a non-empty one means something
    // there was skipped.
    if (status == TOSKAVEL_NOT_FOUND) {
        // The reader leaves out what is no regular file (a pipe, a folder).
        toskavel_explain_scenario_file_reason(dir, file, status, why, sizeof why);
        if (!why[0]) return;
    }
    // Any other status, or a skipped file, becomes one line on standard error built from the
    // folder, the file and the status.
    toskavel_explain_scenario_file(dir, file, status, why, sizeof why);
    std::fprintf(stderr, "%s: %s\n", kProg, why);
}

// The terrain colours of TERRCOL.DAT when the file was read and parses.
bool read_terrain_colours(const char* dir, const toskavel_scenario* scn, toskavel_terrcol* out) {
    size_t size = 0;
    // A blob present means the file was read, so its status comes from parsing it; otherwise the
    // status the scenario recorded for the file is used.
    const uint8_t* bytes = toskavel_scenario_blob(scn, TOSKAVEL_SCN_TERRCOL, &size);
    const toskavel_status status =
        bytes ? toskavel_terrcol_parse(bytes, size, out) : toskavel_scenario_status(scn, TOSKAVEL_SCN_TERRCOL);
    name_unusable(dir, TOSKAVEL_SCN_TERRCOL, status);
    return status == TOSKAVEL_OK;
}

int run(int argc, char** argv) {
    // A picture sent to standard output or error must not end with the
    // report or hold a message.
    const toskavel_output_option picture{"--dump-ppm", 0};
    // Runs before argument parsing, so it already covers the usage and error messages that
    // parse_args may print.
    toskavel_output_args_keep_whole(argc, argv, &picture, 1);
    Options o;
    // Any nonzero result is exit status 2, with the usage already printed.
    if (const int rc = parse_args(argc, argv, &o)) return rc;
    // Refused before the map is drawn.
    if (toskavel_tool_output_refused(kProg, o.out)) return 1;

    std::unique_ptr<toskavel_scenario, ScenarioCloser> scn(toskavel_tool_open_scenario(kProg, o.dir));
    // The opener returns null on failure, and run exits 1.
    if (!scn) return 1;

    // Named in the folder's file order.
    for (const uint32_t file : {TOSKAVEL_SCN_CITY, TOSKAVEL_SCN_RUIN, TOSKAVEL_SCN_SITE})
        name_unusable(o.dir, file, toskavel_scenario_status(scn.get(), file));
    toskavel_terrcol terrcol{};
    const bool have_terrcol = read_terrain_colours(o.dir, scn.get(), &terrcol);
    name_unusable(o.dir, TOSKAVEL_SCN_AREA, toskavel_scenario_status(scn.get(), TOSKAVEL_SCN_AREA));

    Minimap mm;
    // The large minimap (argument 1) is tried first; only when it fails is the small one (0) read
    // into the same image, and each failure is named against its own file.
    const toskavel_status large = toskavel_scenario_minimap(scn.get(), 1, &mm.img);
    name_unusable(o.dir, TOSKAVEL_SCN_STRAT_L, large);
    mm.loaded = large == TOSKAVEL_OK;
    if (!mm.loaded) {
        const toskavel_status small = toskavel_scenario_minimap(scn.get(), 0, &mm.img);
        name_unusable(o.dir, TOSKAVEL_SCN_STRAT_S, small);
        mm.loaded = small == TOSKAVEL_OK;
    }

    uint8_t palette[768];
    // The palette follows the minimap: its own palette when one loaded, otherwise the fallback, so
    // a map without a minimap still gets 256 colours.
    if (mm.loaded)
        std::memcpy(palette, mm.img.palette, sizeof palette);
    else
        fallback_palette(palette);

    // Checked only after the scenario is opened and its unusable files are named, so those
    // messages still appear when the run stops here with status 2.
    if (!o.out) {
        std::fprintf(stderr, "%s: built without SDL2; use --dump-ppm OUT\n", kProg);
        return 2;
    }

    const toskavel_map* map = toskavel_scenario_map(scn.get());
    toskavel_map_view view;
    // The view is set up with the frame and tile sizes first, and the requested scroll is applied
    // before clamp, so clamp acts on the requested values against the map.
    toskavel_map_view_init(&view, kWidth, kHeight, o.tile);
    view.scroll_x = o.scroll_x;
    view.scroll_y = o.scroll_y;
    toskavel_map_view_clamp(&view, map);

    // The trailing () value-initialises the buffer, so every pixel starts at palette index 0
    // before the map is drawn.
    std::unique_ptr<uint8_t[]> frame(new (std::nothrow) uint8_t[size_t{kWidth} * kHeight]());
    if (!frame) {
        std::fprintf(stderr, "%s: out of memory\n", kProg);
        return 1;
    }
    toskavel_map_render_ctx ctx{};
    ctx.map = map;
    // Terrain colours are null when TERRCOL.DAT could not be used; the placement tables go in
    // exactly as the scenario returns them.
    ctx.terrain_colours = have_terrcol ? &terrcol : nullptr;
    ctx.cities = toskavel_scenario_cities(scn.get());
    ctx.ruins = toskavel_scenario_ruins(scn.get());
    ctx.sites = toskavel_scenario_sites(scn.get());
    ctx.areas = toskavel_scenario_areas(scn.get());
    toskavel_map_render(&view, &ctx, frame.get(), kWidth, kHeight, 0, 0);
    // Sits in the right margin: x 472 plus width 160 ends at 632, leaving 8 pixels to the frame's
    // edge, and it starts 8 pixels down.
    const toskavel_minimap_rect rect{472, 8, 160, 200, 4, 1};
    toskavel_map_render_minimap(&view, &ctx, mm.loaded ? &mm.img : nullptr, &rect, frame.get(), kWidth, kHeight);

    char header[32];
    // The header is P6, 640 480 and 255 on three lines, 15 bytes in all, so size is 15 + 640 * 480
    // * 3 = 921615.
    const int hn = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", kWidth, kHeight);
    const size_t size = static_cast<size_t>(hn) + size_t{kWidth} * kHeight * 3;
    std::unique_ptr<uint8_t[]> ppm(new (std::nothrow) uint8_t[size]);
    if (!ppm) {
        std::fprintf(stderr, "%s: out of memory\n", kProg);
        return 1;
    }
    std::memcpy(ppm.get(), header, static_cast<size_t>(hn));
    uint8_t* rgb = ppm.get() + hn;
    // Each frame byte is a palette index; index 5, for example, copies palette bytes 15 to 17 as
    // one RGB pixel.
    for (size_t i = 0; i < size_t{kWidth} * kHeight; ++i) std::memcpy(rgb + 3 * i, palette + 3 * frame[i], 3);
    int error = 0;
    // On failure, error holds a code that toskavel_file_write_error_text turns into the reason.
    if (!toskavel_tool_write_output(o.out, ppm.get(), size, &error)) {
        std::fprintf(stderr, "%s: cannot write '%s': %s\n", kProg, toskavel_tool_shown(o.out).c_str(),
                     toskavel_file_write_error_text(error));
        return 1;
    }
    // map may be null, in which case 0 x 0 is printed; the tile size shown is the one the view
    // holds.
    std::printf("map %ux%u tiles, tile=%u -> %s (%dx%d)\n", map ? map->width : 0u, map ? map->height : 0u, view.tile,
                toskavel_tool_shown(o.out).c_str(), kWidth, kHeight);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    toskavel_tool_watch_stdout();
    return toskavel_tool_end("toskavel-mapview", run(argc, argv));
}
