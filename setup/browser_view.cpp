/*
 * Draws the open browser each frame and acts on that frame's click. A clicked row goes to pick,
 * and the buttons scroll, take the current folder or close the browser. Up to eleven entries are
 * shown, starting at scroll, and wizard_browser_wheel moves scroll one row per event. Choosing a
 * file or a folder writes source_path and source_is_installer into the wizard state and closes the
 * browser.
 */
#include "setup/draw.h"
#include "setup/screens.h"

namespace {

constexpr int kRows = 11;

// Acts on a click on the row of entry i.
void pick(WizardBrowser& b, WizardState& s, size_t i) {
    // Row 0 is the parent row that refresh always puts first.
    if (i == 0) {
        b.enter_parent();
    } else if (b.entries[i].is_dir) {
        // Copied before enter, whose refresh clears entries and would leave a reference into them
        // dangling.
        const std::string name = b.entries[i].name;
        b.enter(name);
    } else {
        s.source_path = b.path + "/" + b.entries[i].name;
        s.source_is_installer = true;
        b.is_open = false;
    }
}

}  // namespace

void wizard_browser_view(SDL_Renderer* r, WizardBrowser& b, WizardState& s, FrameInput& in) {
    wizard_draw_text(r, 234, 18, b.folder_mode ? "SELECT GAME FOLDER" : "SELECT VAULTLY INSTALLER (.EXE)", 1,
                     {245, 245, 250});
    wizard_draw_text(r, 234, 38, wizard_tail(b.path, 64, 61), 1, {165, 165, 182});
    wizard_fill_rect(r, {234, 82, 596, 310}, {16, 15, 24});
    wizard_draw_rect(r, {234, 82, 596, 310}, {95, 90, 120});
    for (int j = 0; j < kRows; ++j) {
        const size_t i = static_cast<size_t>(b.scroll + j);
        if (i >= b.entries.size()) break;
        const int row_y = 88 + 27 * j;
        const SDL_Rect band{238, row_y, 588, 25};
        const bool hover = wizard_inside(band, in.mouse_x, in.mouse_y);
        if (hover) wizard_fill_rect(r, band, {50, 48, 70});
        const BrowserEntry& e = b.entries[i];
        // The whole row is cut, so that it ends inside the list box.
        std::string row = (e.is_dir ? "[DIR]  " : "[FILE] ") + e.name;
        // A row over 62 characters keeps the first 62 and gains "...": 65 glyphs at 9 pixels each,
        // starting at x 246, end by x 830, the box's right edge.
        if (row.size() > 62) row = row.substr(0, 62) + "...";
        wizard_draw_text(r, 246, row_y + 8, row, 1, e.is_dir ? Rgb{225, 175, 110} : Rgb{145, 225, 185});
        if (hover && in.clicked) {
            in.clicked = false;
            pick(b, s, i);
            break;  // the listing changed or the browser closed
        }
    }
    const int count = static_cast<int>(b.entries.size());
    const WizardButton up{{234, 402, 120, 28}, "Scroll Up", false, b.scroll > 0};
    // Down stays enabled while entries lie past the last shown row: with 15 entries it works up to
    // scroll 3, since 3 + 11 < 15.
    const WizardButton down{{362, 402, 120, 28}, "Scroll Down", false, b.scroll + kRows < count};
    const WizardButton use{{490, 402, 166, 28}, "Use This Folder", true, b.folder_mode};
    const WizardButton back{{664, 402, 110, 28}, "Back", false, true};
    wizard_draw_button(r, up, in.mouse_x, in.mouse_y);
    wizard_draw_button(r, down, in.mouse_x, in.mouse_y);
    if (b.folder_mode) wizard_draw_button(r, use, in.mouse_x, in.mouse_y);
    wizard_draw_button(r, back, in.mouse_x, in.mouse_y);
    // When a row took the click, in.clicked is already false here, so one click never both picks a
    // row and presses a button.
    if (in.clicked) {
        auto hit = [&](const WizardButton& w) { return w.enabled && wizard_inside(w.rect, in.mouse_x, in.mouse_y); };
        if (hit(up)) {
            --b.scroll;
        } else if (hit(down)) {
            ++b.scroll;
        } else if (hit(use)) {
            s.source_path = b.path;
            s.source_is_installer = false;
            b.is_open = false;
        } else if (hit(back)) {
            b.is_open = false;
        }
    }
    in.clicked = false;
}

void wizard_browser_wheel(WizardBrowser& b, int y) {
    const int count = static_cast<int>(b.entries.size());
    if (y > 0 && b.scroll >= 1) {
        --b.scroll;
    } else if (y < 0 && b.scroll + 10 < count) {
        ++b.scroll;
    }
}
