/*
 * Builds a flat screen table from a parsed TAMB resource and answers queries on it.
 * toskavel_ui_build walks the resource's sections and takes the ones that qualify as screens. For
 * each screen it sets the rectangle from the geometry records of section 4, reads the screen's
 * node records into one shared pool, and lets an optional hook claim the payload bytes after each
 * record. It then links each node to its smallest containing node and derives depths from those
 * links. Each screen owns a contiguous pool range that the lookup, hit-test and label functions
 * stay within, and labels read straight from the resource buffer that the table points to.
 */
#include "lib/frontend/ui_screen.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Records of this class are 6 words long instead of 11, and their size comes from the bitmap
// section.
constexpr uint32_t kClassBitmap = 17;
// Record lengths follow the words fill_node reads: 11 × 4 = 44 and 6 × 4 = 24.
constexpr uint64_t kNodeBytes = 44;
constexpr uint64_t kBitmapNodeBytes = 24;
constexpr uint64_t kGeometrySection = 4;
constexpr uint64_t kBitmapSection = 2;
constexpr uint32_t kRecord32 = 32;

// Little-endian and alignment-free; the caller must have 4 readable bytes at p.
uint32_t rd_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Narrows without wrapping: an offset of INT32_MAX plus a screen x of 100 gives INT32_MAX.
int32_t sat32(int64_t v) {
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

bool in_range(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

bool is_text_class(uint32_t c) { return c == 18 || c == 19; }

// Empty or negative sizes count as area 0, so build_parents leaves such nodes out.
int64_t area_of(const toskavel_ui_rect& r) {
    if (r.w < 1 || r.h < 1) return 0;
    return static_cast<int64_t>(r.w) * r.h;
}

// Sums are 64-bit so edges near INT32_MAX cannot wrap; an identical rectangle counts as contained.
bool contains(const toskavel_ui_rect& outer, const toskavel_ui_rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y &&
           static_cast<int64_t>(outer.x) + outer.w >= static_cast<int64_t>(inner.x) + inner.w &&
           static_cast<int64_t>(outer.y) + outer.h >= static_cast<int64_t>(inner.y) + inner.h;
}

bool same_rect(const toskavel_ui_rect& a, const toskavel_ui_rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// The screen rectangle from the geometry records of section 4: the first
// record (from record 1 on) with the screen's number and sizes in range.
void screen_geometry(const toskavel_tamb_res* res, uint64_t s, toskavel_ui_screen* scr) {
    scr->x = 0;
    scr->y = 0;
    scr->w = TOSKAVEL_UI_WIDTH;
    scr->h = TOSKAVEL_UI_HEIGHT;
    if (res->section_count < 5 || s < 5) return;
    const toskavel_tamb_res_section* geo = &res->sections[kGeometrySection];
    if (geo->record_size != kRecord32) return;
    for (uint64_t i = 1; i < geo->record_count; ++i) {
        const uint8_t* r = toskavel_tamb_res_record(res, geo, i);
        if (!r) break;
        // A record matches screen section s when its word at byte 8 is s - 4; for example, section
        // 7 matches the value 3. A record whose sizes are out of range is skipped, and the search
        // goes on.
        if (static_cast<uint64_t>(rd_u32(r + 8)) != s - 4) continue;
        uint32_t w = rd_u32(r + 12), h = rd_u32(r + 16), x = rd_u32(r + 20), y = rd_u32(r + 24);
        if (!in_range(w, 1, 640) || !in_range(h, 1, 480) || x > 640 || y > 480) continue;
        scr->w = static_cast<int32_t>(w);
        scr->h = static_cast<int32_t>(h);
        // Both zero means centred: a 400x300 screen goes to 120, 90 in the 640x480 space.
        if (x == 0 && y == 0) {
            scr->x = (TOSKAVEL_UI_WIDTH - scr->w) / 2;
            scr->y = (TOSKAVEL_UI_HEIGHT - scr->h) / 2;
        } else {
            scr->x = static_cast<int32_t>(x);
            scr->y = static_cast<int32_t>(y);
        }
        return;
    }
}

void bitmap_size(const toskavel_tamb_res* res, uint32_t index, int32_t* w, int32_t* h) {
    *w = 0;
    *h = 0;
    // Index 0 means no bitmap, and an oversize record also gives 0x0.
    if (res->section_count <= kBitmapSection || index == 0) return;
    const toskavel_tamb_res_section* bm = &res->sections[kBitmapSection];
    if (bm->record_size != kRecord32) return;
    const uint8_t* r = toskavel_tamb_res_record(res, bm, index);
    if (!r) return;
    uint32_t bw = rd_u32(r + 16), bh = rd_u32(r + 20);
    if (bw > 640 || bh > 480) return;
    *w = static_cast<int32_t>(bw);
    *h = static_cast<int32_t>(bh);
}

void node_size(const toskavel_tamb_res* res, const toskavel_ui_node& n, int32_t* w, int32_t* h) {
    const uint32_t* f = n.fields;
    uint32_t c = n.node_class;
    // Other classes use words 5 and 6, unless those are not a valid size and words 9 and 10 are.
    if (c == 1 || c == 21) {
        *w = static_cast<int32_t>(f[9]);
        *h = static_cast<int32_t>(f[10]);
    } else if (c == kClassBitmap) {
        bitmap_size(res, f[5], w, h);
    } else if (is_text_class(c)) {
        *w = static_cast<int32_t>(f[5]);
        *h = static_cast<int32_t>(f[6]);
    } else if (!(in_range(f[5], 1, 640) && in_range(f[6], 1, 480)) && in_range(f[9], 1, 640) &&
               in_range(f[10], 1, 480)) {
        *w = static_cast<int32_t>(f[9]);
        *h = static_cast<int32_t>(f[10]);
    } else {
        *w = static_cast<int32_t>(f[5]);
        *h = static_cast<int32_t>(f[6]);
    }
}

void fill_node(const toskavel_tamb_res* res, const toskavel_ui_screen& scr, const uint8_t* rec, toskavel_ui_node* n) {
    std::memset(n, 0, sizeof *n);
    uint32_t cls = rd_u32(rec);
    // Reading 11 words from a 24-byte record would run into the next record; the memset leaves
    // fields 6 to 10 at zero.
    int words = cls == kClassBitmap ? 6 : 11;
    for (int k = 0; k < words; ++k) n->fields[k] = rd_u32(rec + 4 * k);
    n->node_class = cls;
    n->id = n->fields[1];
    n->font_id = cls == kClassBitmap ? 0 : n->fields[8];
    // Alignment is kept only for text classes with values 0 to 2; everything else stays
    // left-aligned.
    n->align = is_text_class(cls) && n->fields[9] < 3 ? n->fields[9] : 0;
    int32_t w = 0, h = 0;
    node_size(res, *n, &w, &h);
    // Words 2 and 3 are signed offsets from the screen's origin.
    int64_t x = static_cast<int64_t>(static_cast<int32_t>(n->fields[2])) + scr.x;
    int64_t y = static_cast<int64_t>(static_cast<int32_t>(n->fields[3])) + scr.y;
    if (is_text_class(cls)) {
        int64_t run = std::max(w, 0);
        // The text's anchor moves left: x 300 with width 100 becomes 250 centred or 200
        // right-aligned.
        if (n->align == 1) x -= run / 2;
        if (n->align == 2) x -= run;
    }
    n->rect = {sat32(x), sat32(y), w, h};
    // rect stays unclamped for drawing; parents, depths and hits all use the clamped clip.
    n->clip = toskavel_ui_clamp_rect(n->rect);
    // Stays -1 for a node with an empty clip, which build_depths then gives depth 0.
    n->parent = -1;
}

// Reads the node records of one screen into the pool.
void build_nodes(toskavel_ui* ui, const toskavel_tamb_res* res, toskavel_ui_screen* scr,
                 const toskavel_ui_payload_hook* hook) {
    const uint8_t* data = res->data + scr->blob_offset;
    uint64_t size = scr->blob_size;
    uint64_t off = 0;
    // The leading word picks the record length; a partial trailing record ends the screen.
    while (size - off >= 4) {
        uint64_t rec_bytes = rd_u32(data + off) == kClassBitmap ? kBitmapNodeBytes : kNodeBytes;
        if (size - off < rec_bytes) break;
        // Once the pool is full, later screens also break here at once and keep zero nodes.
        if (ui->node_count >= TOSKAVEL_UI_MAX_NODES) {
            ui->truncated = 1;
            break;
        }
        toskavel_ui_node* n = &ui->nodes[ui->node_count];
        fill_node(res, *scr, data + off, n);
        off += rec_bytes;
        uint64_t avail = size - off;
        if (hook && hook->fn) {
            // The claim is capped at the remaining bytes so off never passes size. A zero claim
            // leaves the payload fields zero, which node_label reads as no label. The offset is
            // absolute within res->data.
            uint64_t len = std::min(hook->fn(n, data + off, avail, hook->user), avail);
            if (len != 0) {
                n->payload_size = len;
                n->payload_offset = scr->blob_offset + off;
            }
            off += len;
        }
        ++ui->node_count;
        ++scr->node_count;
    }
}

// Parent of each node: among the other nodes whose clip contains its clip
// and is larger (or equal and earlier), the smallest, then the latest.
// Nodes with identical clips form groups; within a group each node's
// parent is the one before it (an equal-area container is always an
// identical one, and the latest earlier one wins), so only a group's first
// node searches, and it searches the groups only. A screen of thousands of
// identical nodes thus costs a sort, not a quadratic scan.
void build_parents(toskavel_ui* ui, const toskavel_ui_screen& scr) {
    int32_t first = scr.first_node;
    int32_t n = scr.node_count;
    if (n <= 0) return;
    toskavel_ui_node* nodes = ui->nodes;
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(n));
    for (int32_t i = first; i < first + n; ++i)
        if (area_of(nodes[i].clip) > 0) order.push_back(i);
    // Sorting by area, then coordinates, then index makes identical clips adjacent with earlier
    // nodes first. So order[k-1] is the preceding identical node.
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const toskavel_ui_rect &ra = nodes[a].clip, &rb = nodes[b].clip;
        int64_t aa = area_of(ra), ab = area_of(rb);
        if (aa != ab) return aa < ab;
        if (ra.x != rb.x) return ra.x < rb.x;
        if (ra.y != rb.y) return ra.y < rb.y;
        if (ra.w != rb.w) return ra.w < rb.w;
        if (ra.h != rb.h) return ra.h < rb.h;
        return a < b;
    });
    // Groups of identical rectangles: start position in `order` and the
    // highest pool index of the group; ascending by area.
    struct Group {
        size_t start;
        int32_t last;
        int64_t area;
    };
    std::vector<Group> groups;
    for (size_t k = 0; k < order.size(); ++k) {
        int32_t i = order[k];
        if (k > 0 && same_rect(nodes[order[k - 1]].clip, nodes[i].clip)) {
            nodes[i].parent = order[k - 1];
            groups.back().last = i;
        } else {
            groups.push_back({k, i, area_of(nodes[i].clip)});
        }
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        const toskavel_ui_rect& r = nodes[order[groups[g].start]].clip;
        int64_t found_area = -1;
        int32_t best = -1;
        for (size_t h = g + 1; h < groups.size(); ++h) {
            // Groups ascend by area, so once a container is found only groups of that same area
            // are still checked. Among those, the highest pool index wins. Example: clip A is
            // 640x480 at index 0, and clips B and C are both 100x100 at 10,10 with indices 1 and
            // 2. Then C's parent is B and B's is A.
            if (found_area >= 0 && groups[h].area > found_area) break;
            // A different rectangle of equal area cannot contain this one.
            if (groups[h].area == groups[g].area) continue;
            if (!contains(nodes[order[groups[h].start]].clip, r)) continue;
            found_area = groups[h].area;
            best = std::max(best, groups[h].last);
        }
        // Stays -1 when no larger rectangle contains the group, making it a root.
        nodes[order[groups[g].start]].parent = best;
    }
}

// A parent is larger than its child or, being identical, earlier: the links
// are acyclic, so depths follow from the parents in order of decreasing
// area and increasing index (a parent always comes first).
void build_depths(toskavel_ui* ui, const toskavel_ui_screen& scr) {
    toskavel_ui_node* nodes = ui->nodes;
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(std::max(scr.node_count, 0)));
    for (int32_t i = scr.first_node; i < scr.first_node + scr.node_count; ++i) order.push_back(i);
    // The stable sort keeps index order among equal areas, so an identical earlier parent is
    // placed before its child. Zero-area nodes come last with depth 0.
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return area_of(nodes[a].clip) > area_of(nodes[b].clip); });
    for (int32_t i : order) nodes[i].depth = nodes[i].parent < 0 ? 0 : nodes[nodes[i].parent].depth + 1;
}

bool is_screen_section(const toskavel_tamb_res* res, uint64_t s) {
    const toskavel_tamb_res_section& sec = res->sections[s];
    // Otherwise a section is a screen only if it is empty, at index 5 or above, and not the last
    // section; its zero byte count gives it no nodes.
    if (sec.record_count == 1) return true;
    return sec.record_size == 0 && sec.byte_count == 0 && s >= 5 && s + 1 != res->section_count;
}

}  // namespace

toskavel_status toskavel_ui_build(toskavel_ui* ui, const toskavel_tamb_res* res, const toskavel_ui_payload_hook* hook) {
    if (!ui || !res) return TOSKAVEL_INVALID;
    // Clears counts and the truncated flag, so nothing from an earlier build remains.
    std::memset(static_cast<void*>(ui), 0, sizeof *ui);
    ui->res = res;
    // Never indexes past the sections array.
    uint64_t sections = std::min<uint64_t>(res->section_count, TOSKAVEL_TAMB_RES_MAX_SECTIONS);
    for (uint64_t s = 0; s < sections; ++s) {
        if (!is_screen_section(res, s)) continue;
        // The screen cap ends the build; later sections stay unbuilt.
        if (ui->screen_count >= TOSKAVEL_UI_MAX_SCREENS) {
            ui->truncated = 1;
            return TOSKAVEL_OK;
        }
        const toskavel_tamb_res_section& sec = res->sections[s];
        toskavel_ui_screen* scr = &ui->screens[ui->screen_count++];
        scr->section = s;
        scr->blob_offset = sec.data_offset;
        scr->blob_size = sec.byte_count;
        // Each screen's nodes are appended as one contiguous run starting here.
        scr->first_node = ui->node_count;
        scr->node_count = 0;
        screen_geometry(res, s, scr);
        // A hand-made section record could point past the buffer; such a
        // screen keeps no nodes.
        if (!res->data || scr->blob_offset > res->size || scr->blob_size > res->size - scr->blob_offset) {
            scr->blob_size = 0;
            continue;
        }
        build_nodes(ui, res, scr, hook);
        // Both passes stay within this screen's range, so links never cross screens.
        build_parents(ui, *scr);
        build_depths(ui, *scr);
    }
    return TOSKAVEL_OK;
}

const toskavel_ui_screen* toskavel_ui_find_section(const toskavel_ui* ui, uint64_t section) {
    if (!ui) return nullptr;
    // The count is also bounded by the array size.
    for (uint64_t k = 0; k < ui->screen_count && k < TOSKAVEL_UI_MAX_SCREENS; ++k)
        if (ui->screens[k].section == section) return &ui->screens[k];
    return nullptr;
}

namespace {

// The screen's node range, cut to the pool.
bool node_range(const toskavel_ui* ui, const toskavel_ui_screen* screen, int32_t* begin, int32_t* end) {
    if (!ui || !screen) return false;
    int64_t b = std::max(screen->first_node, 0);
    // Clamps the range to the pool: first 16380 with count 10 ends at 16384 when the pool is full.
    int64_t e = std::min<int64_t>(b + std::max(screen->node_count, 0), std::min(ui->node_count, TOSKAVEL_UI_MAX_NODES));
    *begin = static_cast<int32_t>(b);
    *end = static_cast<int32_t>(std::max(e, b));
    return true;
}

}  // namespace

const toskavel_ui_node* toskavel_ui_find_node(const toskavel_ui* ui, const toskavel_ui_screen* screen, uint32_t id) {
    int32_t b = 0, e = 0;
    if (!node_range(ui, screen, &b, &e)) return nullptr;
    for (int32_t i = b; i < e; ++i)
        if (ui->nodes[i].id == id) return &ui->nodes[i];
    return nullptr;
}

int32_t toskavel_ui_hit(const toskavel_ui* ui, const toskavel_ui_screen* screen, int32_t x, int32_t y) {
    int32_t b = 0, e = 0;
    if (!node_range(ui, screen, &b, &e)) return -1;
    // A point off the 640x480 space hits whatever lies under the nearest edge.
    toskavel_ui_clamp_point(&x, &y);
    int32_t best = -1;
    for (int32_t i = b; i < e; ++i) {
        const toskavel_ui_rect& c = ui->nodes[i].clip;
        if (c.w < 1 || c.h < 1 || x < c.x || x >= c.x + c.w || y < c.y || y >= c.y + c.h) continue;
        // Ties in depth go to the later index.
        if (best < 0 || ui->nodes[i].depth >= ui->nodes[best].depth) best = i;
    }
    return best;
}

toskavel_status toskavel_ui_node_label(const toskavel_ui* ui, const toskavel_ui_node* node, char* buf, size_t cap) {
    if (!ui || !node || !buf || cap == 0) return TOSKAVEL_INVALID;
    buf[0] = '\0';
    const toskavel_tamb_res* res = ui->res;
    // The payload must lie inside the buffer before any byte is read.
    if (!res || !res->data || node->payload_size == 0 || node->payload_offset > res->size ||
        node->payload_size > res->size - node->payload_offset)
        return TOSKAVEL_NOT_FOUND;
    const uint8_t* p = res->data + node->payload_offset;
    uint64_t n = node->payload_size;
    uint64_t i = 0;
    // Skips non-printable bytes. A printable run shorter than 3, or one not ended by NUL, is
    // passed over and the scan continues. For example, "ab\0Title\0" yields "Title".
    while (i < n) {
        if (p[i] < 0x20 || p[i] > 0x7e) {
            ++i;
            continue;
        }
        uint64_t start = i;
        while (i < n && p[i] >= 0x20 && p[i] <= 0x7e) ++i;
        if (i < n && p[i] == 0 && i - start >= 3) {
            uint64_t len = std::min<uint64_t>(i - start, cap - 1);
            std::memcpy(buf, p + start, static_cast<size_t>(len));
            buf[len] = '\0';
            return TOSKAVEL_OK;
        }
    }
    return TOSKAVEL_NOT_FOUND;
}

toskavel_ui_rect toskavel_ui_clamp_rect(toskavel_ui_rect r) {
    auto clamp = [](int64_t v, int64_t hi) { return std::clamp<int64_t>(v, 0, hi); };
    // Both corners are clamped in 64 bits: {-10, 5, 30, 20} becomes {0, 5, 20, 20}.
    int64_t x0 = clamp(r.x, TOSKAVEL_UI_WIDTH), y0 = clamp(r.y, TOSKAVEL_UI_HEIGHT);
    int64_t x1 = clamp(static_cast<int64_t>(r.x) + r.w, TOSKAVEL_UI_WIDTH);
    int64_t y1 = clamp(static_cast<int64_t>(r.y) + r.h, TOSKAVEL_UI_HEIGHT);
    return {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 > x0 ? x1 - x0 : 0),
            static_cast<int32_t>(y1 > y0 ? y1 - y0 : 0)};
}

void toskavel_ui_clamp_point(int32_t* x, int32_t* y) {
    if (x) *x = std::clamp(*x, 0, TOSKAVEL_UI_WIDTH - 1);
    if (y) *y = std::clamp(*y, 0, TOSKAVEL_UI_HEIGHT - 1);
}

int32_t toskavel_ui_align_x(int32_t x, int32_t w, uint32_t align) {
    // x is the anchor, and a negative width counts as 0.
    int64_t run = std::max(w, 0);
    if (align == 1) return sat32(static_cast<int64_t>(x) - run / 2);
    if (align == 2) return sat32(static_cast<int64_t>(x) - run);
    return x;
}

toskavel_ui_rect toskavel_ui_node_aligned_rect(const toskavel_ui_node* node, int32_t text_w) {
    if (!node) return {0, 0, 0, 0};
    toskavel_ui_rect r = node->rect;
    int32_t own = std::max(r.w, 0);
    r.w = own;
    if (text_w <= 0) return r;
    r.w = text_w;
    // Width becomes the measured text width. Centred or right-aligned text is re-anchored from the
    // node's own width: x 250, own width 100, centred, text_w 40 gives anchor 300 and x 280.
    if (!is_text_class(node->node_class) || (node->align != 1 && node->align != 2)) return r;
    int64_t anchor = r.x;
    // A saturated x has no known anchor, so x is used as the anchor itself.
    bool at_end = r.x == std::numeric_limits<int32_t>::min() || r.x == std::numeric_limits<int32_t>::max();
    if (!at_end) anchor += node->align == 1 ? own / 2 : own;
    r.x = sat32(anchor - (node->align == 1 ? text_w / 2 : text_w));
    return r;
}

uint64_t toskavel_ui_s_m3_02b_payload(const toskavel_ui_node* node, const uint8_t*, uint64_t available, void*) {
    if (!node) return 0;
    // Fixed payload length per class, with 0 for any class not listed. Class 12 claims 8 only when
    // exactly 8 bytes remain. build_nodes caps every claim at the bytes available.
    switch (node->node_class) {
        case 1: return 88;
        case 3: return 68;
        case 4:
        case 21: return 132;
        case 5: return 128;
        case 6: return 120;
        case 11: return 60;
        case 12: return available == 8 ? 8 : 60;
        case 13: return 20;
        case 14: return 8;
        case 18: return 64;
        case 20: return 4;
        default: return 0;
    }
}
