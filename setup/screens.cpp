/*
 * Draws one frame of the setup wizard and acts on that frame's click. wizard_draw_frame paints the
 * sidebar and header, then either the open file browser or the current step's content, then the
 * three footer buttons. The footer's enabled flags come from the state as it stood before the
 * content ran. A step that acts on a click clears in.clicked, so the footer handles a click only
 * if the content left it and the browser is still closed. Starting the install moves to the
 * Installing step and hands the same state to a detached worker thread. The Installing screen
 * reads the status and the log under log_mutex.
 */
#include "setup/screens.h"

#include <array>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "setup/detect.h"
#include "setup/draw.h"
#include "setup/install.h"
#include "setup/settings.h"

namespace {

constexpr Rgb kTitle{245, 245, 250};
constexpr Rgb kSubtitle{165, 165, 182};
constexpr Rgb kPanelFill{30, 29, 44};
constexpr Rgb kPanelEdge{115, 72, 42};
constexpr Rgb kPanelHeading{220, 150, 90};

// Draws at scale 1. Only text taken from the state (the status and log lines) is passed a smaller
// max_chars, of 64.
void text(SDL_Renderer* r, int x, int y, std::string_view s, Rgb c, int max_chars = 999) {
    wizard_draw_text(r, x, y, s, 1, c, max_chars);
}

// The fill goes first so that the edge, drawn over it, stays visible.
void panel(SDL_Renderer* r, SDL_Rect rect, Rgb fill, Rgb edge) {
    wizard_fill_rect(r, rect, fill);
    wizard_draw_rect(r, rect, edge);
}

// x 234 puts every heading to the right of the 210-pixel sidebar, in the header band that
// draw_chrome lays out.
void heading(SDL_Renderer* r, std::string_view title, std::string_view subtitle, Rgb subtitle_colour = kSubtitle) {
    text(r, 234, 18, title, kTitle);
    text(r, 234, 38, subtitle, subtitle_colour);
}

// A step outside 0..4 highlights no entry. Every entry below the step is drawn in the colour of a
// passed step, and every entry above it is dimmed.
void draw_chrome(SDL_Renderer* r, int step) {
    wizard_fill_rect(r, {0, 0, kWindowWidth, kWindowHeight}, {22, 21, 31});
    // The sidebar stops at y 462, where the footer band drawn at the end of this function begins.
    wizard_fill_rect(r, {0, 0, 210, 462}, {34, 28, 44});
    wizard_fill_rect(r, {0, 0, 6, 462}, {138, 78, 36});
    wizard_draw_rect(r, {0, 0, 210, 462}, {62, 54, 76});
    text(r, 20, 26, "HEARTHWARE DEV", {195, 130, 75});
    wizard_draw_text(r, 20, 48, "VESTRANI", 2, {245, 245, 250});
    wizard_draw_text(r, 20, 70, "III: OQA", 2, {245, 245, 250});
    text(r, 20, 96, "Native 64-Bit Port", {165, 165, 182});
    text(r, 20, 112, "toskavel v1.0.0", {75, 175, 135});
    static constexpr std::array<const char*, 5> kSteps = {"1. Welcome", "2. Vaultly Game Files", "3. Setup Options",
                                                          "4. Installing", "5. Complete"};
    for (int i = 0; i < 5; ++i) {
        // Entries are 34 pixels apart. For i = 2, y = 235, and the highlight bar spans 227..250.
        const int y = 167 + 34 * i;
        if (i == step) {
            wizard_fill_rect(r, {14, y - 8, 182, 24}, {138, 78, 36});
            text(r, 24, y, kSteps[static_cast<size_t>(i)], {255, 255, 255});
        } else {
            text(r, 24, y, kSteps[static_cast<size_t>(i)], i < step ? Rgb{95, 195, 155} : Rgb{135, 135, 150});
        }
    }
    text(r, 20, 424, "Linux x86_64 & ARM64", {120, 120, 138});
    // The publisher address comes from the build settings and may be empty.
    text(r, 20, 440, wizard_settings().publisher_url, {155, 110, 72});
    panel(r, {210, 0, 650, 68}, {28, 27, 40}, {56, 54, 72});
    panel(r, {0, 462, kWindowWidth, 58}, {28, 27, 40}, {62, 58, 78});
}

struct Footer {
    WizardButton back, next, cancel;
};

// Rebuilt every frame from the state, so the enabled flags always follow the current step, the
// busy flag and whether the browser is open. All three buttons are disabled while the browser is
// open.
Footer build_footer(const WizardState& s) {
    const int step = s.step;
    const bool closed = !s.browser.is_open;
    const bool busy = s.busy;
    Footer f;
    // Back is offered only when the step is 1 or 2. footer_click decrements only through an
    // enabled Back, so the step can go down to 0 at the lowest and never leaves the Installing or
    // Complete steps backwards.
    f.back = {{530, 477, 96, 30}, "< Back", false, (step == 1 || step == 2) && closed};
    const char* next = step == kStepOptions ? "Install" : step == kStepComplete ? "Finish" : "Next >";
    // Next does nothing on the Installing step, running or failed.
    f.next = {{636, 477, 102, 30},
              next,
              true,
              closed && !(step == kStepGameFiles && s.source_path.empty()) && step != kStepInstalling};
    // While the worker runs, busy blocks Cancel. After a failed install busy is false, so Cancel
    // is the way out that the failure heading names. From the Complete step on, only Finish closes
    // the wizard.
    f.cancel = {{748, 477, 94, 30}, "Cancel", false, closed && !busy && step < kStepComplete};
    return f;
}

// The lambda captures s by reference, so the worker and the frame loop share one state.
void start_install(WizardState& s) {
    // Set before the thread exists, so that no quit is accepted in between.
    s.busy = true;
    s.step = kStepInstalling;
    try {
        std::thread([&s] { install_worker(s); }).detach();
    } catch (const std::system_error&) {
        s.add_log("ERROR: Could not launch Vestrani III installer.");
        s.failed = true;
        s.busy = false;
    }
}

// The buttons lie side by side without overlap (x 530..626, 636..738, 748..842), and the else-if
// chain lets at most one of them act.
void footer_click(WizardState& s, const Footer& f, FrameInput& in) {
    if (f.back.enabled && wizard_inside(f.back.rect, in.mouse_x, in.mouse_y)) {
        s.step = s.step - 1;
    } else if (f.next.enabled && wizard_inside(f.next.rect, in.mouse_x, in.mouse_y)) {
        const int step = s.step;
        // Advances one step. On the game-files step Next is enabled only once a source path is
        // set.
        if (step < kStepOptions) {
            s.step = step + 1;
        } else if (step == kStepOptions) {
            start_install(s);
        } else if (step == kStepComplete) {
            // A failed launch changes only the exit status; the wizard quits either way.
            if (s.launch_now && !launch_installed_game()) in.exit_status = 1;
            in.quit = true;
        }
    } else if (f.cancel.enabled && wizard_inside(f.cancel.rect, in.mouse_x, in.mouse_y)) {
        in.quit = true;
    }
}

void step_welcome(SDL_Renderer* r) {
    heading(r, "WELCOME TO THE VESTRANI III SETUP WIZARD",
            "Graphical Setup Wizard for Linux Desktop, Handhelds & ARM64");
    text(r, 234, 94, "This wizard will install the completed native 64-bit port of", {225, 225, 235});
    text(r, 234, 112, "Vestrani III: Ombrevels Ascent (toskavel v1.0.0) on your PC.", {225, 225, 235});
    panel(r, {234, 144, 596, 152}, kPanelFill, kPanelEdge);
    text(r, 250, 160, "WHAT THIS INSTALLER DOES AUTOMATICALLY:", kPanelHeading);
    constexpr Rgb bullet{215, 215, 228};
    text(r, 250, 184, "* Installs the native 64-bit Linux x86_64 or ARM64 engine", bullet);
    text(r, 250, 204, "* Extracts your Vaultly Ombrevels Ascent installer (.exe) or folder", bullet);
    text(r, 250, 224, "* Enables all 20 built-in ZEFX fixes & co-op for 1-8 players", bullet);
    text(r, 250, 244, "* Creates your Desktop & Application Menu launcher icon", bullet);
    text(r, 250, 268, "* 100% Graphical Wizard - no terminal commands needed!", {95, 200, 155});
    text(r, 234, 326, "Requirement: Your own legal copy of Vestrani III: Ombrevels", {175, 175, 190});
    text(r, 234, 344, "Ascent from vaultly.com: setup_vestrani_iii_ombrevels_ascent_*.exe", {175, 175, 190});
    text(r, 234, 392, "Click 'Next >' to choose your Vaultly game files.", {240, 240, 248});
}

// The frame of the path box is green once a source path is set and red otherwise. The three
// buttons are drawn every frame but are tested only when a click is still pending.
void step_game_files(SDL_Renderer* r, WizardState& s, FrameInput& in) {
    heading(r, "SELECT YOUR VAULTLY GAME FILES", "Choose your downloaded Vaultly Ombrevels Ascent .exe or game folder");
    text(r, 234, 96, "Vaultly Offline Installer (.exe) or Extracted Vestrani III Folder:", {235, 235, 245});
    const bool set = !s.source_path.empty();
    panel(r, {234, 118, 596, 36}, {16, 15, 24}, set ? Rgb{80, 175, 95} : Rgb{180, 80, 95});
    // A path longer than 63 characters is shown as "..." followed by its last 60 characters, which
    // is 63 in all.
    text(r, 244, 132, set ? wizard_tail(s.source_path, 63, 60) : "Not found automatically - click Browse below...",
         set ? Rgb{140, 230, 165} : Rgb{220, 140, 165});
    const WizardButton browse_exe{{234, 166, 198, 30}, "Browse Vaultly .exe...", true, true};
    const WizardButton browse_folder{{442, 166, 214, 30}, "Browse Game Folder...", false, true};
    const WizardButton rescan{{666, 166, 164, 30}, "Re-Scan Downloads", false, true};
    for (const WizardButton* b : {&browse_exe, &browse_folder, &rescan})
        wizard_draw_button(r, *b, in.mouse_x, in.mouse_y);
    panel(r, {234, 236, 596, 150}, kPanelFill, {70, 68, 92});
    text(r, 248, 254, "BEGINNER TIP (ZERO TERMINAL NEEDED):", kPanelHeading);
    constexpr Rgb tip{200, 200, 215};
    text(r, 248, 278, "1. Download Vestrani III: Ombrevels Ascent (Offline Backup", tip);
    text(r, 248, 296, "   Installer) from your vaultly.com library into Downloads.", tip);
    text(r, 248, 320, "2. Click 'Re-Scan Downloads' above - Setup detects it in", tip);
    text(r, 248, 338, "   green and extracts only clean data (no Win32 .exe/.dll)!", tip);

    if (!in.clicked) return;
    // With HOME unset, the .exe browser opens at "." and the folder browser at "/".
    const char* home = std::getenv("HOME");
    if (wizard_inside(browse_exe.rect, in.mouse_x, in.mouse_y)) {
        // Clearing the click spends it here, so wizard_draw_frame does not hand it to the footer
        // as well.
        in.clicked = false;
        s.browser.open(home ? std::string(home) + "/Downloads" : std::string("."), false);
    } else if (wizard_inside(browse_folder.rect, in.mouse_x, in.mouse_y)) {
        in.clicked = false;
        s.browser.open(home ? home : "/", true);
    } else if (wizard_inside(rescan.rect, in.mouse_x, in.mouse_y)) {
        in.clicked = false;
        scan_for_game_files(s);
    }
}

// A click in 234 <= x < 794 toggles the box whose band holds y.
void toggle_in_band(const FrameInput& in, int top, bool& value) {
    // Each band is 22 pixels high from top; top 96, for example, covers y 96..117. The click is
    // not cleared, but the footer at y 477 lies in no band.
    if (in.clicked && in.mouse_x >= 234 && in.mouse_x < 794 && in.mouse_y >= top && in.mouse_y < top + 22)
        value = !value;
}

void step_options(SDL_Renderer* r, WizardState& s, FrameInput& in) {
    heading(r, "CHOOSE INSTALLATION OPTIONS", "Customize ZEFX Fixes, 1-8P Co-op, Display & Desktop Shortcuts");
    struct Box {
        int y;
        const char* label;
        bool* value;
    };
    // Each box points into the state, so a toggle writes straight to the option it shows.
    const std::array<Box, 4> boxes = {{
        {98, "Enable the 20 built-in Vestrani III Code Patch fixes (ZEFX)", &s.enable_fixes},
        {134, "Start in Campaign, Scenario & 1-8P Hotseat Co-op Setup (--setup)", &s.coop_setup},
        {170, "Launch in Fullscreen Mode (--fullscreen, great on handhelds)", &s.fullscreen},
        {206, "Create Desktop & Application Menu Shortcuts", &s.create_shortcuts},
    }};
    // The bands do not overlap, so at most one box toggles.
    for (const Box& b : boxes) toggle_in_band(in, b.y - 2, *b.value);
    // Drawn after toggling, so a click shows its new value in the same frame.
    for (const Box& b : boxes) wizard_draw_checkbox(r, b.y, *b.value, b.label, in.mouse_x, in.mouse_y);
    panel(r, {234, 266, 596, 134}, kPanelFill, kPanelEdge);
    text(r, 248, 284, "SMART INPUT AUTO-DETECTION (BUILT IN):", kPanelHeading);
    text(r, 248, 306, "* Touchscreen: 2-tap path preview + drag-pan (pointer hidden)", {210, 210, 224});
    text(r, 248, 326, "* Gamepad D-Pad & Stick: menu focus + live animated boots", {210, 210, 224});
    text(r, 248, 352, "Install Location: ~/.local/share/vestrani3-native-port", {165, 195, 185});
    text(r, 248, 372, "Launcher Command: ~/.local/bin/vestrani3-native-port", {95, 200, 155});
}

// While the install runs, and after it failed: then the heading, the status
// and the bar say so, and the log's error lines stand out.
void step_installing(SDL_Renderer* r, WizardState& s) {
    // A failure flagged while the worker still runs (busy true) is not shown until the worker has
    // finished.
    const bool failed = s.failed && !s.busy;
    constexpr Rgb kFailure{235, 110, 110};
    if (failed) {
        heading(r, "INSTALLATION FAILED", "Setup could not install toskavel. Click Cancel to close.", kFailure);
    } else {
        heading(r, "INSTALLING VESTRANI III NATIVE PORT",
                "Please wait while Setup extracts data and installs toskavel...");
    }
    std::string status;
    {
        std::lock_guard<std::mutex> lock(s.log_mutex);
        status = s.status;
    }
    text(r, 234, 94, status, failed ? kFailure : Rgb{235, 235, 245}, 64);
    panel(r, {234, 118, 596, 26}, {16, 15, 24}, {138, 78, 36});
    // Read once so that the bar and the percentage agree. The bar fills the 592 pixels inside the
    // panel's edges: 45%, for example, gives 45 * 592 / 100 = 266.
    const int p = s.progress;
    const int width = p * 592 / 100;
    // At 0% the width is 0 and no rectangle is drawn.
    if (width >= 1) wizard_fill_rect(r, {236, 120, width, 22}, failed ? Rgb{160, 55, 55} : Rgb{45, 145, 110});
    text(r, 520, 127, std::to_string(p) + "%", {255, 255, 255});
    panel(r, {234, 160, 596, 250}, {14, 13, 20}, {64, 62, 84});
    // Held for the whole loop so that the worker cannot change the log lines while they are drawn.
    std::lock_guard<std::mutex> lock(s.log_mutex);
    for (size_t j = 0; j < s.log_lines.size(); ++j) {
        const std::string& line = s.log_lines[j];
        // Lines starting with "ERROR: " are highlighted only once the install has failed.
        const bool error = failed && line.rfind("ERROR: ", 0) == 0;
        // Each line is 18 pixels below the previous one, from y 172, and is cut at 64 characters.
        text(r, 244, 172 + 18 * static_cast<int>(j), line, error ? kFailure : Rgb{185, 195, 210}, 64);
    }
}

void step_complete(SDL_Renderer* r, WizardState& s, FrameInput& in) {
    heading(r, "COMPLETING THE VESTRANI III SETUP WIZARD", "Vestrani III: Ombrevels Ascent (toskavel v1.0.0) is ready!",
            {95, 205, 155});
    text(r, 234, 98, "Setup has finished installing Vestrani III: Ombrevels Ascent", {230, 230, 240});
    text(r, 234, 118, "The native 64-bit SDL2 port is now installed on this computer.", {230, 230, 240});
    panel(r, {234, 150, 596, 110}, kPanelFill, {80, 175, 125});
    text(r, 250, 168, "HOW TO START THE GAME ANYTIME:", {95, 205, 155});
    text(r, 250, 192, "* Desktop App Menu: Click 'Vestrani III: Ombrevels Ascent'", {220, 220, 232});
    text(r, 250, 214, "* Terminal Command: ~/.local/bin/vestrani3-native-port", {220, 220, 232});
    text(r, 250, 236, "* All 20 ZEFX fixes & 1-8 player hotseat co-op included", {220, 220, 232});
    // The band 288..309 matches the checkbox drawn at 290, just as the option boxes use y - 2.
    // Finish reads launch_now.
    toggle_in_band(in, 288, s.launch_now);
    wizard_draw_checkbox(r, 290, s.launch_now, "Launch Vestrani III: Ombrevels Ascent now", in.mouse_x, in.mouse_y);
}

}  // namespace

// keep must not exceed limit: a text is cut only when it is longer than limit, so with keep <=
// limit substr stays in range. With (63, 60), a 100-character text becomes "..." followed by its
// last 60 characters.
std::string wizard_tail(const std::string& text, size_t limit, size_t keep) {
    return text.size() > limit ? "..." + text.substr(text.size() - keep) : text;
}

void wizard_draw_frame(SDL_Renderer* r, WizardState& s, FrameInput& in) {
    const int step = s.step;
    draw_chrome(r, step);
    // Built before the content runs, so a browser opened or a path found by this frame's click
    // shows up in the buttons only from the next frame.
    const Footer footer = build_footer(s);
    // While the browser is open, it takes the content area and the frame's input, and no step is
    // drawn.
    if (s.browser.is_open) {
        wizard_browser_view(r, s.browser, s, in);
    } else {
        switch (step) {
        case kStepWelcome: step_welcome(r); break;
        case kStepGameFiles: step_game_files(r, s, in); break;
        case kStepOptions: step_options(r, s, in); break;
        case kStepInstalling: step_installing(r, s); break;
        case kStepComplete: step_complete(r, s, in); break;
        default: break;  // only a step given through the environment
        }
    }
    for (const WizardButton* b : {&footer.back, &footer.next, &footer.cancel})
        wizard_draw_button(r, *b, in.mouse_x, in.mouse_y);
    // Runs last, after the content may have spent the click. If the content opened the browser
    // this frame, is_open is now true and the footer is skipped.
    if (in.clicked && !s.browser.is_open) footer_click(s, footer, in);
}
