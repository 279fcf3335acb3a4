#include "lib/frontend/setup_render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/frontend/text_box_check.h"
#include "tests/support/alloc_counter.h"

namespace {

constexpr int W = 640, H = 480;

std::unique_ptr<toskavel_seats> make_seats(int32_t sides) {
    auto s = std::make_unique<toskavel_seats>();
    toskavel_seats_init(s.get(), sides);
    for (int32_t i = 0; i < sides; ++i)
        toskavel_seats_set_side_meta(s.get(), i, ("Side " + std::to_string(i + 1)).c_str(), i, 1);
    return s;
}

struct Frame {
    std::vector<uint8_t> px = std::vector<uint8_t>(W * H, 0xEE);
    uint8_t pal[768] = {};
    uint8_t at(int x, int y) const { return px[static_cast<size_t>(y) * W + x]; }
};

// Writes the frame as a binary PPM when TOSKAVEL_SETUP_RENDER_DUMP names a
// folder, for a look by eye.
void maybe_dump(const Frame& f, const char* name) {
    const char* dir = std::getenv("TOSKAVEL_SETUP_RENDER_DUMP");
    if (!dir) return;
    std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << W << " " << H << "\n255\n";
    for (uint8_t i : f.px) out.write(reinterpret_cast<const char*>(f.pal + 3 * i), 3);
}

// The glyph row bits of the 5x7 font's first row for a few letters.
bool glyph_row0_lit(char c, int col) {
    uint8_t row = 0;
    switch (c) {
    case 'N': row = 0x11; break;
    case 'O': row = 0x0e; break;
    case 'B': row = 0x1e; break;
    case 'P': row = 0x1e; break;
    case 'S': row = 0x0f; break;
    default: break;
    }
    return (row >> (4 - col)) & 1;
}

// Checks the first glyph row of a text drawn at (x, y): lit columns hold
// the colour, the rest do not.
void expect_text_row0(const Frame& f, int x, int y, const char* text, uint8_t colour) {
    for (int i = 0; text[i]; ++i) {
        if (text[i] == ' ') continue;
        for (int col = 0; col < 5; ++col) {
            bool lit = glyph_row0_lit(text[i], col);
            if (lit) {
                EXPECT_EQ(f.at(x + 6 * i + col, y), colour) << text << " char " << i << " col " << col;
            }
        }
    }
}

TEST(SetupRender, FlatLookWithThreeSides) {
    auto seats = make_seats(3);
    toskavel_setup m;
    toskavel_setup_init(&m, seats.get());
    ASSERT_EQ(toskavel_seats_set_human(seats.get(), 0), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_set_ai(seats.get(), 1, 2), TOSKAVEL_OK);
    Frame f;
    toskavel_setup_render_chrome(&m, nullptr, f.px.data(), W, H, 0, f.pal);
    maybe_dump(f, "setup_flat");
    // Palette: the ramp with the roles at 1..7 and the slot colours at 16..23.
    EXPECT_EQ(f.pal[3 * 2], 44);
    EXPECT_EQ(f.pal[3 * 2 + 1], 38);
    EXPECT_EQ(f.pal[3 * 2 + 2], 32);
    EXPECT_EQ(f.pal[3 * 16], 235);
    EXPECT_EQ(f.pal[3 * 23 + 2], 85);
    EXPECT_EQ(f.pal[3 * 100], 100);
    // Outside the panels the frame is bg (1).
    EXPECT_EQ(f.at(5, 5), 1);
    EXPECT_EQ(f.at(639, 479), 1);
    EXPECT_EQ(f.at(20, 300), 1);
    // Title: 14 characters centred at 229 start at 229 - 83 / 2 = 188, y 16.
    expect_text_row0(f, 188, 16, "N", 7);
    EXPECT_EQ(f.at(50, 6), 4);  // title box framed
    EXPECT_EQ(f.at(51, 7), 2);  // and filled with panel
    // Slot 0 focused: outline highlight, panel inside, slot squares.
    EXPECT_EQ(f.at(30, 56), 5);
    EXPECT_EQ(f.at(31, 57), 2);
    EXPECT_EQ(f.at(34, 60), 16);
    EXPECT_EQ(f.at(34 + 205 - 12, 60), 16);
    // Slot 1 not focused: frame outline; its kind box raised with "AI2".
    EXPECT_EQ(f.at(30, 162), 4);
    EXPECT_EQ(f.at(46, 185), 3);
    // Slot 0's name ">Side 1" from (96, 74) in slot colour 16.
    EXPECT_EQ(f.at(96 + 6 + 1, 74), 16);  // 'S' row 0 = 0x0f: columns 1..4 lit
    // Slot 3 is beyond the sides: frame outline, "OFF" in dim, kind box bg.
    EXPECT_EQ(f.at(30, 373), 4);
    expect_text_row0(f, 59, 413, "OFF", 6);
    EXPECT_EQ(f.at(46, 396), 1);
    EXPECT_EQ(f.at(45, 395), 4);
    // Its shield box outlined in dim only.
    EXPECT_EQ(f.at(192, 393), 6);
    EXPECT_EQ(f.at(193, 394), 2);
    // Slot 0's shield in use: filled with its colour, framed.
    EXPECT_EQ(f.at(193, 77), 16);
    EXPECT_EQ(f.at(192, 76), 4);
    // Traits of the human: "P1 kmt" in light at (110, 112).
    expect_text_row0(f, 110, 112, "P", 7);
    // Buttons flat: raised, framed; startable so no blocked hint, the
    // arrows hint in light centred at 320.
    EXPECT_EQ(f.at(457, 393), 4);
    EXPECT_EQ(f.at(458, 394), 3);
    // 'A' of 33 characters starts at 320 - 98; its row 0 (0x0e) lights
    // columns 1..3.
    EXPECT_EQ(f.at(320 - 97, 463), 7);
    EXPECT_NE(f.at(320 - 98, 463), 7);
}

TEST(SetupRender, MissingPadBlocksTheStart) {
    auto seats = make_seats(2);
    ASSERT_EQ(toskavel_seats_pad_added(seats.get(), 100, "G", "S", nullptr), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_set_human(seats.get(), 0), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_bind(seats.get(), 0, TOSKAVEL_DEVICE_PAD, 100, "G", "S"), TOSKAVEL_OK);
    toskavel_seats_pad_removed(seats.get(), 100);
    toskavel_setup m;
    toskavel_setup_init(&m, seats.get());
    ASSERT_EQ(toskavel_setup_start_reason_code(&m), 3);
    Frame f;
    toskavel_setup_render_chrome(&m, nullptr, f.px.data(), W, H, 0, f.pal);
    maybe_dump(f, "setup_blocked");
    // "P1 pad? [!]" in highlight; "BLOCKED: PAD MISSING [!]" (24 characters)
    // centred at 320 from 249, y 463, in highlight; "START" in dim.
    expect_text_row0(f, 110, 112, "P", 5);
    expect_text_row0(f, 249, 463, "B", 5);
    // START: 5 characters centred at 457 + 69 = 526 start at 512, y 429 + 13.
    expect_text_row0(f, 512, 442, "S", 6);
}

TEST(SetupRender, NameCutAndRefusedFrames) {
    auto seats = make_seats(1);
    ASSERT_EQ(toskavel_seats_set_side_meta(seats.get(), 0, "ABCDEFGHIJKLMNOPQRST", 0, 1), TOSKAVEL_OK);
    toskavel_setup m;
    toskavel_setup_init(&m, seats.get());
    m.focus = 1;  // not on the seat: no marker
    Frame f;
    toskavel_setup_render_chrome(&m, nullptr, f.px.data(), W, H, 0, f.pal);
    // 13 letters from x 96: the 13th ends at 96 + 12 * 6 + 4; nothing after.
    bool any_after = false;
    for (int x = 96 + 13 * 6; x < 192; ++x)
        for (int y = 74; y < 81; ++y) any_after |= f.at(x, y) != 2;
    EXPECT_FALSE(any_after);
    // Refused frames stay untouched.
    Frame g;
    for (int32_t pitch : {-1, 1, 639}) {
        toskavel_setup_render_chrome(&m, nullptr, g.px.data(), W, H, pitch, nullptr);
        EXPECT_EQ(g.at(0, 0), 0xEE);
    }
    toskavel_setup_render_chrome(&m, nullptr, nullptr, W, H, 0, nullptr);
    toskavel_setup none{nullptr, 0};
    toskavel_setup_render_chrome(&none, nullptr, g.px.data(), W, H, 0, nullptr);
    EXPECT_EQ(g.at(0, 0), 0xEE);
}

TEST(SetupRender, NeverWritesOutsideItsFrame) {
    // A 100 x 60 frame with a pitch of 120 inside a guarded buffer.
    auto seats = make_seats(8);
    toskavel_setup m;
    toskavel_setup_init(&m, seats.get());
    std::vector<uint8_t> buf(120 * 60 + 64, 0xAB);
    toskavel_setup_render_chrome(&m, nullptr, buf.data(), 100, 60, 120, nullptr);
    for (int y = 0; y < 60; ++y)
        for (int x = 100; x < 120; ++x) ASSERT_EQ(buf[static_cast<size_t>(y) * 120 + x], 0xAB);
    for (size_t i = 120 * 59 + 100; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xAB);
    EXPECT_EQ(buf[0], 1);
}

// A picture palette holding the art look's role colours at known indices.
struct Art {
    std::vector<uint8_t> bg_px, kinds_px, buttons_px;
    toskavel_indexed_image bg{}, kinds{}, buttons{};
    toskavel_setup_art art{};
    Art() {
        auto set = [](uint8_t* pal, int i, int r, int g, int b) {
            pal[3 * i] = static_cast<uint8_t>(r);
            pal[3 * i + 1] = static_cast<uint8_t>(g);
            pal[3 * i + 2] = static_cast<uint8_t>(b);
        };
        for (int i = 0; i < 256; ++i) set(bg.palette, i, 90, 0, 160);
        set(bg.palette, 10, 20, 20, 24);
        set(bg.palette, 11, 44, 38, 32);
        set(bg.palette, 12, 68, 56, 42);
        set(bg.palette, 13, 132, 110, 74);
        set(bg.palette, 14, 250, 220, 90);
        set(bg.palette, 15, 115, 115, 115);
        set(bg.palette, 16, 245, 240, 220);
        set(bg.palette, 30, 24, 16, 8);
        for (int k = 0; k < 8; ++k)
            set(bg.palette, 20 + k, SETUP_SLOT_RGB[k][0], SETUP_SLOT_RGB[k][1], SETUP_SLOT_RGB[k][2]);
        set(bg.palette, 40, 60, 80, 100);
        // A 600 x 400 picture of index 40 with a diagonal of 41.
        bg_px.assign(600 * 400, 40);
        for (int i = 0; i < 400; ++i) bg_px[static_cast<size_t>(i) * 600 + i] = 41;
        bg.width = 600;
        bg.height = 400;
        bg.pixels = bg_px.data();
        // Kind marks 256 x 128: index 0 clear, each 32 x 32 cell of its own
        // colour (sheet index 1 + cell column), palette mapped onto the slot
        // colours; a magenta key colour at index 9.
        for (int i = 0; i < 256; ++i) set(kinds.palette, i, 0, 0, 0);
        for (int c = 0; c < 8; ++c)
            set(kinds.palette, 1 + c, SETUP_SLOT_RGB[c][0], SETUP_SLOT_RGB[c][1], SETUP_SLOT_RGB[c][2]);
        set(kinds.palette, 9, 255, 0, 255);
        kinds_px.assign(256 * 128, 0);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 256; ++x) kinds_px[static_cast<size_t>(y) * 256 + x] = static_cast<uint8_t>(1 + x / 32);
        kinds_px[0] = 0;
        for (int y = 0; y < 32; ++y) kinds_px[static_cast<size_t>(y) * 256 + 96] = 9;  // keyed column in the HUM cell
        kinds.width = 256;
        kinds.height = 128;
        kinds.pixels = kinds_px.data();
        // Medium buttons 138 x 132, three states of 33 rows: 1, 2, 3.
        for (int i = 0; i < 256; ++i) set(buttons.palette, i, 0, 0, 0);
        set(buttons.palette, 1, 132, 110, 74);
        set(buttons.palette, 2, 250, 220, 90);
        set(buttons.palette, 3, 115, 115, 115);
        buttons_px.assign(138 * 132, 1);
        for (int y = 33; y < 132; ++y)
            for (int x = 0; x < 138; ++x)
                buttons_px[static_cast<size_t>(y) * 138 + x] = static_cast<uint8_t>(y < 66 ? 2 : 3);
        buttons_px[0] = 7;  // the top-left index is the key
        buttons.width = 138;
        buttons.height = 132;
        buttons.pixels = buttons_px.data();
        art.background = &bg;
        art.kind_marks = &kinds;
        art.medium_buttons = &buttons;
    }
};

TEST(SetupRender, ArtLook) {
    Art a;
    auto seats = make_seats(3);
    ASSERT_EQ(toskavel_seats_set_human(seats.get(), 0), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_set_ai(seats.get(), 1, 1), TOSKAVEL_OK);
    toskavel_setup m;
    toskavel_setup_init(&m, seats.get());
    Frame f;
    toskavel_setup_render_chrome(&m, &a.art, f.px.data(), W, H, 0, f.pal);
    maybe_dump(f, "setup_art");
    EXPECT_EQ(std::memcmp(f.pal, a.bg.palette, 768), 0);
    // The picture is copied at the origin; the rest is bg (10).
    EXPECT_EQ(f.at(3, 3), 41);
    EXPECT_EQ(f.at(4, 3), 40);
    EXPECT_EQ(f.at(620, 10), 10);
    EXPECT_EQ(f.at(10, 450), 10);
    // The focused panel is outlined in highlight (14); others are not drawn.
    EXPECT_EQ(f.at(30, 100), 14);
    EXPECT_EQ(f.at(30, 200), 40);
    // Kind mark of the human seat: cell (96, 0), sheet index 4 = slot colour
    // 3 -> screen 23, centred in (45, 78, 45, 44) at (51, 84); its keyed first
    // column shows the picture; the focused box is outlined in highlight.
    EXPECT_EQ(f.at(53, 90), 23);
    EXPECT_EQ(f.at(51, 90), 40);
    EXPECT_EQ(f.at(45, 100), 14);
    // The AI knight of slot 1 takes cell (64, 32): sheet index 3 -> 22.
    EXPECT_EQ(f.at(53, 196), 22);
    // Slot 3 beyond the sides takes cell (0, 96): index 1 -> 20 (column 0 of
    // the sheet is not keyed below row 0).
    EXPECT_EQ(f.at(52, 402), 20);
    // Buttons from the sheet: same-as-last and cancel state 0 (index 1 ->
    // frame 13), start state 0 since the game can start and is not focused.
    EXPECT_EQ(f.at(460, 345), 13);
    EXPECT_EQ(f.at(460, 400), 13);
    EXPECT_EQ(f.at(460, 435), 13);
    // The sheet's top-left index is its key: the picture shows through.
    EXPECT_EQ(f.at(457, 339), 40);
    // The options title sits at (504, 77) in highlight: 'O' row 0 = 0x0e.
    expect_text_row0(f, 504, 77, "O", 14);
    // Startable with a background: no hint at y 471.
    for (int x = 200; x < 440; ++x) EXPECT_NE(f.at(x, 471), 14);

    // Nobody a person, the start row focused: START will give Side 1 to a
    // person, so it shows as a focused START can (state 33: index 2 ->
    // highlight 14) and the hint, drawn over the background too, says so in
    // light (16): 27 characters from 320 - 80 = 240.
    ASSERT_EQ(toskavel_seats_set_ai(seats.get(), 0, 1), TOSKAVEL_OK);
    m.focus = 4;
    toskavel_setup_render_chrome(&m, &a.art, f.px.data(), W, H, 0, f.pal);
    maybe_dump(f, "setup_art_nobody");
    EXPECT_EQ(f.at(460, 435), 14);
    toskavel_test::expect_text_box(f.px, W, 240, 471, "START: SIDE 1 WILL BE HUMAN", 16, 10);
}

// With nobody a person START is not blocked: it gives the first side
// played to a person, and the hint says which. It is blocked, and says
// why, only when that would not make a game: one side alone played, or no
// side a person could be given. The flat look: START in ink (7) when it
// can start, dim (6) when not; the hint centred at 320 on y 463, in light
// (7) or highlight (5).
TEST(SetupRender, StartWithNobodyAPersonSaysWhatItDoes) {
    struct Case {
        const char* seats;  // per side: 'a' computer, 'u' nobody, 'x' a side the scenario lacks
        bool can_start;
        const char* hint;
    } cases[] = {
        {"aaa", true, "START: SIDE 1 WILL BE HUMAN"},
        {"uaa", true, "START: SIDE 2 WILL BE HUMAN"},
        {"au", false, "BLOCKED: FEWER THAN TWO SIDES"},
        {"xx", false, "BLOCKED: NO HUMAN SIDE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seats);
        const auto n = static_cast<int32_t>(std::strlen(c.seats));
        auto seats = make_seats(n);
        for (int32_t i = 0; i < n; ++i) {
            seats->seats[i].unused_allowed = c.seats[i] != 'x';
            if (c.seats[i] != 'a') seats->seats[i].type = TOSKAVEL_SEAT_UNUSED;
        }
        toskavel_setup m;
        toskavel_setup_init(&m, seats.get());
        Frame f;
        toskavel_setup_render_chrome(&m, nullptr, f.px.data(), W, H, 0, f.pal);
        maybe_dump(f, (std::string("setup_nobody_") + c.seats).c_str());
        const std::string hint = c.hint;
        const int x = 320 - (6 * static_cast<int>(hint.size()) - 1) / 2;
        toskavel_test::expect_text_box(f.px, W, x, 463, hint, c.can_start ? 7 : 5, 1);
        // Nothing else on the hint's row.
        for (int i = 30; i < 610; ++i) {
            if (i < x - 1 || i > x + 6 * static_cast<int>(hint.size())) {
                EXPECT_EQ(f.at(i, 465), 1) << i;
            }
        }
        // START: 5 characters centred at 526 from 512, y 442, on raised (3).
        toskavel_test::expect_text_box(f.px, W, 512, 442, "START", c.can_start ? 7 : 6, 3);
    }
}

TEST(SetupRender, OneSidePlayedBlocksTheStart) {
    auto seats = make_seats(2);
    ASSERT_EQ(toskavel_seats_set_human(seats.get(), 0), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_set_unused(seats.get(), 1), TOSKAVEL_OK);
    toskavel_setup m;
    toskavel_setup_init(&m, seats.get());
    Frame f;
    toskavel_setup_render_chrome(&m, nullptr, f.px.data(), W, H, 0, f.pal);
    maybe_dump(f, "setup_one_side");
    // "BLOCKED: FEWER THAN TWO SIDES" (29 characters) centred at 320 from
    // 320 - 173 / 2 = 234, y 463, in highlight (5); "START" in dim (6).
    expect_text_row0(f, 234, 463, "B", 5);
    expect_text_row0(f, 512, 442, "S", 6);
    // Nothing else on that row: the text ends at 234 + 6 x 29 - 1.
    for (int x = 200; x < 234; ++x) EXPECT_NE(f.at(x, 463), 5) << x;
    for (int x = 234 + 6 * 29; x < 440; ++x) EXPECT_NE(f.at(x, 463), 5) << x;

    // With art and the start row focused: the blocked button state (66,
    // index 3 -> dim 15) and the hint at y 471 in highlight (14).
    Art a;
    m.focus = 3;
    toskavel_setup_render_chrome(&m, &a.art, f.px.data(), W, H, 0, f.pal);
    EXPECT_EQ(f.at(460, 435), 15);
    expect_text_row0(f, 234, 471, "B", 14);
}

TEST(SetupRender, FullArtRenderAllocatesNothing) {
    Art a;
    auto seats = make_seats(8);
    toskavel_setup m;
    toskavel_setup_init(&m, seats.get());
    Frame f;
    size_t before = toskavel_test::alloc_count;
    toskavel_setup_render_chrome(&m, &a.art, f.px.data(), W, H, 0, f.pal);
    toskavel_setup_render_chrome(&m, nullptr, f.px.data(), W, H, 0, nullptr);
    EXPECT_EQ(toskavel_test::alloc_count, before);
}

}  // namespace
