// The in-game art of the windowed run (chrome, turn banner, per-side flags
// and armies), the side colours, the layout of map and chrome, and the HUD
// configuration built from them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/sdl/menus/setup_run.h"
#include "engine/sdl/view/shell_internal.h"
#include "engine/view/colour_art.h"
#include "lib/core/text.h"
#include "lib/formats/pcx.h"
#include "lib/formats/scenario.h"
#include "lib/formats/vfs.h"

namespace {

// Nine side colours as RGB, indexed by colour slot; the last row (index kNeutral) is the neutral
// colour, and configure_hud clamps any slot above it to that row before mapping it into the game
// palette.
constexpr uint8_t kSideRgb[9][3] = {{235, 235, 235}, {245, 215, 45}, {235, 135, 30}, {215, 45, 45},  {50, 185, 65},
                                    {55, 115, 230},  {70, 205, 225}, {75, 75, 85},   {165, 160, 150}};
constexpr int32_t kNeutral = 8;

// One chrome image: `slot` is its index in run->chrome, and `path` and `fallback` are handed to
// toskavel_load_pcx_pair in that order.
struct ChromePaths {
    int32_t slot;
    const char* path;
    const char* fallback;
};
// For the arrow and cursor sheets the picts folder is tried before the fantasy set, the reverse of
// the rest; the boat slot is passed to the HUD on its own by configure_hud, not through its art
// loop.
constexpr ChromePaths kChrome[] = {
    {TOSKAVEL_HUD_ART_MAINSCR, "sets/fantasy/mainscr.pcx", "picts/mainscr.pcx"},
    {TOSKAVEL_HUD_ART_BORD_T, "sets/fantasy/bord_t.pcx", "picts/bord_t.pcx"},
    {TOSKAVEL_HUD_ART_BORD_B, "sets/fantasy/bord_b.pcx", "picts/bord_b.pcx"},
    {TOSKAVEL_HUD_ART_BORD_L, "sets/fantasy/bord_l.pcx", "picts/bord_l.pcx"},
    {TOSKAVEL_HUD_ART_BORD_R, "sets/fantasy/bord_r.pcx", "picts/bord_r.pcx"},
    {TOSKAVEL_HUD_ART_PROGRESS, "sets/fantasy/progress.pcx", "picts/progress.pcx"},
    {TOSKAVEL_HUD_ART_SHIELD, "shield/shield.pcx", "picts/shield.pcx"},
    {TOSKAVEL_HUD_ART_BUT_MAIN, "sets/fantasy/but_main.pcx", "picts/but_main.pcx"},
    {TOSKAVEL_HUD_ART_MVARROW, "picts/mvarrow.pcx", "sets/fantasy/mvarrow.pcx"},
    {TOSKAVEL_HUD_ART_CURSORS, "picts/cursors.pcx", "sets/fantasy/cursors.pcx"},
    {TOSKAVEL_CHROME_BOAT, "army/warship.pcx", "army/boneship.pcx"},
};

// Null without a session; load_banner and toskavel_shell_art_load stop there, while load_side
// passes it on as it is.
const toskavel_vfs* art_index(const toskavel_shell_run* run) { return run->fs ? run->fs->vfs : nullptr; }

// The colour a side's record names ("BRED" and "Red" both name red), or -1.
int32_t named_colour(const char* field) {
    // An empty field names no colour. A leading B or b is dropped only when more characters
    // follow, and the rest is compared case-folded with each colour's name, so "BRED" is compared
    // as "RED" and "Red" as a whole.
    if (!field[0]) return -1;
    const char* name = field;
    if ((name[0] == 'B' || name[0] == 'b') && name[1]) ++name;
    for (int32_t c = 0; c < TOSKAVEL_COLOURS; ++c)
        if (toskavel_text::equal_fold(name, TOSKAVEL_COLOUR_ART[c].name)) return c;
    return -1;
}

// Falls back to the side's own number when there are no seats, when the side is past side_count,
// or when the seat's colour lies outside 0..7; side 3 with a seat colour of 9 gets 3.
int32_t seat_colour(const toskavel_frontend_session* fs, int32_t side) {
    const toskavel_seats* seats = fs ? fs->session.seats : nullptr;
    if (!seats || side >= seats->side_count) return side;
    const int32_t c = seats->seats[side].colour;
    return c >= 0 && c <= 7 ? c : side;
}

// Side 0 is always neutral: colour kNeutral, with flag and army sheets from art entry 0. Every
// other side starts from its seat's colour. The scenario's record is then looked up by that
// colour, not by the side, and can replace the colour by name and the army sheet by its tag.
void load_side(toskavel_shell_run* run, const toskavel_sides* sides, int32_t side) {
    const toskavel_vfs* index = art_index(run);
    int32_t c = side == 0 ? kNeutral : seat_colour(run->fs, side);
    const char* flag_sheet = TOSKAVEL_COLOUR_ART[side == 0 ? 0 : c].flag_discs;
    // A buffer rather than a pointer, since a tag from the scenario replaces the name; snprintf
    // cuts a name longer than 63 characters.
    char army_sheet[64];
    std::snprintf(army_sheet, sizeof army_sheet, "%s", TOSKAVEL_COLOUR_ART[c == kNeutral ? 0 : c].army_sheet);
    toskavel_side_info info{};
    if (sides && toskavel_sides_get(sides, static_cast<uint32_t>(c), &info) == TOSKAVEL_OK) {
        const int32_t named = named_colour(info.second_name);
        if (named >= 0) {
            c = named;
            flag_sheet = TOSKAVEL_COLOUR_ART[c].flag_discs;
        }
        if (info.first_tag[0]) std::snprintf(army_sheet, sizeof army_sheet, "army/%s.pcx", info.first_tag);
    }
    // The slot is stored after any change by name, so configure_hud and the city owners see the
    // scenario's colour.
    run->colour_slot[side] = static_cast<uint8_t>(c);
    const int32_t base = c == kNeutral ? 0 : c;
    toskavel_load_pcx_pair(index, flag_sheet, TOSKAVEL_COLOUR_ART[base].flag_discs, &run->flags[side]);
    // When both the chosen sheet and its colour's own sheet fail, the neutral army sheet is the
    // last try.
    if (!toskavel_load_pcx_pair(index, army_sheet, TOSKAVEL_COLOUR_ART[base].army_sheet, &run->army[side]))
        toskavel_load_pcx_pair(index, TOSKAVEL_COLOUR_ART[0].army_sheet, nullptr, &run->army[side]);
}

// The sides come from the scenario the session already holds (the one the
// HUD shows); only a run without one opens the folder for them.
void load_sides(toskavel_shell_run* run) {
    // Only a scenario opened here is closed at the end; the session's own stays open. All
    // TOSKAVEL_HUD_SIDES sides are loaded even when no side records were found.
    toskavel_scenario* opened = nullptr;
    const toskavel_scenario* scenario = run->fs ? run->fs->scenario : nullptr;
    if (!scenario && run->scenario_dir[0] && toskavel_scenario_open(&opened, run->scenario_dir) == TOSKAVEL_OK)
        scenario = opened;
    const toskavel_sides* sides = scenario ? toskavel_scenario_sides(scenario) : nullptr;
    for (int32_t side = 0; side < TOSKAVEL_HUD_SIDES; ++side) load_side(run, sides, side);
    toskavel_scenario_close(opened);
}

// A read failure leaves the banner slot empty without a message; the read buffer is freed whether
// or not it decoded.
void load_banner(toskavel_shell_run* run) {
    const toskavel_vfs* index = art_index(run);
    if (!index) return;
    uint8_t* data = nullptr;
    size_t size = 0;
    if (toskavel_vfs_read_file(index, "picts/turn.pcx", &data, &size) != TOSKAVEL_OK) return;
    if (toskavel_pcx_decode(data, size, &run->chrome[TOSKAVEL_HUD_ART_BANNER]) != TOSKAVEL_OK)
        std::fprintf(stderr, "toskavel: picts/turn.pcx undecodable, procedural banner\n");
    std::free(data);
}

// An image that never loaded reaches the HUD as null rather than as an empty image.
const toskavel_indexed_image* shown(const toskavel_indexed_image& image) { return image.pixels ? &image : nullptr; }

uint8_t nearest(const uint8_t* palette, const uint8_t rgb[3]) {
    return toskavel_palette_nearest(palette, rgb[0], rgb[1], rgb[2]);
}

// Rebuilt from a zeroed config each time, so it must follow the layout (for the map origin), the
// art and the banner.
void configure_hud(toskavel_shell_run* run) {
    toskavel_hud_config& h = run->hud_config;
    h = toskavel_hud_config{};
    for (uint32_t i = 0; i < TOSKAVEL_HUD_ART_COUNT; ++i) h.art[i] = shown(run->chrome[i]);
    h.boat = shown(run->chrome[TOSKAVEL_CHROME_BOAT]);
    for (int32_t i = 0; i < TOSKAVEL_HUD_SIDES; ++i) {
        h.army[i] = shown(run->army[i]);
        h.flags[i] = shown(run->flags[i]);
        h.colour_slot[i] = run->colour_slot[i];
    }
    h.origin_x = run->layout.map_x;
    h.origin_y = run->layout.map_y;
    h.redraw = &run->redraw;
    const uint8_t* palette = run->fs ? toskavel_frontend_session_palette(run->fs) : nullptr;
    // Without a session palette the ink, edge, paper and side colours keep their zeroed values.
    if (palette) {
        static constexpr uint8_t kInk[3] = {250, 230, 140}, kEdge[3] = {180, 145, 70}, kPaper[3] = {24, 20, 16};
        h.palette = palette;
        h.colour_ink = nearest(palette, kInk);
        h.colour_edge = nearest(palette, kEdge);
        h.colour_paper = nearest(palette, kPaper);
        for (int32_t i = 0; i < TOSKAVEL_HUD_SIDES; ++i)
            h.side_colour[i] =
                nearest(palette, kSideRgb[run->colour_slot[i] > kNeutral ? kNeutral : run->colour_slot[i]]);
    }
    toskavel_hud_init(&run->hud, &h);
    // The HUD starts with the pointer where the stick input left it.
    const toskavel_stick_pointer& p = toskavel_shell_input_state()->pointer;
    run->hud.pointer_visible = p.visible;
    run->hud.pointer_x = p.x;
    run->hud.pointer_y = p.y;
}

}  // namespace

void toskavel_shell_art_load(toskavel_shell_run* run) {
    // Every image and slot starts empty or neutral, so a side or sheet that fails to load stays
    // empty rather than keeping anything from before.
    for (toskavel_indexed_image& i : run->chrome) i = toskavel_indexed_image{};
    for (int32_t i = 0; i < TOSKAVEL_HUD_SIDES; ++i) {
        run->flags[i] = toskavel_indexed_image{};
        run->army[i] = toskavel_indexed_image{};
        run->colour_slot[i] = kNeutral;
    }
    // The sides' colours come from the seats and the scenario even when
    // there is no art to draw them with.
    load_sides(run);
    // The cities fly the same colours.
    if (run->fs) run->fs->render.owner_colours = run->colour_slot;
    const toskavel_vfs* index = art_index(run);
    if (!index) return;
    for (const ChromePaths& c : kChrome) toskavel_load_pcx_pair(index, c.path, c.fallback, &run->chrome[c.slot]);
    toskavel_indexed_image& shield = run->chrome[TOSKAVEL_HUD_ART_SHIELD];
    // Shields are composed only onto a loaded sheet at least 159 by 111 pixels.
    if (shield.pixels && shield.width >= 159 && shield.height >= 111) toskavel_setup_shields_compose(index, &shield);
}

void toskavel_shell_art_free(toskavel_shell_run* run) {
    // Cleared only while it still points at this run's slots, so a pointer the session took from
    // elsewhere is left alone.
    if (run->fs && run->fs->render.owner_colours == run->colour_slot) run->fs->render.owner_colours = nullptr;
    for (toskavel_indexed_image& i : run->chrome) toskavel_pcx_free(&i);
    for (int32_t i = 0; i < TOSKAVEL_HUD_SIDES; ++i) {
        toskavel_pcx_free(&run->flags[i]);
        toskavel_pcx_free(&run->army[i]);
    }
}

void toskavel_shell_ticker_init(toskavel_shell_run* run, uint32_t now) {
    const toskavel_gameview_layout& l = run->layout;
    toskavel_view_tick_params tp{};
    toskavel_view_tick_defaults(&tp);
    // The edge zones lie along the map's own edges, so the pointer area is
    // the viewport: edges right and below scroll as well as left and above.
    tp.area_width = l.map_width;
    // Area and view are both the map's size.
    tp.area_height = l.map_height;
    tp.view_width = l.map_width;
    tp.view_height = l.map_height;
    tp.redraw = &run->redraw;
    // Without a session the ticker gets no map view or map.
    if (run->fs) {
        tp.map_view = &run->fs->map_view;
        tp.map = run->fs->render.map;
    }
    toskavel_view_tick_init(&run->ticker, &tp, now);
}

void toskavel_shell_layout(toskavel_shell_run* run, uint32_t now) {
    toskavel_shell_frame& frame = run->frame;
    toskavel_gameview_layout& l = run->layout;
    // Without a session the frame shows the test image and the map covers the whole frame.
    if (!run->fs) {
        toskavel_test_image_fill(&frame);
        l = toskavel_gameview_layout{0, 0, 0, frame.width, frame.height};
    } else {
        // The framed layout needs the main screen art and a frame of at least 640 by 480;
        // otherwise the map covers the whole frame.
        if (run->chrome[TOSKAVEL_HUD_ART_MAINSCR].pixels && frame.width >= 640 && frame.height >= 480) {
            l = toskavel_gameview_layout{1, 16, 52, 496, 408};
        } else {
            l = toskavel_gameview_layout{0, 0, 0, frame.width, frame.height};
        }
        const uint8_t* palette = toskavel_frontend_session_palette(run->fs);
        uint8_t fill = 0;
        if (palette) {
            std::memcpy(frame.palette, palette, sizeof frame.palette);
            // The frame is cleared to the palette entry nearest this colour, or to entry 0 when
            // the session has no palette.
            fill = toskavel_palette_nearest(palette, 0, 16, 41);
        }
        std::memset(frame.pixels, fill, static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
        // The session is told the map's viewport size before the ticker and HUD are built over it.
        toskavel_frontend_session_set_viewport(run->fs, l.map_width, l.map_height);
        toskavel_pads_open();
    }
    SDL_ShowCursor(SDL_DISABLE);
    // The redraw is set up before the ticker and the HUD, both of which are handed its address.
    toskavel_redraw_config rc{frame.width, frame.height, 0};
    toskavel_redraw_init(&run->redraw, &rc);
    toskavel_shell_ticker_init(run, now);
    // The banner is loaded before configure_hud, which hands the HUD every chrome slot through
    // shown.
    load_banner(run);
    configure_hud(run);
}
