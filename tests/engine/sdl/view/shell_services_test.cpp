// The shell's SDL services on SDL's dummy video driver (software renderer)
// and virtual joysticks: what reaches the screen is read back from the
// renderer at exact pixels.
#include "engine/sdl/view/shell_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

class ShellServices : public ::testing::Test {
  protected:
    void SetUp() override {
        // The driver has to be chosen before SDL_Init reads it, and the overwrite flag of 1
        // replaces any SDL_VIDEODRIVER already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        // The pads are closed while SDL is still initialised, so any controllers and joysticks
        // they hold are released before SDL_Quit tears the subsystems down.
        toskavel_pads_close();
        SDL_Quit();
    }
};

// Holds a hidden window of any size with a software renderer and a 640 x 480 ABGR8888 streaming
// texture, plus a 640 x 480 frame of one-byte palette indices and a scratch buffer of 32-bit
// texels that uploads may use.
struct Screen {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480);
    std::vector<uint32_t> texels = std::vector<uint32_t>(640 * 480);
    // Both the pixel pointer and the palette start empty; the constructor points the frame at this
    // Screen's own pixels vector, and the palette bytes stay zero until a test fills them.
    toskavel_shell_frame frame{640, 480, nullptr, {}};

    Screen(int w, int h) {
        window = SDL_CreateWindow("t", 0, 0, w, h, SDL_WINDOW_HIDDEN);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
        frame.pixels = pixels.data();
    }
    // Destroys everything in the reverse order of creation: the texture, then the renderer that
    // owns it, then the window.
    ~Screen() {
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
    }
    // The colour on screen at (x, y) as 0xRRGGBB.
    uint32_t at(int x, int y) const {
        // RGB888 is a 32-bit word with an unused top byte, so the mask keeps only red, green and
        // blue; a pure red pixel reads 0xFF0000 whatever the top byte holds.
        uint32_t pixel = 0;
        SDL_Rect r{x, y, 1, 1};
        SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_RGB888, &pixel, 4);
        return pixel & 0xFFFFFFu;
    }
    // Packs the entry's three bytes in the same 0xRRGGBB layout as at(), so screen colours compare
    // directly; palette bytes 10, 20, 30 give 0x0A141E.
    uint32_t palette_rgb(uint8_t index) const {
        const uint8_t* p = frame.palette + 3 * index;
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
};

// Uses a 1000 x 700 window, larger than the frame, so the present must scale and centre the
// picture with black margins; both scaling modes are checked against the layout that
// toskavel_present_for_window reports.
TEST_F(ShellServices, FramePresentedCentredAndScaled) {
    Screen s(1000, 700);
    ASSERT_NE(s.texture, nullptr) << SDL_GetError();
    toskavel_test_image_fill(&s.frame);
    for (toskavel_scaling scaling : {TOSKAVEL_SCALING_NEAREST, TOSKAVEL_SCALING_INTEGER}) {
        toskavel_shell shell{s.window, s.renderer, s.texture, &s.frame, s.texels.data(), scaling};
        toskavel_present_frame(&shell);
        // The layout is recomputed from the same window and renderer, so its offsets and scaled
        // size describe what the present just drew.
        const toskavel_present p = toskavel_present_for_window(s.window, s.renderer, 640, 480, scaling);
        // Black outside the image, the frame's pixel at every logical centre.
        EXPECT_EQ(s.at(p.offset_x - 1, 350), 0u);
        // This is the first column past the picture's right edge, which must still be margin
        // black.
        EXPECT_EQ(s.at(p.offset_x + p.scaled_width, 350), 0u);
        // Samples the middle of every 16 x 16 cell, 40 x 30 points per scaling mode, so no sample
        // lies on the edge between two logical pixels.
        for (int ly = 8; ly < 480; ly += 16) {
            for (int lx = 8; lx < 640; lx += 16) {
                int x = 0, y = 0;
                toskavel_present_to_window(&p, lx, ly, &x, &y);
                ASSERT_EQ(s.at(x, y), s.palette_rgb(s.pixels[ly * 640 + lx])) << lx << "," << ly;
                // The point and the pixel drawn there agree.
                int bx = 0, by = 0;
                // Mapping the window point back must succeed and give the logical pixel it came
                // from, so pointer input and drawing agree at every sample.
                ASSERT_EQ(toskavel_present_window_to_logical(s.window, s.renderer, 640, 480, scaling, x, y, &bx, &by),
                          1);
                ASSERT_EQ(bx, lx);
                ASSERT_EQ(by, ly);
            }
        }
    }
    // A window point in the margin is refused with 0, and both outputs are set to -1 rather than
    // left as they were.
    int lx = 0, ly = 0;
    EXPECT_EQ(
        toskavel_present_window_to_logical(s.window, s.renderer, 640, 480, TOSKAVEL_SCALING_NEAREST, 5, 5, &lx, &ly),
        0);
    EXPECT_EQ(lx, -1);
    EXPECT_EQ(ly, -1);
    // Touch positions are normalised, so 0.5, 0.5 lands on the frame's centre: 640 × 0.5 = 320 and
    // 480 × 0.5 = 240.
    EXPECT_EQ(toskavel_present_touch_to_logical(s.window, s.renderer, 640, 480, TOSKAVEL_SCALING_NEAREST, &lx, &ly,
                                                0.5f, 0.5f),
              1);
    EXPECT_EQ(lx, 320);
    EXPECT_EQ(ly, 240);
}

TEST_F(ShellServices, UploadOfOneRectangle) {
    Screen s(640, 480);
    toskavel_test_image_fill(&s.frame);
    toskavel_shell shell{s.window, s.renderer, s.texture, &s.frame, s.texels.data(), TOSKAVEL_SCALING_NEAREST};
    // A full present first puts the whole test image into the texture, so any pixel the later
    // upload leaves alone still shows the test image.
    toskavel_present_frame(&shell);
    // Change the frame everywhere, upload only a rectangle partly off the frame.
    std::fill(s.pixels.begin(), s.pixels.end(), uint8_t{200});
    // The 100 x 100 rectangle at (600, 470) is clipped to columns 600–639 and rows 470–479, which
    // is 40 x 10 pixels, and the call still returns 0.
    ASSERT_EQ(toskavel_present_upload(s.texture, &s.frame, 600, 470, 100, 100, s.texels.data()), 0);
    SDL_RenderClear(s.renderer);
    // The window matches the texture's size, so the texture is copied one to one and window pixels
    // are frame pixels.
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    EXPECT_EQ(s.at(600, 470), s.palette_rgb(200));
    EXPECT_EQ(s.at(639, 479), s.palette_rgb(200));
    // Column 599 lies just outside the rectangle and keeps the test image, whose index there is
    // (470 >> 4) ^ (599 >> 4) = 29 ^ 37 = 56.
    EXPECT_EQ(s.at(599, 470), s.palette_rgb(static_cast<uint8_t>((470 >> 4) ^ (599 >> 4))));
    // A rectangle wholly to the right of the frame, and one of zero width, are accepted with 0 and
    // write nothing.
    EXPECT_EQ(toskavel_present_upload(s.texture, &s.frame, 700, 0, 10, 10, s.texels.data()), 0);
    EXPECT_EQ(toskavel_present_upload(s.texture, &s.frame, 0, 0, 0, 10, s.texels.data()), 0);
}

// The upload as it was first written, kept as the model: each texel built
// from the palette's bytes, the rectangle clipped to the frame.
void model_upload(const toskavel_shell_frame& f, int x, int y, int w, int h, std::vector<uint32_t>& texture) {
    // Clamps each side to the frame, and a negative width or height counts as 0; for example x =
    // -20 with w = 48 covers columns 0 to 27, and y = 470 with h = 48 covers rows 470 to 479.
    for (int row = std::max(y, 0); row < std::min(y + std::max(h, 0), f.height); ++row) {
        for (int col = std::max(x, 0); col < std::min(x + std::max(w, 0), f.width); ++col) {
            const uint8_t* rgb = f.palette + 3 * f.pixels[row * f.width + col];
            // Alpha goes in the top byte, then blue, green and red in the low byte, which is the
            // ABGR8888 word layout that read_output also uses.
            texture[row * f.width + col] =
                0xFF000000u | static_cast<uint32_t>(rgb[2]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[0];
        }
    }
}

// The whole output as ABGR8888 words.
std::vector<uint32_t> read_output(SDL_Renderer* renderer, int w, int h) {
    // The size is computed in size_t, so w × h is not formed as an int product.
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    // The pitch is four bytes per pixel, with no padding between rows.
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, out.data(), 4 * w);
    return out;
}

void randomise(Screen& s, std::mt19937& rng) {
    // Each index and each palette byte takes the low byte of the generator's 32-bit output.
    for (uint8_t& p : s.pixels) p = static_cast<uint8_t>(rng());
    for (uint8_t& c : s.frame.palette) c = static_cast<uint8_t>(rng());
}

TEST_F(ShellServices, UploadMatchesThePerPixelModelForEveryRectangle) {
    // A streaming texture is written in place; a static one cannot be locked
    // and goes through the texels and SDL_UpdateTexture.
    for (const int access : {SDL_TEXTUREACCESS_STREAMING, SDL_TEXTUREACCESS_STATIC}) {
        Screen s(640, 480);
        // Replaces the constructor's streaming texture with one of the access mode under test, at
        // the same size and format.
        SDL_DestroyTexture(s.texture);
        s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ABGR8888, access, 640, 480);
        ASSERT_NE(s.texture, nullptr) << SDL_GetError();
        // The seed differs between the two access modes but is fixed for each, so a failing
        // rectangle recurs on every run.
        std::mt19937 rng(static_cast<uint32_t>(access) + 11);
        std::vector<uint32_t> want(640 * 480);
        randomise(s, rng);
        ASSERT_EQ(toskavel_present_upload(s.texture, &s.frame, 0, 0, 640, 480, s.texels.data()), 0);
        // The texture and the model both start from the same full upload, so pixels outside each
        // later rectangle must agree between them.
        model_upload(s.frame, 0, 0, 640, 480, want);
        // Rectangles inside, across every edge and corner, beyond the frame
        // and empty, then random ones.
        std::vector<std::array<int, 4>> rects = {
            {200, 150, 48, 48}, {-20, 100, 48, 48}, {620, 100, 48, 48}, {300, -30, 48, 48},
            {300, 460, 48, 48}, {-5, -5, 700, 500}, {639, 479, 1, 1},   {0, 0, 1, 480},
            {700, 0, 10, 10},   {0, 0, 0, 10},      {10, 10, -4, 20},   {0, 0, 640, 480},
        };
        // Random rectangles start anywhere from -60 to 699 across and -60 to 539 down, with sizes
        // 0 to 199, so many of them cross an edge or are empty.
        for (int i = 0; i < 40; ++i)
            rects.push_back({static_cast<int>(rng() % 760) - 60, static_cast<int>(rng() % 600) - 60,
                             static_cast<int>(rng() % 200), static_cast<int>(rng() % 200)});
        for (const auto& r : rects) {
            // Fresh pixels and a fresh palette before each upload make a texel written outside the
            // rectangle, or missed inside it, almost certainly differ from the model.
            randomise(s, rng);
            ASSERT_EQ(toskavel_present_upload(s.texture, &s.frame, r[0], r[1], r[2], r[3], s.texels.data()), 0);
            model_upload(s.frame, r[0], r[1], r[2], r[3], want);
            SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
            SDL_RenderClear(s.renderer);
            SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
            const std::vector<uint32_t> got = read_output(s.renderer, 640, 480);
            // Compares the whole 640 x 480 output, not just the rectangle, so writes beyond the
            // clip are caught too.
            ASSERT_TRUE(got == want) << "access " << access << " rectangle " << r[0] << "," << r[1] << " " << r[2]
                                     << "x" << r[3];
        }
    }
}

// What the present looked like when it cleared the whole output first.
std::vector<uint32_t> present_with_whole_clear(const Screen& s, toskavel_scaling scaling, int w, int h) {
    // This is the reference output: the whole window cleared black, then the texture drawn into
    // the present's rectangle.
    const toskavel_present p = toskavel_present_for_window(s.window, s.renderer, 640, 480, scaling);
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    const SDL_Rect dst{p.offset_x, p.offset_y, p.scaled_width, p.scaled_height};
    SDL_RenderCopy(s.renderer, s.texture, nullptr, &dst);
    return read_output(s.renderer, w, h);
}

// The present under test must give exactly the reference output for windows with margins on each
// pair of sides, with no margin, and for a picture larger than the window, in either scaling mode.
TEST_F(ShellServices, PresentClearsTheMarginsAndNothingElseDiffers) {
    struct Case {
        int w, h;
        toskavel_scaling scaling;
    };
    // Margins left and right, above and below, on all four sides, none, and
    // a picture larger than the window.
    const Case cases[] = {
        {1000, 700, TOSKAVEL_SCALING_NEAREST}, {1000, 600, TOSKAVEL_SCALING_NEAREST},
        {700, 1000, TOSKAVEL_SCALING_INTEGER}, {1280, 960, TOSKAVEL_SCALING_NEAREST},
        {640, 480, TOSKAVEL_SCALING_INTEGER},  {600, 400, TOSKAVEL_SCALING_INTEGER},
    };
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        Screen s(c.w, c.h);
        toskavel_shell shell{s.window, s.renderer, s.texture, &s.frame, s.texels.data(), c.scaling};
        // Two frames per window, so the second present is drawn over an output that already holds
        // a frame.
        for (int frame = 0; frame < 2; ++frame) {
            randomise(s, rng);
            ASSERT_EQ(toskavel_present_upload(s.texture, &s.frame, 0, 0, 640, 480, s.texels.data()), 0);
            const std::vector<uint32_t> want = present_with_whole_clear(s, c.scaling, c.w, c.h);
            // Whatever the output held before (a frame, or stale colour) must
            // not show in the margins.
            SDL_SetRenderDrawColor(s.renderer, 255, 0, 0, 255);
            // Filling the output red makes any margin pixel the present fails to clear differ from
            // the black reference.
            SDL_RenderClear(s.renderer);
            toskavel_present_frame(&shell);
            const std::vector<uint32_t> got = read_output(s.renderer, c.w, c.h);
            ASSERT_EQ(got.size(), want.size());
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < got.size(); ++i)
                if (got[i] != want[i] && differ++ == 0) first = i;
            // The first differing index is turned back into coordinates: index % w is x and index
            // / w is y.
            EXPECT_EQ(differ, 0u) << c.w << "x" << c.h << " frame " << frame << ": first at (" << first % c.w << ", "
                                  << first / c.w << ")";
        }
    }
}

// A controller button event fills the cbutton member, and every other type fills jbutton; both get
// the device id and the button number.
SDL_Event button_event(uint32_t type, SDL_JoystickID which, uint8_t button) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_CONTROLLERBUTTONDOWN) {
        e.cbutton.which = which;
        e.cbutton.button = button;
    } else {
        e.jbutton.which = which;
        e.jbutton.button = button;
    }
    return e;
}

TEST_F(ShellServices, NavigationFlags) {
    struct Case {
        uint32_t type;
        uint8_t button;
        // A pointer to a member lets each case name the single field it expects to be set.
        int32_t toskavel_nav::*flag;
        int32_t value;
    };
    const Case cases[] = {
        {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A, &toskavel_nav::confirm, 1},
        {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B, &toskavel_nav::back, 1},
        {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_X, &toskavel_nav::x_button, 1},
        {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_Y, &toskavel_nav::y_button, 1},
        {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_BACK, &toskavel_nav::select, 1},
        {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_GUIDE, &toskavel_nav::select, 1},
        {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START, &toskavel_nav::start, 1},
        {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, &toskavel_nav::left_shoulder, 1},
        {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, &toskavel_nav::right_shoulder, 1},
        {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_UP, &toskavel_nav::dy, -1},
        {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN, &toskavel_nav::dy, 1},
        {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT, &toskavel_nav::dx, -1},
        {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, &toskavel_nav::dx, 1},
        {SDL_JOYBUTTONDOWN, 0, &toskavel_nav::confirm, 1},
        {SDL_JOYBUTTONDOWN, 1, &toskavel_nav::back, 1},
        {SDL_JOYBUTTONDOWN, 2, &toskavel_nav::x_button, 1},
        {SDL_JOYBUTTONDOWN, 3, &toskavel_nav::y_button, 1},
        {SDL_JOYBUTTONDOWN, 4, &toskavel_nav::left_shoulder, 1},
        {SDL_JOYBUTTONDOWN, 5, &toskavel_nav::right_shoulder, 1},
        {SDL_JOYBUTTONDOWN, 6, &toskavel_nav::select, 1},
        {SDL_JOYBUTTONDOWN, 7, &toskavel_nav::start, 1},
    };
    for (const Case& c : cases) {
        toskavel_nav nav{};
        // Back is preset to 5, so the B-button case, which expects 1, still fails if the field is
        // not cleared first.
        nav.back = 5;  // cleared by every call
        const SDL_Event e = button_event(c.type, 77, c.button);
        ASSERT_EQ(toskavel_pads_nav_event(&e, &nav), 1) << int(c.button);
        toskavel_nav want{};
        want.*c.flag = c.value;
        // The whole struct is compared, so a case passes only when exactly the named field holds
        // its value and every other field is zero.
        EXPECT_EQ(std::memcmp(&nav, &want, sizeof nav), 0) << "type " << c.type << " button " << int(c.button);
    }
    toskavel_nav nav{};
    // Joystick buttons are mapped only from 0 to 7, so button 8 is refused with 0, as is a click
    // of the left stick on a controller.
    SDL_Event e = button_event(SDL_JOYBUTTONDOWN, 77, 8);
    EXPECT_EQ(toskavel_pads_nav_event(&e, &nav), 0);
    e = button_event(SDL_CONTROLLERBUTTONDOWN, 77, SDL_CONTROLLER_BUTTON_LEFTSTICK);
    EXPECT_EQ(toskavel_pads_nav_event(&e, &nav), 0);
    // Hats: the first of up, down, left, right that the value holds.
    const std::pair<uint8_t, std::pair<int, int>> hats[] = {
        {SDL_HAT_UP, {0, -1}},   {SDL_HAT_DOWN, {0, 1}},    {SDL_HAT_LEFT, {-1, 0}},
        {SDL_HAT_RIGHT, {1, 0}}, {SDL_HAT_LEFTUP, {0, -1}}, {SDL_HAT_RIGHTDOWN, {0, 1}},
    };
    // The same nav is reused across hats, so each hat event must set both dx and dy; LEFTUP yields
    // up and RIGHTDOWN yields down because up and down are tried before left and right.
    for (const auto& [value, d] : hats) {
        SDL_Event h{};
        h.type = SDL_JOYHATMOTION;
        h.jhat.which = 77;
        h.jhat.value = value;
        ASSERT_EQ(toskavel_pads_nav_event(&h, &nav), 1);
        EXPECT_EQ(nav.dx, d.first);
        EXPECT_EQ(nav.dy, d.second);
    }
    SDL_Event centred{};
    centred.type = SDL_JOYHATMOTION;
    centred.jhat.value = SDL_HAT_CENTERED;
    // A centred hat gives no direction, so the call returns 0.
    EXPECT_EQ(toskavel_pads_nav_event(&centred, &nav), 0);
}

SDL_Event motion(int x, int y, int xrel, int yrel, uint32_t state = 0, uint32_t which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    e.motion.state = state;
    e.motion.which = which;
    return e;
}

TEST_F(ShellServices, MouseMotionJudgement) {
    toskavel_shell_input* input = toskavel_shell_input_state();
    input->motion_seen = 0;
    input->last_touch_ms = 0;
    input->start_ms = SDL_GetTicks();
    // Position and relative motion are equal here, as in the first motion a window receives.
    SDL_Event e = motion(10, 10, 10, 10);  // the window's first, synthetic-looking motion
    EXPECT_EQ(toskavel_pointer_motion_accept(&e), 0);
    // A motion with zero relative movement is refused.
    e = motion(10, 10, 0, 0, 0);
    EXPECT_EQ(toskavel_pointer_motion_accept(&e), 0);
    // Motion that SDL generates from a touch carries SDL_TOUCH_MOUSEID and is refused.
    e = motion(10, 10, 1, 1, 0, SDL_TOUCH_MOUSEID);
    EXPECT_EQ(toskavel_pointer_motion_accept(&e), 0);
    // With the left button held, the same synthetic-looking motion is accepted.
    e = motion(10, 10, 10, 10, SDL_BUTTON_LMASK);
    EXPECT_EQ(toskavel_pointer_motion_accept(&e), 1);
    // Once a motion has been accepted, the event that was refused at the start is accepted too.
    e = motion(10, 10, 10, 10);
    EXPECT_EQ(toskavel_pointer_motion_accept(&e), 1);
    // Taking the max with 1 keeps the stamp non-zero even at tick 0, because a zero stamp is what
    // these tests use for no touch.
    input->last_touch_ms = std::max<uint32_t>(SDL_GetTicks(), 1);
    EXPECT_EQ(toskavel_pointer_motion_accept(&e), 0);
    input->last_touch_ms = 0;
    input->motion_seen = 0;
    // With motion_seen reset, a first motion whose position differs from its relative move is
    // accepted.
    e = motion(50, 10, 3, 0);  // position differs from its motion: a real move
    EXPECT_EQ(toskavel_pointer_motion_accept(&e), 1);
}

// The keys that answer a screen act once a press: their repeats are the
// ones the menus, the setup screen and the game drop; the arrows and the
// letters the menus move with repeat as they come.
TEST_F(ShellServices, RepeatsOfTheKeysThatAnswerAScreen) {
    const struct {
        SDL_Keycode key;
        int repeat;
        int32_t dropped;
    } cases[] = {
        {SDLK_RETURN, 1, 1}, {SDLK_KP_ENTER, 1, 1}, {SDLK_SPACE, 1, 1},  {SDLK_ESCAPE, 1, 1},
        {SDLK_RETURN, 0, 0}, {SDLK_SPACE, 0, 0},    {SDLK_ESCAPE, 0, 0}, {SDLK_DOWN, 1, 0},
        {SDLK_s, 1, 0},      {SDLK_a, 1, 0},        {SDLK_TAB, 1, 0},
    };
    for (const auto& c : cases) {
        // Names the key, and whether it is a repeat, in any failure message.
        SCOPED_TRACE(std::string(SDL_GetKeyName(c.key)) + (c.repeat ? " repeated" : ""));
        SDL_KeyboardEvent k{};
        k.type = SDL_KEYDOWN;
        k.state = SDL_PRESSED;
        k.repeat = static_cast<uint8_t>(c.repeat);
        k.keysym.sym = c.key;
        EXPECT_EQ(toskavel_key_repeated_answer(&k), c.dropped);
    }
    // A null event is treated as not dropped.
    EXPECT_EQ(toskavel_key_repeated_answer(nullptr), 0);
}

TEST_F(ShellServices, TouchGuardRightAfterStart) {
    toskavel_shell_input* input = toskavel_shell_input_state();
    input->last_touch_ms = 0;
    // A touch at tick 0 still counts: the next one at tick 0 or 100 is the
    // same tap seen twice, the one at 250 a new tap.
    EXPECT_EQ(toskavel_touch_accept(0, 250), 1);
    EXPECT_NE(input->last_touch_ms, 0u);
    EXPECT_EQ(toskavel_touch_accept(0, 250), 0);
    EXPECT_EQ(toskavel_touch_accept(100, 250), 0);
    // A touch at 251 is more than the 250 ms window after the last accepted one, so it counts as a
    // new tap.
    EXPECT_EQ(toskavel_touch_accept(251, 250), 1);
    // A stamp ahead of the clock is recent, not 49 days old.
    input->last_touch_ms = 5000;
    // The unsigned difference 4000 − 5000 wraps to nearly 2^32 ms, about 49.7 days, yet the touch
    // is still refused as recent.
    EXPECT_EQ(toskavel_touch_accept(4000, 250), 0);
    input->last_touch_ms = 0;
}

TEST_F(ShellServices, VirtualControllerDrivesThePointerAndComesBack) {
    // The test starts both subsystems itself, before the pads open, so closing the pads should not
    // stop them.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // The virtual device has every controller axis and button and no hats.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    toskavel_pads_open();
    toskavel_shell_input* input = toskavel_shell_input_state();
    // The pads may hold slot 0 as a game controller or as a plain joystick, and the underlying
    // joystick is fetched either way.
    SDL_Joystick* stick =
        input->controllers[0] ? SDL_GameControllerGetJoystick(input->controllers[0]) : input->joysticks[0];
    ASSERT_NE(stick, nullptr);
    // The outputs may be null, and a stick at rest reports nothing.
    EXPECT_EQ(toskavel_pads_stick_strongest(nullptr, nullptr), 0);
    SDL_JoystickSetVirtualAxis(stick, 0, 8500);
    // The virtual axis value reaches the joystick's state only after an update.
    SDL_JoystickUpdate();
    // Axis 0 at 8500 is still refused as too weak; at 32767 the stick reports full right and
    // nothing down.
    EXPECT_EQ(toskavel_pads_stick_strongest(nullptr, nullptr), 0);
    SDL_JoystickSetVirtualAxis(stick, 0, 32767);
    SDL_JoystickUpdate();
    int32_t x = 0, y = 0;
    ASSERT_EQ(toskavel_pads_stick_strongest(&x, &y), 1);
    EXPECT_EQ(x, 32767);
    EXPECT_EQ(y, 0);
    input->pointer = toskavel_stick_pointer{320.0f, 240.0f, 320, 240, 0, 0};
    ASSERT_EQ(toskavel_pads_stick_pointer(640, 480), 1);
    // 360 px/s over 16 ms is 5.76 px, so the float position becomes 325.76 and the integer one
    // 325.
    EXPECT_EQ(input->pointer.x, 325);  // 320 + 360 px/s × 16 ms

    // Unplugged and plugged back: the slot is freed and the device opens again.
    const SDL_JoystickID old_id = SDL_JoystickInstanceID(stick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    SDL_Event removed{};
    removed.type = SDL_JOYDEVICEREMOVED;
    removed.jdevice.which = old_id;
    toskavel_nav nav{};
    // The removal event is not a navigation event, so it returns 0, but it empties slot 0 for both
    // kinds of device.
    EXPECT_EQ(toskavel_pads_nav_event(&removed, &nav), 0);
    EXPECT_EQ(input->controllers[0], nullptr);
    EXPECT_EQ(input->joysticks[0], nullptr);
    const int again = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(again, 0);
    SDL_Event added{};
    added.type = SDL_JOYDEVICEADDED;
    // For an added device, the event carries the new device index, not an instance id.
    added.jdevice.which = again;
    toskavel_pads_nav_event(&added, &nav);
    EXPECT_TRUE(input->controllers[0] != nullptr || input->joysticks[0] != nullptr);
    toskavel_pads_close();
    // The pads started neither subsystem here, so SDL still has both.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK) & SDL_INIT_JOYSTICK, static_cast<uint32_t>(SDL_INIT_JOYSTICK));
}

}  // namespace
