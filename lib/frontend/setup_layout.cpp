// The setup screen's layout: the built-in positions, positions taken from a
// UI resource screen, and the hit test.
#include <algorithm>

#include "lib/frontend/setup_screen.h"

namespace {

// Slots 0..3 and 4..7 share these four row tops through k % 4, so the second column lies beside
// the first rather than below it.
constexpr int32_t kRowY[4] = {56, 162, 268, 373};
constexpr uint32_t kTitleId = 57, kOptionsTitleId = 58, kHintId = 65;
constexpr uint32_t kStartId = 69, kCancelId = 70, kSameAsLastId = 71;

// Rects with a width or height below 1 never hit. The right and bottom edges are exclusive and are
// summed in 64 bits, so r.x + r.w cannot overflow. Example: start {457,429,138,33} takes x
// 457..594 and y 429..461.
bool in_rect(const toskavel_ui_rect& r, int32_t x, int32_t y) {
    return r.w >= 1 && r.h >= 1 && x >= r.x && static_cast<int64_t>(x) < static_cast<int64_t>(r.x) + r.w && y >= r.y &&
           static_cast<int64_t>(y) < static_cast<int64_t>(r.y) + r.h;
}

// Lookup inputs plus a pointer to the chrome's from_res flag, which each successful apply_anchor
// or apply_rect sets to 1.
struct Source {
    const toskavel_ui* ui;
    const toskavel_ui_screen* screen;
    uint32_t* from_res;
};

const toskavel_ui_node* find(const Source& s, uint32_t id) { return toskavel_ui_find_node(s.ui, s.screen, id); }

// An anchor keeps its size unless the node brings a positive one.
bool apply_anchor(const Source& s, const toskavel_ui_node* n, toskavel_ui_rect* at) {
    // The position comes from fields[2] and fields[3]. A missing node, or a value at or beyond 640
    // across or 480 down, leaves the default untouched and from_res unset.
    if (!n || n->fields[2] >= 640 || n->fields[3] >= 480) return false;
    at->x = static_cast<int32_t>(n->fields[2]);
    at->y = static_cast<int32_t>(n->fields[3]);
    if (n->clip.w > 0 && n->clip.h > 0) {
        at->w = n->clip.w;
        at->h = n->clip.h;
    }
    *s.from_res = 1;
    return true;
}

// A clip with positive width and height is taken as it is. Otherwise the node's rect is used, with
// a width outside 1..640 or a height outside 1..480 replaced by dw or dh, then clamped. Example:
// rect {457,393,0,0} with 138,33 becomes {457,393,138,33} before clamping. A result starting at or
// past 640 or 480 is dropped and box keeps its old value.
bool apply_rect(const Source& s, const toskavel_ui_node* n, toskavel_ui_rect* box, int32_t dw, int32_t dh) {
    if (!n) return false;
    toskavel_ui_rect r;
    if (n->clip.w > 0 && n->clip.h > 0) {
        r = n->clip;
    } else {
        int32_t w = n->rect.w >= 1 && n->rect.w <= 640 ? n->rect.w : dw;
        int32_t h = n->rect.h >= 1 && n->rect.h <= 480 ? n->rect.h : dh;
        r = toskavel_ui_clamp_rect({n->rect.x, n->rect.y, w, h});
    }
    if (r.x >= 640 || r.y >= 480) return false;
    *box = r;
    *s.from_res = 1;
    return true;
}

// Falls back to the second id only when the first finds no node.
const toskavel_ui_node* first_of(const Source& s, uint32_t id, uint32_t other) {
    const toskavel_ui_node* n = find(s, id);
    return n ? n : find(s, other);
}

}  // namespace

// Resets the whole chrome first, so from_res and every field the loop does not set start at zero.
// Eight slots form two columns of four. Slot 5, for example, gets row y 162 and a 210 shift, so
// its panel is {240,162,205,90}.
void toskavel_setup_chrome_default_layout(toskavel_setup_chrome* c) {
    if (!c) return;
    *c = toskavel_setup_chrome{};
    for (uint32_t k = 0; k < TOSKAVEL_SETUP_SLOTS; ++k) {
        int32_t y = kRowY[k % 4];
        int32_t dx = k < 4 ? 0 : 210;
        // Label and traits shift 208 in the second column, two pixels less than the boxes.
        int32_t dx2 = k < 4 ? 0 : 208;
        toskavel_setup_slot& s = c->slots[k];
        s.panel = {30 + dx, y, 205, 90};
        s.kind_box = {45 + dx, y + 22, 45, 44};
        s.colour_box = {117 + dx, y + 2, 19, 19};
        s.shield_box = {192 + dx, y + 20, 41, 47};
        s.name_at = {96 + dx, y + 18, 92, 12};
        s.label_at = {110 + dx2, y + 38, 80, 12};
        s.traits_box = {110 + dx2, y + 56, 86, 18};
    }
    c->title_box = {50, 6, 362, 46};
    // Width 0: this entry serves as a point; the renderer centres the title on its x.
    c->title_at = {229, 16, 0, 14};
    c->options_panel = {444, 16, 164, 448};
    c->options_title_at = {464, 20, 120, 14};
    c->same_as_last = {457, 339, 138, 33};
    c->cancel = {457, 393, 138, 33};
    c->start = {457, 429, 138, 33};
    c->hint_at = {526, 463, 0, 12};
}

// Starts from the defaults, so any node the screen lacks keeps its built-in place. For slot k
// (0-based) the ids are: kind k+1 or else k+25, colour k+9, shield k+17 or else k+33, label k+41,
// name k+49, traits k+89 as a rect or else k+81 as an anchor. Slot 0 thus reads 1, 9, 17, 41, 49
// and 89/81. Panels always stay built-in.
void toskavel_setup_chrome_from_res(toskavel_setup_chrome* c, const toskavel_ui* ui, const toskavel_ui_screen* screen) {
    if (!c) return;
    toskavel_setup_chrome_default_layout(c);
    if (!ui || !screen || screen->node_count < 1) return;
    Source s{ui, screen, &c->from_res};
    apply_anchor(s, find(s, kTitleId), &c->title_at);
    apply_anchor(s, find(s, kOptionsTitleId), &c->options_title_at);
    apply_anchor(s, find(s, kHintId), &c->hint_at);
    apply_rect(s, find(s, kStartId), &c->start, 138, 33);
    apply_rect(s, find(s, kCancelId), &c->cancel, 138, 33);
    apply_rect(s, find(s, kSameAsLastId), &c->same_as_last, 138, 33);
    for (uint32_t k = 0; k < TOSKAVEL_SETUP_SLOTS; ++k) {
        toskavel_setup_slot& slot = c->slots[k];
        apply_rect(s, first_of(s, k + 1, k + 25), &slot.kind_box, 45, 44);
        apply_rect(s, find(s, k + 9), &slot.colour_box, 19, 19);
        apply_rect(s, first_of(s, k + 17, k + 33), &slot.shield_box, 41, 47);
        apply_anchor(s, find(s, k + 41), &slot.label_at);
        apply_anchor(s, find(s, k + 49), &slot.name_at);
        const toskavel_ui_node* traits = find(s, k + 89);
        if (traits)
            apply_rect(s, traits, &slot.traits_box, 86, 18);
        else
            apply_anchor(s, find(s, k + 81), &slot.traits_box);
    }
}

// Returns a slot index for seat rows, side_count for same-as-last, side_count + 1 for start, -2
// for cancel and -1 for a miss. These are the focus row numbers of the setup model. With 3 sides,
// a click on START gives 4. Only slots below both the side count and TOSKAVEL_SETUP_SLOTS are
// tested, and the kind box is tested before the panel, so a click inside both reports the kind
// box.
int32_t toskavel_setup_chrome_hit(const toskavel_setup* setup, const toskavel_setup_chrome* chrome, int32_t x,
                                  int32_t y, int32_t* on_kind_box) {
    // Cleared first so every return path leaves *on_kind_box defined.
    if (on_kind_box) *on_kind_box = 0;
    if (!setup || !setup->seats) return -1;
    toskavel_setup_chrome built_in;
    if (!chrome) {
        toskavel_setup_chrome_default_layout(&built_in);
        chrome = &built_in;
    }
    int32_t sides = std::clamp(setup->seats->side_count, 0, TOSKAVEL_SEATS_MAX);
    for (int32_t i = 0; i < std::min<int32_t>(sides, TOSKAVEL_SETUP_SLOTS); ++i) {
        const toskavel_setup_slot& s = chrome->slots[i];
        if (in_rect(s.kind_box, x, y)) {
            if (on_kind_box) *on_kind_box = 1;
            return i;
        }
        if (in_rect(s.panel, x, y) || in_rect(s.colour_box, x, y) || in_rect(s.shield_box, x, y)) return i;
    }
    if (in_rect(chrome->same_as_last, x, y)) return sides;
    if (in_rect(chrome->start, x, y)) return sides + 1;
    if (in_rect(chrome->cancel, x, y)) return -2;
    return -1;
}
