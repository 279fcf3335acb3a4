// The windowed run's event rules, fed synthetic SDL events on the dummy
// video driver: keys, mouse buttons and motion, the wheel, fingers,
// controller buttons and a virtual joystick's hat, each against the command
// and the pointer, touch and ticker state the rule leaves. The expected
// values come from the controls as a player meets them (which key does
// what) and from the window geometry worked out by hand.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/sdl/view/shell_internal.h"

namespace {

constexpr uint32_t kNow = 100000;

class ShellEvents : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() {
        toskavel_pads_close();
        SDL_Quit();
    }

    void SetUp() override {
        run_ = std::make_unique<toskavel_shell_run>();
        run_->fs = &session_;  // a record the rules only test for presence
        run_->frame.width = 640;
        run_->frame.height = 480;
        run_->layout = toskavel_gameview_layout{1, 16, 52, 496, 408};
        window(1280, 960);
        toskavel_redraw_config rc{640, 480, 0};
        toskavel_redraw_init(&run_->redraw, &rc);
        toskavel_shell_ticker_init(run_.get(), kNow);
        toskavel_shell_input* input = toskavel_shell_input_state();
        input->pointer.visible = 0;
        input->last_touch_ms = 0;
        input->motion_seen = 1;  // the first-motion judgement is the services' own
    }
    void TearDown() override {
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        toskavel_pads_close();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // A window of w x h with as many output pixels, the frame fitted in.
    void window(int32_t w, int32_t h) {
        run_->window_w = run_->output_w = w;
        run_->window_h = run_->output_h = h;
        toskavel_present_params pp{640, 480, w, h, TOSKAVEL_SCALING_NEAREST, 0};
        toskavel_present_fit(&pp, &run_->present);
    }

    toskavel_shell_command rule(const SDL_Event& e, toskavel_shell_gate g = {}, uint32_t now = kNow) {
        toskavel_shell_command cmd;
        toskavel_shell_event_rule(run_.get(), &e, &g, now, &cmd);
        return cmd;
    }

    static SDL_Event key(SDL_Keycode sym, int repeat = 0, uint16_t mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.repeat = static_cast<uint8_t>(repeat);
        return e;
    }
    static SDL_Event pad(SDL_GameControllerButton b) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = static_cast<uint8_t>(b);
        return e;
    }
    static SDL_Event button(uint8_t which_button, int x, int y, uint32_t device = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = which_button;
        e.button.which = device;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = 3;
        e.motion.yrel = 1;
        return e;
    }
    static SDL_Event finger(uint32_t type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event wheel(int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        return e;
    }

    toskavel_frontend_session session_;
    std::unique_ptr<toskavel_shell_run> run_;
};

// What a command asks for, written out so a table can say it in one line.
std::string said(const toskavel_shell_command& c) {
    std::string s;
    auto add = [&](const std::string& part) { s += (s.empty() ? "" : " ") + part; };
    if (c.quit) add("quit");
    if (c.hud_key) add("key:" + std::to_string(c.hud_key));
    if (c.hud_button >= 0) add("button:" + std::to_string(c.hud_button));
    if (c.action) add("action:" + std::to_string(c.action));
    if (c.zoom) add("zoom:" + std::to_string(c.zoom));
    if (c.step) add("step:" + std::to_string(c.step_dx) + "," + std::to_string(c.step_dy));
    if (c.scroll_x_dir >= 0 || c.scroll_y_dir >= 0)
        add(std::string(c.scroll_is_key ? "keyscroll:" : "padscroll:") + std::to_string(c.scroll_x_dir) + "," +
            std::to_string(c.scroll_y_dir) + (c.scroll_repeat ? " repeat" : ""));
    if (c.next_stack) add("next");
    if (c.click)
        add(std::string(c.tap ? "tap:" : "click:") + std::to_string(c.click_x) + "," + std::to_string(c.click_y));
    if (c.hover) add("hover:" + std::to_string(c.hover_x) + "," + std::to_string(c.hover_y));
    if (c.pan) add("pan:" + std::to_string(c.pan_dx) + "," + std::to_string(c.pan_dy));
    if (c.save) add("save");
    if (c.save_nowhere) add("save-nowhere");
    return s;
}

constexpr toskavel_shell_gate kFree{0, 0, 0};
constexpr toskavel_shell_gate kDialog{1, 0, 1};
constexpr toskavel_shell_gate kBlocked{0, 0, 1};
constexpr toskavel_shell_gate kBanner{0, 1, 1};

TEST_F(ShellEvents, KeysOfTheGame) {
    struct Case {
        SDL_Keycode key;
        int repeat;
        toskavel_shell_gate gate;
        const char* want;
        uint16_t mod = KMOD_NONE;
    } cases[] = {
        {SDLK_ESCAPE, 0, kFree, "quit"},
        {SDLK_ESCAPE, 0, kDialog, "key:256"},
        {SDLK_TAB, 0, kFree, "key:257"},
        {SDLK_RETURN, 0, kFree, "key:258"},
        {SDLK_KP_ENTER, 0, kBanner, "key:258"},
        {SDLK_RETURN, 0, kFree, "key:258", KMOD_LCTRL | KMOD_SHIFT},
        // Alt+Return is the desktop's (full screen), never the end of a turn.
        {SDLK_RETURN, 0, kFree, "", KMOD_LALT},
        {SDLK_RETURN, 0, kDialog, "", KMOD_RALT},
        {SDLK_KP_ENTER, 0, kBanner, "", KMOD_LALT | KMOD_NUM},
        {SDLK_SPACE, 0, kDialog, "key:259"},
        {SDLK_EQUALS, 0, kFree, "zoom:1"},
        {SDLK_PLUS, 0, kFree, "zoom:1"},
        {SDLK_MINUS, 0, kFree, "zoom:-1"},
        {SDLK_MINUS, 0, kBlocked, ""},
        {SDLK_b, 0, kFree, "key:98"},
        {SDLK_p, 0, kFree, "key:112"},
        {SDLK_s, 0, kFree, "key:115"},
        {SDLK_s, 0, kBlocked, ""},
        {SDLK_n, 0, kFree, "next"},
        {SDLK_n, 0, kDialog, ""},
        {SDLK_w, 0, kFree, "step:0,-1"},
        {SDLK_KP_8, 0, kFree, "step:0,-1"},
        {SDLK_x, 0, kFree, "step:0,1"},
        {SDLK_a, 0, kFree, "step:-1,0"},
        {SDLK_KP_6, 0, kFree, "step:1,0"},
        {SDLK_q, 0, kFree, "step:-1,-1"},
        {SDLK_KP_9, 0, kFree, "step:1,-1"},
        {SDLK_z, 0, kFree, "step:-1,1"},
        {SDLK_c, 0, kFree, "step:1,1"},
        {SDLK_KP_3, 0, kBlocked, ""},
        // Arrows step, and scroll the view when the stack cannot move.
        {SDLK_RIGHT, 0, kFree, "step:1,0 keyscroll:1,-1"},
        {SDLK_LEFT, 0, kFree, "step:-1,0 keyscroll:0,-1"},
        {SDLK_DOWN, 1, kFree, "step:0,1 keyscroll:-1,3 repeat"},
        {SDLK_UP, 0, kFree, "step:0,-1 keyscroll:-1,2"},
        {SDLK_UP, 0, kBlocked, ""},
        // In a dialog the arrows move its choice.
        {SDLK_RIGHT, 0, kDialog, "key:270"},
        {SDLK_LEFT, 0, kDialog, "key:269"},
        {SDLK_DOWN, 0, kDialog, "key:268"},
        {SDLK_UP, 0, kDialog, "key:267"},
        {SDLK_h, 0, kFree, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        EXPECT_EQ(said(rule(key(c.key, c.repeat, c.mod), c.gate)), c.want);
    }
}

// A held key reaches the game as a stream of presses, each after the first
// marked as a repeat. The repeats of the keys that end a turn, take the
// banner down, open or answer a dialog, save or quit do nothing, on the
// map, on the banner and in a dialog; those of the arrows, the step keys,
// N and zoom go on stepping, scrolling, choosing and zooming. Each key's
// first press is in KeysOfTheGame.
TEST_F(ShellEvents, AHeldKeyRepeatsOnlyWhatStepsScrollsOrZooms) {
    struct Case {
        SDL_Keycode key;
        toskavel_shell_gate gate;
        const char* want;
    } cases[] = {
        {SDLK_SPACE, kFree, ""},
        {SDLK_SPACE, kBanner, ""},
        {SDLK_SPACE, kDialog, ""},
        {SDLK_RETURN, kFree, ""},
        {SDLK_RETURN, kBanner, ""},
        {SDLK_RETURN, kDialog, ""},
        {SDLK_KP_ENTER, kFree, ""},
        {SDLK_KP_ENTER, kBanner, ""},
        {SDLK_TAB, kDialog, ""},
        {SDLK_ESCAPE, kDialog, ""},
        {SDLK_ESCAPE, kFree, ""},
        {SDLK_F5, kFree, ""},
        {SDLK_b, kFree, ""},
        {SDLK_p, kFree, ""},
        {SDLK_s, kFree, ""},
        {SDLK_RIGHT, kFree, "step:1,0 keyscroll:1,-1 repeat"},
        {SDLK_UP, kDialog, "key:267"},
        {SDLK_w, kFree, "step:0,-1"},
        {SDLK_KP_3, kFree, "step:1,1"},
        {SDLK_n, kFree, "next"},
        {SDLK_EQUALS, kFree, "zoom:1"},
        {SDLK_MINUS, kFree, "zoom:-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        EXPECT_EQ(said(rule(key(c.key, 1), c.gate)), c.want);
    }
}

// A key that steps the stack drops the way shown, as a pad's direction
// does: the way led from where the stack stood. Other keys keep it.
TEST_F(ShellEvents, KeyStepsDropTheWayShown) {
    struct Case {
        SDL_Keycode key;
        toskavel_shell_gate gate;
        bool dropped;
    } cases[] = {
        {SDLK_d, kFree, true},      {SDLK_KP_4, kFree, true},   {SDLK_q, kFree, true},  {SDLK_RIGHT, kFree, true},
        {SDLK_UP, kFree, true},     {SDLK_LEFT, kDialog, true}, {SDLK_b, kFree, false}, {SDLK_h, kFree, false},
        {SDLK_MINUS, kFree, false}, {SDLK_w, kBlocked, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        run_->hud.path_count = 4;
        run_->hud.path_first = 2;
        const toskavel_shell_command cmd = rule(key(c.key), c.gate);
        EXPECT_EQ(run_->hud.path_count, c.dropped ? 0 : 4);
        EXPECT_EQ(run_->hud.path_first, c.dropped ? 0 : 2);
        // The screen drops it too.
        if (c.dropped) {
            EXPECT_EQ(cmd.mark_all, 1);
        }
    }
}

// In a game without a save path F5 asks for the note that says so.
TEST_F(ShellEvents, F5SavesOnlyWithASavePath) {
    EXPECT_EQ(said(rule(key(SDLK_F5))), "save-nowhere");
    run_->config.save_path = "game.sav";
    EXPECT_EQ(said(rule(key(SDLK_F5))), "save");
    run_->fs = nullptr;
    EXPECT_EQ(said(rule(key(SDLK_F5))), "");
}

TEST_F(ShellEvents, WithoutAGameOnlyQuittingCounts) {
    run_->fs = nullptr;
    EXPECT_EQ(said(rule(key(SDLK_ESCAPE), kDialog)), "quit");
    EXPECT_EQ(said(rule(key(SDLK_n))), "");
    EXPECT_EQ(said(rule(key(SDLK_RIGHT))), "");
    EXPECT_EQ(said(rule(pad(SDL_CONTROLLER_BUTTON_BACK))), "quit");
    EXPECT_EQ(said(rule(pad(SDL_CONTROLLER_BUTTON_A))), "");
    EXPECT_EQ(said(rule(wheel(1))), "");
    EXPECT_EQ(said(rule(button(SDL_BUTTON_LEFT, 100, 200))), "");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(said(rule(quit)), "quit");
}

TEST_F(ShellEvents, ControllerButtons) {
    struct Case {
        SDL_GameControllerButton b;
        toskavel_shell_gate gate;
        const char* want;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_BACK, kFree, "quit"},
        {SDL_CONTROLLER_BUTTON_GUIDE, kBlocked, "quit"},
        {SDL_CONTROLLER_BUTTON_BACK, kDialog, "key:256"},
        {SDL_CONTROLLER_BUTTON_START, kFree, "button:6"},
        {SDL_CONTROLLER_BUTTON_A, kBanner, "action:1"},
        {SDL_CONTROLLER_BUTTON_A, kDialog, "button:0"},
        {SDL_CONTROLLER_BUTTON_A, kFree, "next"},
        {SDL_CONTROLLER_BUTTON_A, kBlocked, ""},
        {SDL_CONTROLLER_BUTTON_B, kFree, "button:1"},
        {SDL_CONTROLLER_BUTTON_X, kFree, "next"},
        {SDL_CONTROLLER_BUTTON_X, kBlocked, ""},
        {SDL_CONTROLLER_BUTTON_Y, kFree, "button:3"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kFree, "zoom:1"},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kFree, "zoom:-1"},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kBlocked, ""},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kFree, "step:-1,0 padscroll:0,-1"},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kFree, "step:0,1 padscroll:-1,3"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kDialog, "button:13"},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kDialog, "button:14"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kDialog, "button:11"},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDialog, "button:12"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kBlocked, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.b));
        EXPECT_EQ(said(rule(pad(c.b), c.gate)), c.want);
    }
}

TEST_F(ShellEvents, ControllerBackFirstDropsThePathPreview) {
    run_->hud.path_count = 3;
    run_->hud.path_first = 1;
    EXPECT_EQ(said(rule(pad(SDL_CONTROLLER_BUTTON_B))), "");
    EXPECT_EQ(run_->hud.path_count, 0);
    EXPECT_EQ(run_->hud.path_first, 0);
    EXPECT_EQ(said(rule(pad(SDL_CONTROLLER_BUTTON_B))), "button:1");
}

TEST_F(ShellEvents, ControllerConfirmClicksAtAShownPointer) {
    toskavel_stick_pointer& p = toskavel_shell_input_state()->pointer;
    p.visible = 1;
    p.x = 200;
    p.y = 150;
    EXPECT_EQ(said(rule(pad(SDL_CONTROLLER_BUTTON_A))), "click:200,150 hover:200,150");
    // Directions hide it again.
    EXPECT_EQ(said(rule(pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT))), "step:1,0 padscroll:1,-1");
    EXPECT_EQ(p.visible, 0u);
    EXPECT_EQ(said(rule(pad(SDL_CONTROLLER_BUTTON_A))), "next");
}

TEST_F(ShellEvents, JoystickHatSteps) {
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 8, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr);
    SDL_Event e{};
    e.type = SDL_JOYHATMOTION;
    e.jhat.which = SDL_JoystickInstanceID(stick);
    e.jhat.value = SDL_HAT_LEFT;
    EXPECT_EQ(said(rule(e)), "step:-1,0 padscroll:0,-1");
    e.jhat.value = SDL_HAT_UP;
    EXPECT_EQ(said(rule(e, kDialog)), "button:11");
    SDL_Event b{};
    b.type = SDL_JOYBUTTONDOWN;
    b.jbutton.which = e.jhat.which;
    b.jbutton.button = 6;  // select
    EXPECT_EQ(said(rule(b)), "quit");
    SDL_JoystickClose(stick);
}

TEST_F(ShellEvents, WheelZooms) {
    EXPECT_EQ(said(rule(wheel(-1))), "zoom:-1");
    EXPECT_EQ(said(rule(wheel(3))), "zoom:1");
    EXPECT_EQ(said(rule(wheel(0))), "");
    EXPECT_EQ(said(rule(wheel(1), kBlocked)), "");
}

TEST_F(ShellEvents, MouseGoesThroughThePresentationTransform) {
    // 1280 x 960: scale 2 without bands, so window (x, y) is frame (x/2, y/2).
    EXPECT_EQ(said(rule(button(SDL_BUTTON_LEFT, 101, 201))), "click:50,100 hover:50,100");
    EXPECT_EQ(toskavel_shell_input_state()->pointer.visible, 1u);
    EXPECT_EQ(run_->hud.pointer_visible, 1u);
    EXPECT_EQ(run_->hud.pointer_x, 50);
    EXPECT_EQ(run_->hud.pointer_y, 100);
    // 1000 x 700: scale 700/480, a 933-wide picture 33 pixels in from the
    // left; (33, 0) is the frame's corner, (965, 699) the far one, and
    // (32, 10) lies on the black band.
    window(1000, 700);
    EXPECT_EQ(said(rule(button(SDL_BUTTON_LEFT, 33, 0))), "click:0,0 hover:0,0");
    EXPECT_EQ(said(rule(button(SDL_BUTTON_LEFT, 965, 699))), "click:639,479 hover:639,479");
    EXPECT_EQ(said(rule(button(SDL_BUTTON_LEFT, 32, 10))), "");
    // Frame (320, 240) lies at 33 + (2*320 + 1) * 933 / 1280 = 500 across
    // and (2*240 + 1) * 700 / 960 = 350 down.
    EXPECT_EQ(said(rule(motion(500, 350))), "hover:320,240");
    EXPECT_EQ(run_->hud.pointer_x, 320);
    EXPECT_EQ(run_->hud.pointer_y, 240);
    // A high-density window: 640 x 480 points over 1280 x 960 pixels.
    window(1280, 960);
    run_->window_w = 640;
    run_->window_h = 480;
    EXPECT_EQ(said(rule(motion(100, 200))), "hover:100,200");
}

TEST_F(ShellEvents, RightButtonDropsThePath) {
    run_->hud.path_count = 5;
    EXPECT_EQ(said(rule(button(SDL_BUTTON_RIGHT, 10, 10))), "");
    EXPECT_EQ(run_->hud.path_count, 0);
}

TEST_F(ShellEvents, TapsSoonAfterATouchAreIgnored) {
    toskavel_shell_input_state()->last_touch_ms = kNow - 100;
    EXPECT_EQ(said(rule(button(SDL_BUTTON_LEFT, 200, 200, SDL_TOUCH_MOUSEID))), "");
    toskavel_shell_input_state()->last_touch_ms = kNow - 120;
    EXPECT_EQ(said(rule(button(SDL_BUTTON_LEFT, 200, 200, SDL_TOUCH_MOUSEID))), "tap:100,100");
    EXPECT_EQ(toskavel_shell_input_state()->last_touch_ms, kNow);
    EXPECT_EQ(toskavel_shell_input_state()->pointer.visible, 0u);
}

TEST_F(ShellEvents, TapGuardRightAfterStartAndAheadOfTheClock) {
    // No touch yet: a tap in the first milliseconds counts, and is stamped
    // so a second sight of it at the same tick is dropped.
    EXPECT_EQ(said(rule(button(SDL_BUTTON_LEFT, 200, 200, SDL_TOUCH_MOUSEID), {}, 0)), "tap:100,100");
    EXPECT_NE(toskavel_shell_input_state()->last_touch_ms, 0u);
    EXPECT_EQ(said(rule(button(SDL_BUTTON_LEFT, 200, 200, SDL_TOUCH_MOUSEID), {}, 0)), "");
    // A touch stamped after the clock is recent.
    toskavel_shell_input_state()->last_touch_ms = kNow + 1;
    EXPECT_EQ(said(rule(button(SDL_BUTTON_LEFT, 200, 200, SDL_TOUCH_MOUSEID))), "");
}

TEST_F(ShellEvents, TwelvePixelsIsATapThirteenAPan) {
    // Finger at the middle of the window: frame (320, 240), inside the map.
    EXPECT_EQ(said(rule(finger(SDL_FINGERDOWN, 0.5f, 0.5f))), "");
    EXPECT_EQ(run_->touch.finger_down, 1);
    // 12 frame pixels right (24 window pixels of 1280).
    EXPECT_EQ(said(rule(finger(SDL_FINGERMOTION, (640.0f + 24.0f) / 1280.0f, 0.5f))), "");
    EXPECT_EQ(said(rule(finger(SDL_FINGERUP, 0.5f, 0.5f))), "tap:320,240");
    EXPECT_EQ(run_->touch.finger_down, 0);

    EXPECT_EQ(said(rule(finger(SDL_FINGERDOWN, 0.5f, 0.5f))), "");
    // 13 frame pixels: the map follows the finger.
    EXPECT_EQ(said(rule(finger(SDL_FINGERMOTION, (640.0f + 26.0f) / 1280.0f, 0.5f))), "pan:-13,0");
    EXPECT_EQ(said(rule(finger(SDL_FINGERMOTION, (640.0f + 26.0f) / 1280.0f, 0.5f + 10.0f / 960.0f))), "pan:0,-5");
    EXPECT_EQ(said(rule(finger(SDL_FINGERUP, 0.5f, 0.5f))), "");
    // A finger put down on the side panel never pans.
    EXPECT_EQ(said(rule(finger(SDL_FINGERDOWN, 1200.0f / 1280.0f, 0.5f))), "");
    EXPECT_EQ(said(rule(finger(SDL_FINGERMOTION, 1100.0f / 1280.0f, 0.5f))), "");
    EXPECT_EQ(said(rule(finger(SDL_FINGERUP, 0.5f, 0.5f))), "tap:600,240");
}

TEST_F(ShellEvents, EdgeScrollingReachesEveryEdgeOfTheMap) {
    // The map is 496 x 408 at (16, 52); its edge zones are 2 pixels on the
    // left and top and 8 on the right and bottom, inside the map itself.
    struct Case {
        int wx, wy;  // window point (frame point times 2)
        uint32_t edge;
    } cases[] = {
        {2 * 17, 2 * 200, 1},                           // frame x 17: map x 1
        {2 * 18, 2 * 200, 0},                           // map x 2
        {2 * 504, 2 * 200, 2},                          // map x 488
        {2 * 503, 2 * 200, 0},                          // map x 487
        {2 * 511, 2 * 200, 2},                          // the map's last column
        {2 * 200, 2 * 53, 4},                           // map y 1
        {2 * 200, 2 * 452, 8},                          // map y 400
        {2 * 200, 2 * 451, 0},                          // map y 399
        {2 * 200, 2 * 459, 8},                          // the map's last row
        {2 * 511, 2 * 459, 10}, {2 * 520, 2 * 200, 0},  // the side panel: off the map
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wx) + "," + std::to_string(c.wy));
        rule(motion(c.wx, c.wy));
        EXPECT_EQ(run_->ticker.edge, c.edge);
    }
}

TEST_F(ShellEvents, HidingTheWindowPausesDrawingAndTheTicker) {
    run_->config.pause_when_hidden = 1;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    rule(e);
    EXPECT_EQ(run_->redraw.hidden, 1u);
    EXPECT_EQ(run_->ticker.hidden, 1u);
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    rule(e);
    EXPECT_EQ(run_->redraw.hidden, 0u);
    EXPECT_EQ(run_->ticker.hidden, 0u);
    EXPECT_EQ(run_->redraw.full, 1u);
    // Without the pause, hiding only tells the ticker the pointer left.
    run_->config.pause_when_hidden = 0;
    e.window.event = SDL_WINDOWEVENT_HIDDEN;
    rule(e);
    EXPECT_EQ(run_->redraw.hidden, 0u);
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    rule(e);
    EXPECT_EQ(run_->ticker.focused, 0u);
}

}  // namespace
