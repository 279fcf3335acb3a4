// The wizard's frames drawn by SDL's software renderer into a surface:
// pixels at the places and in the colours the screens are made of, and the
// clicks of every step and of the browser.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include "setup/draw.h"
#include "setup/install.h"
#include "setup/screens.h"
#include "tests/setup/support.h"

namespace {

using namespace setup_test;

using Px = std::array<int, 3>;

// Fixture that draws wizard frames into an offscreen 32-bit ARGB surface the size of the window,
// through a software renderer, so tests can read back exact pixel colours. Each test starts with
// HOME pointing at an empty temporary directory and a default WizardState.
class Frames : public ::testing::Test {
  protected:
    // The renderer draws into the surface, so the surface must exist first. A failed ASSERT here
    // stops SetUp and the test body is not run.
    void SetUp() override {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWindowWidth, kWindowHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr) << SDL_GetError();
        r_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(r_, nullptr) << SDL_GetError();
        // Lookups relative to home, such as Downloads or the launcher under .local/bin, land in
        // the temporary directory.
        env_.set("HOME", home_.path().string());
    }
    // Either pointer can still be null if SetUp stopped at one of its assertions.
    void TearDown() override {
        if (r_) SDL_DestroyRenderer(r_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    // Reads one pixel: the row start comes from pitch, which can exceed 4 * width, and x picks 4
    // bytes in that row. As a native Uint32, ARGB8888 keeps red in bits 16-23, green in 8-15 and
    // blue in 0-7; alpha is dropped. For example, 0xFF8A4E24 gives {138, 78, 36}. Coordinates must
    // lie inside the surface, because nothing checks them.
    Px at(int x, int y) const {
        const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        Uint32 v;
        std::memcpy(&v, row + 4 * x, 4);
        return {static_cast<int>(v >> 16 & 255), static_cast<int>(v >> 8 & 255), static_cast<int>(v & 255)};
    }
    // One frame with the pointer at (x, y), clicked or not.
    FrameInput frame(int x = 0, int y = 0, bool click = false) {
        FrameInput in;
        in.mouse_x = x;
        in.mouse_y = y;
        in.clicked = click;
        // Drawing a frame also handles the click, so the returned input carries what the wizard
        // reported back, such as quit and exit_status.
        wizard_draw_frame(r_, s_, in);
        return in;
    }
    // Opaque black background, so the glyph checks can expect {0, 0, 0} wherever no ink was drawn.
    void clear() {
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* r_ = nullptr;
    TempDir home_;
    EnvGuard env_;
    // State read by every frame and changed by clicks. It persists across frame() calls within one
    // test, so each case sets the fields it depends on.
    WizardState s_;
};

// The glyph rows given for the font, row 0 first, bit b is column b.
struct Telling {
    unsigned char ch;
    std::array<uint8_t, 8> rows;
};
// Order matters: tests index kTelling[0] for the space, [1] for '?' and [2] for 'A'.
constexpr Telling kTelling[] = {
    {' ', {0, 0, 0, 0, 0, 0, 0, 0}},
    {'?', {0x00, 0x3C, 0x66, 0x30, 0x18, 0x00, 0x18, 0x18}},
    {'A', {0x00, 0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66}},
    {'0', {0x00, 0x3C, 0x66, 0x76, 0x6E, 0x66, 0x66, 0x3C}},
    {'a', {0x00, 0x00, 0x00, 0x3C, 0x60, 0x7C, 0x66, 0x7C}},
};

// Each sample character is drawn twice side by side at scales 1, 2 and 3, and both 8x8 cells are
// compared pixel by pixel with the rows in kTelling. Bit col of a row selects ink, and a clear bit
// must stay the black left by clear().
TEST_F(Frames, TextUsesTheFontsGlyphs) {
    const Px ink{200, 100, 50}, black{0, 0, 0};
    // A font pixel covers scale * scale screen pixels. k walks them with k % scale as the x offset
    // and k / scale as the y offset; at scale 2, k = 0..3 visits (0,0), (1,0), (0,1), (1,1). An
    // ASSERT failure returns from this lambda only.
    auto check = [&](int x0, int y0, int scale, const std::array<uint8_t, 8>& rows) {
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                for (int k = 0; k < scale * scale; ++k)
                    ASSERT_EQ(at(x0 + col * scale + k % scale, y0 + row * scale + k / scale),
                              (rows[row] >> col & 1) ? ink : black)
                        << "row " << row << " column " << col;
    };
    for (const Telling& t : kTelling) {
        SCOPED_TRACE(t.ch);
        for (int scale : {1, 2, 3}) {
            clear();
            wizard_draw_text(r_, 10, 20, std::string(2, static_cast<char>(t.ch)), scale, {200, 100, 50});
            check(10, 20, scale, t.rows);
            check(10 + 8 * scale + 1, 20, scale, t.rows);  // the pen advances 8 * scale + 1
        }
    }
    // Bytes outside the printable range, UTF-8 included, are '?'.
    for (const char* s : {"\xC3", "\x7F", "\x1F", "\xFF"}) {
        // Each string is a single byte, so exactly one '?' cell is expected at the pen start.
        clear();
        wizard_draw_text(r_, 10, 20, s, 1, {200, 100, 50});
        check(10, 20, 1, kTelling[1].rows);
    }
    // At most max_chars are drawn.
    clear();
    // The last argument limits the drawing to one character. The second cell, at 10 + 8 + 1 = 19,
    // must therefore stay as blank as a space.
    wizard_draw_text(r_, 10, 20, "AA", 1, {200, 100, 50}, 1);
    check(10, 20, 1, kTelling[2].rows);
    check(19, 20, 1, kTelling[0].rows);
}

// Samples fixed colours of the window chrome with no step content. Then, for each of steps 0 to 4,
// it checks that only the current step's band in the step list takes the highlight colour.
TEST_F(Frames, ChromeAndStepList) {
    struct Spot {
        int x, y;
        Px colour;
    } spots[] = {
        {3, 300, {138, 78, 36}},  {100, 380, {34, 28, 44}}, {209, 300, {62, 54, 76}}, {500, 300, {22, 21, 31}},
        {500, 5, {28, 27, 40}},   {500, 0, {56, 54, 72}},   {500, 67, {56, 54, 72}},  {100, 490, {28, 27, 40}},
        {100, 462, {62, 58, 78}}, {859, 519, {62, 58, 78}}, {15, 159, {34, 28, 44}},
    };
    s_.step = 7;  // no content: the frame alone
    frame();
    for (const Spot& p : spots) EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << "," << p.y;
    for (int step = 0; step < 5; ++step) {
        s_.step = step;
        s_.source_path = "x";
        frame();
        for (int i = 0; i < 5; ++i) {
            // The band's left edge, clear of its text.
            EXPECT_EQ(at(15, 167 + 34 * i - 8), (i == step ? Px{138, 78, 36} : Px{34, 28, 44})) << step << " " << i;
        }
    }
}

// Back, Next and Cancel fills depend on step, source, busy and hover. In this table {42, 42, 54}
// is the fill of a button that cannot act, {48, 48, 64} is the idle Back and Cancel, and {64, 64,
// 82} is hovered Back or Cancel. Next is {138, 78, 36} when it can act and {162, 96, 46} when
// hovered.
TEST_F(Frames, FooterButtonsFollowTheState) {
    struct Case {
        int step;
        bool source, busy;
        int mouse_x;
        Px back, next, cancel;  // fill colour
    } cases[] = {
        {0, false, false, 0, {42, 42, 54}, {138, 78, 36}, {48, 48, 64}},
        {0, false, false, 640, {42, 42, 54}, {162, 96, 46}, {48, 48, 64}},
        {0, false, false, 760, {42, 42, 54}, {138, 78, 36}, {64, 64, 82}},
        {1, false, false, 0, {48, 48, 64}, {42, 42, 54}, {48, 48, 64}},
        {1, true, false, 540, {64, 64, 82}, {138, 78, 36}, {48, 48, 64}},
        {2, true, false, 0, {48, 48, 64}, {138, 78, 36}, {48, 48, 64}},
        {3, true, true, 0, {42, 42, 54}, {42, 42, 54}, {42, 42, 54}},
        // After a failed install only Cancel can act.
        {3, true, false, 0, {42, 42, 54}, {42, 42, 54}, {48, 48, 64}},
        {4, true, false, 760, {42, 42, 54}, {138, 78, 36}, {42, 42, 54}},
    };
    for (const Case& c : cases) {
        // A numeric key for the case: step 1 with the pointer at x 540 traces as 1540.
        SCOPED_TRACE(c.step * 1000 + c.mouse_x);
        s_.step = c.step;
        s_.source_path = c.source ? "/g" : "";
        s_.busy = c.busy;
        // At y 480 the pointer is inside the footer row; x 532, 638 and 750 sample inside Back,
        // Next and Cancel.
        frame(c.mouse_x, 480);
        EXPECT_EQ(at(532, 479), c.back);
        EXPECT_EQ(at(638, 479), c.next);
        EXPECT_EQ(at(750, 479), c.cancel);
    }
    s_.busy = false;
}

// Clicks at and just past the button edges. On step 0, Next reacts from (636, 477) to (737, 506)
// but not at x 738 or y 507. Next on step 1 needs a source path. Back goes from step 1 to 0 and
// from step 2 to 1. Next does nothing on step 3 or step 7. Cancel quits except on steps 4 and 7.
TEST_F(Frames, FooterClicks) {
    struct Case {
        int step;
        bool source;
        int x, y;
        int step_after;
        bool quit;
    } cases[] = {
        {0, false, 636, 477, 1, false}, {0, false, 737, 506, 1, false}, {0, false, 738, 480, 0, false},
        {0, false, 640, 507, 0, false}, {0, false, 530, 480, 0, false},  // Back is disabled on the Welcome step
        {1, false, 640, 480, 1, false}, {1, true, 640, 480, 2, false},  {1, false, 530, 477, 0, false},
        {2, true, 625, 506, 1, false},  {3, true, 640, 480, 3, false},  {7, true, 640, 480, 7, false},
        {0, false, 748, 477, 0, true},  {3, true, 841, 506, 3, true},   {4, true, 760, 480, 4, false},
        {7, true, 760, 480, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        s_.step = c.step;
        s_.source_path = c.source ? "/g" : "";
        // A clicked frame both applies the click to s_ and reports a quit through the returned
        // input.
        const FrameInput in = frame(c.x, c.y, true);
        EXPECT_EQ(s_.step, c.step_after);
        EXPECT_EQ(in.quit, c.quit);
    }
}

// Each case sets all five options true, clicks once, and expects exactly c.field to flip, with
// nothing flipped for nullptr. From the table, step 2 rows span x 234 to 793 and are 22 pixels
// tall at y 96, 132, 168 and 204. The step 4 row spans y 288 to 309.
TEST_F(Frames, CheckboxBandsToggleTheirOption) {
    struct Case {
        int step, x, y;
        bool WizardState::*field;  // nullptr: nothing toggles
    } cases[] = {
        {2, 234, 96, &WizardState::enable_fixes},
        {2, 793, 117, &WizardState::enable_fixes},
        {2, 794, 100, nullptr},
        {2, 233, 100, nullptr},
        {2, 500, 95, nullptr},
        {2, 500, 118, nullptr},
        {2, 500, 132, &WizardState::coop_setup},
        {2, 500, 153, &WizardState::coop_setup},
        {2, 500, 168, &WizardState::fullscreen},
        {2, 500, 189, &WizardState::fullscreen},
        {2, 500, 204, &WizardState::create_shortcuts},
        {2, 500, 225, &WizardState::create_shortcuts},
        {2, 500, 226, nullptr},
        {4, 234, 288, &WizardState::launch_now},
        {4, 793, 309, &WizardState::launch_now},
        {4, 500, 310, nullptr},
        {4, 500, 287, nullptr},
        {1, 500, 100, nullptr},
    };
    bool WizardState::*all[] = {&WizardState::enable_fixes, &WizardState::coop_setup, &WizardState::fullscreen,
                                &WizardState::create_shortcuts, &WizardState::launch_now};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        s_.step = c.step;
        s_.source_path = "/g";
        for (auto f : all) s_.*f = true;
        frame(c.x, c.y, true);
        // Member pointers compare equal only for the same field, so only the clicked option may be
        // false.
        for (auto f : all) EXPECT_EQ(s_.*f, f != c.field);
        EXPECT_EQ(s_.step, c.step);
    }
}

// Ticked and unticked boxes differ in outline and mark colour. Hover changes the box fill of the
// row under the pointer and of no other row.
TEST_F(Frames, CheckboxLooks) {
    s_.step = 2;
    s_.enable_fixes = true;
    s_.coop_setup = false;
    frame(0, 0);
    EXPECT_EQ(at(234, 98), (Px{185, 115, 55}));    // ticked outline
    EXPECT_EQ(at(240, 101), (Px{165, 98, 44}));    // ticked mark
    EXPECT_EQ(at(235, 99), (Px{32, 32, 44}));      // box
    EXPECT_EQ(at(234, 134), (Px{110, 110, 135}));  // unticked outline
    EXPECT_EQ(at(240, 137), (Px{32, 32, 44}));
    // The pointer anywhere in the row's hover area lights the box.
    frame(773, 96);
    // Hover reaches x 773 on the first row, and x 774 already leaves it.
    EXPECT_EQ(at(235, 99), (Px{45, 45, 60}));
    frame(774, 96);
    EXPECT_EQ(at(235, 99), (Px{32, 32, 44}));
    frame(300, 132);
    EXPECT_EQ(at(240, 137), (Px{45, 45, 60}));
    EXPECT_EQ(at(235, 99), (Px{32, 32, 44}));
}

// The path box border is reddish with no source path and turns green once one is set.
TEST_F(Frames, GameFilesPathBox) {
    s_.step = 1;
    frame();
    EXPECT_EQ(at(234, 118), (Px{180, 80, 95}));
    EXPECT_EQ(at(300, 120), (Px{16, 15, 24}));
    s_.source_path = "/g";
    frame();
    EXPECT_EQ(at(234, 118), (Px{80, 175, 95}));
    // A 63-character string passes unchanged. The 70-character one becomes "..." followed by its
    // last 60 characters.
    EXPECT_EQ(wizard_tail(std::string(63, 'p'), 63, 60), std::string(63, 'p'));
    const std::string seventy = "/" + std::string(9, 'a') + std::string(60, 'b');
    EXPECT_EQ(wizard_tail(seventy, 63, 60), "..." + std::string(60, 'b'));
}

// The bar fills from column 236, with progress * 592 / 100 columns, truncated. For 1% that is 5
// columns (236 to 240), for 99% it is 586 columns (to 821), and for 100% it is 592 columns (to
// 827). A last_lit of 235 means no column is lit.
TEST_F(Frames, ProgressBarWidth) {
    s_.step = 3;
    s_.busy = true;
    struct Case {
        int progress, last_lit;  // last bar column, or 235 for none
    } cases[] = {{0, 235}, {1, 240}, {50, 531}, {99, 821}, {100, 827}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        s_.progress = c.progress;
        frame();
        const Px bar{45, 145, 110}, box{16, 15, 24};
        EXPECT_EQ(at(236, 121), c.last_lit >= 236 ? bar : box);
        EXPECT_EQ(at(c.last_lit, 121), (c.last_lit >= 236 ? bar : box));
        EXPECT_EQ(at(c.last_lit + 1, 121), box);
        EXPECT_EQ(at(236, 141), c.last_lit >= 236 ? bar : box);
    }
    s_.busy = false;
}

TEST_F(Frames, LogKeepsTwelveLinesAndDrawsSixtyFour) {
    ::testing::internal::CaptureStdout();
    for (int i = 1; i <= 13; ++i) s_.add_log("line " + std::to_string(i));
    const std::string cut = std::string(62, 'x') + "...";
    s_.add_log(cut);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Vestrani3-Setup] line 1\n"), std::string::npos);
    EXPECT_NE(out.find("[Vestrani3-Setup] " + cut + "\n"), std::string::npos);
    ASSERT_EQ(s_.log_lines.size(), 12u);
    EXPECT_EQ(s_.log_lines.front(), "line 3");
    EXPECT_EQ(s_.status, cut);
    s_.step = 3;
    frame();
    // Status at (234, 94) and the last log line at (244, 172 + 18 * 11): the
    // 64th character ('.') is drawn, the 65th is not.
    const Px status{235, 235, 245}, log{185, 195, 210};
    // At scale 1 each character takes 9 pixels. The 64th starts at 234 + 63 * 9 = 801, and +3, +6
    // hits a lit pixel of its dot. The 65th cell, at 810, shows only the panel background.
    EXPECT_EQ(at(234 + 63 * 9 + 3, 94 + 6), status);
    EXPECT_EQ(at(234 + 64 * 9 + 3, 94 + 6), (Px{22, 21, 31}));
    EXPECT_EQ(at(244 + 63 * 9 + 3, 172 + 18 * 11 + 6), log);
    // The log box has its own darker background, {14, 13, 20}.
    EXPECT_EQ(at(244 + 64 * 9 + 3, 172 + 18 * 11 + 6), (Px{14, 13, 20}));
}

// Browser tests on step 1 with a populated Downloads folder under the temporary home.
class BrowserFrames : public Frames {
  protected:
    void SetUp() override {
        Frames::SetUp();
        // Eleven folders and a file: twelve entries with the parent in
        // installer mode.
        for (int i = 0; i < 11; ++i) fs::create_directories(home_ / ("Downloads/d" + std::to_string(i)));
        write_file(home_ / "Downloads/setup_vestrani_3.exe", "x");
        write_file(home_ / "Downloads/d0/inner.exe", "x");
        s_.step = 1;
    }
    static constexpr int kRowX = 300;
    // Rows are 27 pixels apart from y 88, and +2 lands inside a row: row_y(10) = 360.
    static int row_y(int j) { return 88 + 27 * j + 2; }
};

// This button opens the browser in installer mode at Downloads. It lists 13 entries: the parent,
// 11 folders and the installer file.
TEST_F(BrowserFrames, StepOneButtonsOpenTheBrowser) {
    frame(235, 167, true);
    ASSERT_TRUE(s_.browser.is_open);
    EXPECT_FALSE(s_.browser.folder_mode);
    EXPECT_EQ(s_.browser.path, (home_ / "Downloads").string());
    EXPECT_EQ(s_.browser.entries.size(), 13u);
    s_.browser.is_open = false;
    // The other button opens folder mode at HOME itself.
    frame(655, 195, true);
    ASSERT_TRUE(s_.browser.is_open);
    EXPECT_TRUE(s_.browser.folder_mode);
    EXPECT_EQ(s_.browser.path, home_.path().string());
    s_.browser.is_open = false;
    EXPECT_EQ(s_.source_path, "");
    // Re-Scan finds the installer in Downloads and sets it as the source without opening the
    // browser.
    frame(829, 195, true);  // Re-Scan Downloads
    EXPECT_EQ(s_.source_path, (home_ / "Downloads/setup_vestrani_3.exe").string());
    EXPECT_FALSE(s_.browser.is_open);
}

// Folder mode with the installer removed leaves 12 entries: the parent and 11 folders. Row 0 is
// the parent and row 1 is d0.
TEST_F(BrowserFrames, RowsScrollAndPicks) {
    fs::remove(home_ / "Downloads/setup_vestrani_3.exe");
    s_.browser.open((home_ / "Downloads").string(), true);
    ASSERT_EQ(s_.browser.entries.size(), 12u);
    frame(kRowX, row_y(0));
    EXPECT_EQ(at(239, 89), (Px{50, 48, 70}));  // hover band
    EXPECT_EQ(at(239, row_y(1)), (Px{16, 15, 24}));
    // The footer is disabled while the browser is open.
    EXPECT_EQ(at(638, 479), (Px{42, 42, 54}));
    // With the browser open, a click on Next neither advances the step nor closes the browser.
    frame(640, 480, true);
    EXPECT_EQ(s_.step, 1);
    EXPECT_TRUE(s_.browser.is_open);

    // Scroll Down works once; the wheel reaches one entry further.
    frame(363, 403, true);
    // With 12 entries the Scroll Down button stops at 1, while the wheel (negative is down) stops
    // at 2. At scroll 2, entries 2 to 11 fill rows 0 to 9, so row 10 stays empty.
    EXPECT_EQ(s_.browser.scroll, 1);
    frame(363, 403, true);
    EXPECT_EQ(s_.browser.scroll, 1);
    wizard_browser_wheel(s_.browser, -1);
    EXPECT_EQ(s_.browser.scroll, 2);
    wizard_browser_wheel(s_.browser, -1);
    EXPECT_EQ(s_.browser.scroll, 2);
    frame(kRowX, row_y(10));
    EXPECT_EQ(at(239, row_y(10)), (Px{16, 15, 24})) << "the last row stays empty";
    frame(235, 403, true);  // Scroll Up
    EXPECT_EQ(s_.browser.scroll, 1);
    wizard_browser_wheel(s_.browser, 1);
    wizard_browser_wheel(s_.browser, 1);
    EXPECT_EQ(s_.browser.scroll, 0);

    // Into d0 (row 1), up again through the parent row.
    frame(kRowX, row_y(1), true);
    EXPECT_EQ(s_.browser.path, (home_ / "Downloads/d0").string());
    // d0 holds only inner.exe, which folder mode does not list, so only the parent row remains.
    EXPECT_EQ(s_.browser.entries.size(), 1u) << "folder mode lists no files";
    frame(kRowX, row_y(0), true);
    EXPECT_EQ(s_.browser.path, (home_ / "Downloads").string());
    // Use This Folder.
    frame(491, 403, true);
    EXPECT_FALSE(s_.browser.is_open);
    EXPECT_EQ(s_.source_path, (home_ / "Downloads").string());
    EXPECT_FALSE(s_.source_is_installer);
}

TEST_F(BrowserFrames, InstallerModePicksAFile) {
    // Installer mode lists the file as well: 13 entries.
    s_.browser.open((home_ / "Downloads").string(), false);
    ASSERT_EQ(s_.browser.entries.size(), 13u);
    // "Use This Folder" is neither drawn nor usable in installer mode.
    frame(491, 403, true);
    EXPECT_TRUE(s_.browser.is_open);
    // Back closes and keeps the selection.
    s_.source_path = "/kept";
    // This is the browser's Back button, not the footer's.
    frame(665, 403, true);
    EXPECT_FALSE(s_.browser.is_open);
    EXPECT_EQ(s_.source_path, "/kept");
    s_.browser.open((home_ / "Downloads").string(), false);
    frame(363, 403, true);
    frame(363, 403, true);
    // With 13 entries the button now reaches scroll 2, one step further than in folder mode. Row
    // 10 then shows entry 12, the installer file.
    EXPECT_EQ(s_.browser.scroll, 2);  // 13 entries: two turns of Scroll Down
    frame(kRowX, row_y(10), true);    // entry 12, the file
    EXPECT_FALSE(s_.browser.is_open);
    EXPECT_EQ(s_.source_path, (home_ / "Downloads/setup_vestrani_3.exe").string());
    EXPECT_TRUE(s_.source_is_installer);
    EXPECT_EQ(s_.step, 1) << "the click is not passed on to the footer";
}

// An 80-character name: the row is cut as a whole to 62 characters and
// "...", so that its last dot ends inside the list box (x 234 to 829).
TEST_F(BrowserFrames, LongNamesEndInsideTheListBox) {
    // The two 80-character entries plus the parent make three rows.
    const fs::path dir = home_ / "long";
    fs::create_directories(dir / std::string(80, 'M'));
    write_file(dir / std::string(80, 'W'), "x");
    s_.browser.open(dir.string(), false);
    ASSERT_EQ(s_.browser.entries.size(), 3u);
    frame();
    const Px box{16, 15, 24}, edge{95, 90, 120};
    for (int j : {1, 2}) {
        SCOPED_TRACE(j);
        // Rows 1 and 2 are drawn in different inks, and each row is checked only against its own.
        const Px ink = j == 1 ? Px{225, 175, 110} : Px{145, 225, 185};
        // Text sits 8 pixels below the row top. The x position on the next line puts character k
        // at 246 + 9 * k.
        const int y0 = 88 + 27 * j + 8;
        // Characters 62, 63 and 64 are dots: columns 3 and 4 of rows 6 and 7.
        for (int k = 62; k < 65; ++k) {
            const int x = 246 + 9 * k;
            EXPECT_EQ(at(x + 3, y0 + 6), ink) << k;
            EXPECT_EQ(at(x + 4, y0 + 7), ink) << k;
            EXPECT_EQ(at(x + 2, y0 + 6), box) << k;
            EXPECT_EQ(at(x + 5, y0 + 7), box) << k;
            EXPECT_EQ(at(x + 3, y0 + 5), box) << k;
        }
        // Column 829 keeps the list box edge colour across the text height, and no ink appears
        // from 827 to the window's right edge.
        for (int y = y0; y < y0 + 8; ++y) {
            EXPECT_EQ(at(829, y), edge) << y;
            for (int x = 827; x < kWindowWidth; ++x) ASSERT_NE(at(x, y), ink) << x << "," << y;
        }
    }
    // Optional: saves the frame as a BMP in the given directory for inspection.
    if (const char* keep = std::getenv("SETUP_TEST_KEEP_SHOTS"))
        SDL_SaveBMP(surface_, (std::string(keep) + "/long-names.bmp").c_str());
}

// After a failed install the Installing step shows the failure: its own
// heading, the status and the error line in red, a red bar where it
// stopped, and only Cancel enabled.
TEST_F(Frames, FailedInstallSaysSo) {
    // The install runs against a stub found through PATH. It prints two lines of output and exits
    // with status 2, using a local package directory.
    TempDir log;
    write_file(home_ / "output", "checking the game files\ncopying\n");
    env_.set("PATH", stub_path());
    env_.set("STUB_LOG", log.path().string());
    env_.set("STUB_OUTPUT", (home_ / "output").string());
    env_.set("STUB_EXIT", "2");
    env_.set("STUB_KILL", std::nullopt);
    env_.set("STUB_SLEEP", std::nullopt);
    env_.set("VESTRANI3_PKG_DIR", make_local_package(home_ / "pkg").string());
    s_.source_path = "/g/setup_vestrani_3.exe";
    s_.step = 3;
    ::testing::internal::CaptureStdout();
    // Runs the install synchronously on the test thread. Its log lines go to stdout and are
    // discarded here.
    install_worker(s_);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(s_.step, 3);
    // The failed run leaves step at 3 and progress at 78.
    ASSERT_EQ(s_.progress, 78);
    frame(760, 480);
    const Px red{235, 110, 110};
    // Somewhere in a row of text, a pixel of this colour.
    auto row_has = [&](int y, Px c) {
        for (int yy = y; yy < y + 8; ++yy)
            for (int x = 234; x < 830; ++x)
                if (at(x, yy) == c) return true;
        return false;
    };
    EXPECT_TRUE(row_has(38, red)) << "subtitle";
    EXPECT_FALSE(row_has(38, Px{165, 165, 182})) << "the waiting subtitle";
    EXPECT_TRUE(row_has(94, red)) << "status";
    EXPECT_TRUE(row_has(172 + 18 * 4, red)) << "the error line, fifth in the log";
    EXPECT_FALSE(row_has(172 + 18 * 3, red)) << "a line of the script's output";
    // 78 % of 592 is 461: columns 236 to 696.
    EXPECT_EQ(at(236, 121), (Px{160, 55, 55}));
    EXPECT_EQ(at(696, 141), (Px{160, 55, 55}));
    EXPECT_EQ(at(697, 121), (Px{16, 15, 24}));
    EXPECT_EQ(at(532, 479), (Px{42, 42, 54}));  // Back
    EXPECT_EQ(at(638, 479), (Px{42, 42, 54}));  // Next
    EXPECT_EQ(at(750, 479), (Px{64, 64, 82}));  // Cancel, hovered
    if (const char* keep = std::getenv("SETUP_TEST_KEEP_SHOTS"))
        SDL_SaveBMP(surface_, (std::string(keep) + "/failed.bmp").c_str());
    // Next does nothing after the failure; Cancel quits.
    FrameInput in = frame(640, 480, true);
    EXPECT_FALSE(in.quit);
    EXPECT_EQ(s_.step, 3);
    in = frame(760, 480, true);
    EXPECT_TRUE(in.quit);
}

// Finish with "launch now" ticked and no game to start says so on standard
// error, and the program's exit status says so too.
TEST_F(Frames, FinishSaysWhenTheGameCannotStart) {
    // A missing launcher gives ENOENT. One written without execute permission gives EACCES. Both
    // make Finish quit with exit status 1 and print the exact message to standard error.
    const fs::path launcher = home_ / ".local/bin/vestrani3-native-port";
    struct Case {
        bool present;
        int error;
    } cases[] = {{false, ENOENT}, {true, EACCES}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        if (c.present) write_file(launcher, "#!/bin/sh\n");  // not executable
        s_.step = 4;
        s_.launch_now = true;
        ::testing::internal::CaptureStderr();
        const FrameInput in = frame(640, 480, true);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(in.quit);
        EXPECT_EQ(in.exit_status, 1);
        EXPECT_EQ(err, "Vestrani3-Setup: cannot start the game '" + launcher.string() + "': " + std::strerror(c.error) +
                           "\n");
    }
}

// The launcher's path is built from HOME: the bytes a terminal acts on are
// quoted escaped, UTF-8 stays readable.
TEST_F(Frames, FinishQuotesTheLauncherEscaped) {
    // HOME mixes control bytes and UTF-8. The expected message spells out, byte for byte, which
    // bytes appear escaped and which pass through.
    const std::string home = home_.path().string() + "/h\x1b]0;t\x07\n\xc2\x9b\x9b\xc3\xa9";
    env_.set("HOME", home);
    s_.step = 4;
    s_.launch_now = true;
    ::testing::internal::CaptureStderr();
    const FrameInput in = frame(640, 480, true);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(in.exit_status, 1);
    EXPECT_EQ(err, "Vestrani3-Setup: cannot start the game '" + home_.path().string() +
                       "/h\\x1b]0;t\\x07\\n\\xc2\\x9b\\x9b\xc3\xa9/.local/bin/vestrani3-native-port': " +
                       std::strerror(ENOENT) + "\n");
}

// Next on step 2 starts the install and returns right away, with step at 3 or 4. step is read with
// load() because another thread may set it. Frames keep being drawn every 5 ms until busy clears,
// for at most 20 seconds.
TEST_F(Frames, InstallRunsOnItsOwnThreadAndFinishStartsTheGame) {
    TempDir log;
    env_.set("PATH", stub_path());
    env_.set("STUB_LOG", log.path().string());
    env_.set("STUB_OUTPUT", std::nullopt);
    env_.set("STUB_EXIT", std::nullopt);
    env_.set("STUB_KILL", std::nullopt);
    env_.set("STUB_SLEEP", std::nullopt);
    env_.set("VESTRANI3_PKG_DIR", make_local_package(home_ / "pkg").string());
    s_.step = 2;
    s_.source_path = "/g/setup_vestrani_3.exe";
    frame(640, 480, true);
    EXPECT_EQ(s_.step.load() == 3 || s_.step.load() == 4, true);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (s_.busy && std::chrono::steady_clock::now() < end) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(s_.busy);
    EXPECT_EQ(s_.step, 4);
    EXPECT_TRUE(s_.succeeded);
    // The stub records its arguments in install.args, which shows the installer was run.
    EXPECT_TRUE(fs::exists(log / "install.args"));

    // Finish starts the launcher in the (oddly named) home without a shell.
    TempDir odd;
    // A home path full of shell syntax. The launcher writes its own $0 to STUB_LOG/launched, so
    // the path it was started as can be compared byte for byte.
    const fs::path home = odd / "my home $(touch PWNED) `x`";
    write_file(home / ".local/bin/vestrani3-native-port", "#!/bin/sh\nprintf '%s' \"$0\" > \"$STUB_LOG/launched\"\n",
               fs::perms::owner_all);
    env_.set("HOME", home.string());
    s_.launch_now = false;
    FrameInput in = frame(640, 480, true);
    EXPECT_TRUE(in.quit);
    // With launch_now off, Finish still quits, and after 300 ms no launch has been recorded.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(log / "launched"));
    s_.launch_now = true;
    in = frame(640, 480, true);
    EXPECT_TRUE(in.quit);
    // With launch_now on, the recorded $0 equals the literal path. No file named by the embedded
    // command appears in the working directory, so no shell expanded the path.
    EXPECT_EQ(wait_for_text(log / "launched", 10), (home / ".local/bin/vestrani3-native-port").string());
    EXPECT_FALSE(fs::exists("PWNED"));
}

}  // namespace
