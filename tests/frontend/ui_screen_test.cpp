/*
 * Checks how toskavel_ui_build turns a parsed resource into screens and layout nodes, and the
 * geometry, label and hit helpers that read the result. Each case describes a file as a TambUi
 * spec; build encodes it, parses it with toskavel_tamb_res_parse and builds the ui from that
 * resource, with an optional payload hook that sizes each node's trailing bytes. A built node
 * holds a screen-relative rect, a clip cut to 640 x 480, and a parent and depth worked out from
 * clip containment; toskavel_ui_hit uses them to pick the deepest node under a point. A
 * brute-force model of the parent, depth and hit rules is checked against the library on random
 * layouts.
 */
#include "lib/frontend/ui_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/tamb_bytes.h"

using namespace toskavel_test;

// Nodes are written with designated initializers naming only the words a
// case sets; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

bool operator==(const toskavel_ui_rect& a, const toskavel_ui_rect& b) {
    // Compares all four fields so EXPECT_EQ can check a node's rect or clip against an expected
    // rect. It sits at global scope, outside the anonymous namespace, where argument-dependent
    // lookup from gtest's comparison templates can reach it for the rect type.
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

namespace {

// Keeps the encoded bytes, the parsed resource and the built ui together for as long as a case
// holds the handle. The ui records offsets such as blob_offset that match the resource's section
// offsets. The resource and the ui are made on the heap rather than held by value.
struct Built {
    Bytes file;
    std::unique_ptr<toskavel_tamb_res> res = std::make_unique<toskavel_tamb_res>();
    std::unique_ptr<toskavel_ui> ui = std::make_unique<toskavel_ui>();
};

// Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions that
// return void. A failed parse or build is reported and the result still comes back, so the case's
// own checks then fail with their own messages. With a null hook no node gets a payload.
std::unique_ptr<Built> build(const TambUi& spec, const toskavel_ui_payload_hook* hook = nullptr) {
    auto b = std::make_unique<Built>();
    b->file = spec.bytes();
    EXPECT_EQ(toskavel_tamb_res_parse(b->file.data(), b->file.size(), b->res.get()), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_ui_build(b->ui.get(), b->res.get(), hook), TOSKAVEL_OK);
    return b;
}


// Formats a rect as "(x,y,w,h)" for failure messages.
std::string str(const toskavel_ui_rect& r) {
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
           std::to_string(r.h) + ")";
}

// The built-in payload sizer with no context. Cases that pass it get the class-dependent sizes
// listed in BuiltInPayloadTable; cases that pass no hook get no payloads.
const toskavel_ui_payload_hook kBuiltIn = {toskavel_ui_s_m3_02b_payload, nullptr};

// Every entry point checks its pointers first. A build with a null ui or resource is INVALID,
// lookups give null, a hit with no ui gives -1 (no node), and a label for a null node is INVALID
// even with a buffer. The aligned rect of a null node is all zero.
TEST(UiScreen, NullArguments) {
    auto ui = std::make_unique<toskavel_ui>();
    toskavel_tamb_res res{};
    EXPECT_EQ(toskavel_ui_build(nullptr, &res, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_ui_build(ui.get(), nullptr, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_ui_find_section(nullptr, 5), nullptr);
    EXPECT_EQ(toskavel_ui_find_node(nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(toskavel_ui_hit(nullptr, nullptr, 1, 1), -1);
    char buf[4];
    EXPECT_EQ(toskavel_ui_node_label(ui.get(), nullptr, buf, 4), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_ui_node_aligned_rect(nullptr, 5), (toskavel_ui_rect{0, 0, 0, 0}));
}

// The spec writes sections 0..4 itself, so the three screens take sections 5, 6 and 7. The empty
// ones still count as screens because another section follows them (compare the next case). The
// closing section 8 is no screen, so find_section gives null for it.
TEST(UiScreen, ScreensAndEmptySections) {
    TambUi spec;
    spec.screens = {tamb_nodes({{.cls = 2, .id = 7, .x = 1, .y = 2, .w = 10, .h = 10}}), {}, {}};
    auto b = build(spec);
    // Sections: 0..4 fixed, 5 screen, 6 and 7 empty, 8 the closing section.
    ASSERT_EQ(b->ui->screen_count, 3u);
    EXPECT_EQ(b->ui->screens[0].section, 5u);
    EXPECT_EQ(b->ui->screens[1].section, 6u);
    EXPECT_EQ(b->ui->screens[1].node_count, 0);
    EXPECT_EQ(b->ui->screens[2].section, 7u);
    EXPECT_EQ(b->ui->screens[0].blob_offset, b->res->sections[5].data_offset);
    // One node record with no payload takes 44 bytes, so a screen of a single class-2 node is
    // exactly one record long.
    EXPECT_EQ(b->ui->screens[0].blob_size, 44u);
    EXPECT_EQ(toskavel_ui_find_section(b->ui.get(), 6), &b->ui->screens[1]);
    EXPECT_EQ(toskavel_ui_find_section(b->ui.get(), 8), nullptr);
    EXPECT_EQ(b->ui->truncated, 0);
}

// An empty section at index 4 comes before the first screen slot and is not taken as a screen, and
// neither is an empty section that is the last one counted. The parse wants a section after the
// empty 6, so the case parses eight sections and then lowers section_count to 7 by hand, leaving
// the rest of the parse's results unchanged.
TEST(UiScreen, EmptySectionAtFourOrLastIsNoScreen) {
    // Hand-made: sections 0..3, an empty section 4, one screen, then an
    // empty last section (kept because a valid section follows is not
    // needed for the parse when it is the walk's end: build the list by hand).
    Bytes b = tamb_header(1, {{1, 1, 1, "F"}});
    for (int s = 0; s < 4; ++s) tamb_section(b, 8, std::vector<uint8_t>(16, 'x'));
    tamb_empty_section(b);
    tamb_section(b, 44, tamb_nodes({{.cls = 2, .id = 1, .w = 5, .h = 5}}));
    tamb_empty_section(b);
    tamb_section(b, 4, std::vector<uint8_t>(8, 'e'), 0);
    auto res = std::make_unique<toskavel_tamb_res>();
    ASSERT_EQ(toskavel_tamb_res_parse(b.data(), b.size(), res.get()), TOSKAVEL_OK);
    ASSERT_EQ(res->section_count, 8u);
    // Make the empty section 6 the last one.
    res->section_count = 7;
    auto ui = std::make_unique<toskavel_ui>();
    ASSERT_EQ(toskavel_ui_build(ui.get(), res.get(), nullptr), TOSKAVEL_OK);
    ASSERT_EQ(ui->screen_count, 1u);
    EXPECT_EQ(ui->screens[0].section, 5u);
}

// Geometry records are (kind, w, h, x, y). Only kind 1 counts, and only when its size fits the 640
// x 480 frame. With x and y both 0 the screen is centred: 320 x 200 gives x (640 - 320) / 2 = 160
// and y (480 - 200) / 2 = 140. A failing record is passed over for a later one; with none left the
// screen is the whole frame. The fourth case shows that x 640 and y 480 are accepted, while x 641
// is not.
TEST(UiScreen, Geometry) {
    struct Case {
        std::vector<TambGeometry> geo;
        toskavel_ui_rect want;
    };
    const Case cases[] = {
        {{}, {0, 0, 640, 480}},
        {{{1, 320, 200, 0, 0}}, {160, 140, 320, 200}},
        {{{1, 100, 50, 7, 9}}, {7, 9, 100, 50}},
        // A record whose sizes fail is passed over for a later one.
        {{{1, 641, 50, 7, 9}, {1, 20, 30, 640, 480}}, {640, 480, 20, 30}},
        {{{1, 20, 30, 641, 0}}, {0, 0, 640, 480}},
        {{{2, 20, 30, 5, 5}}, {0, 0, 640, 480}},
        {{{1, 0xFFFFFFF0u, 30, 5, 5}}, {0, 0, 640, 480}},
    };
    // Each case has one node, so screens[0] always exists to read.
    for (const Case& c : cases) {
        TambUi spec;
        spec.geometry = c.geo;
        spec.screens = {tamb_nodes({{.cls = 2, .w = 1, .h = 1}})};
        auto b = build(spec);
        const toskavel_ui_screen& s = b->ui->screens[0];
        EXPECT_EQ((toskavel_ui_rect{s.x, s.y, s.w, s.h}), c.want) << str(c.want);
    }
}

// Every case sits on a screen at (10, 20), 100 x 100, so a node's origin is the screen origin plus
// words 2 and 3: x 3, y 4 gives 13, 24. Text classes 18 and 19 take their alignment from word 9. A
// value of 1 centres the width on x (10 + 100 - 40 / 2 = 90), 2 ends it at x (10 + 100 - 40 = 70),
// and other values act as 0. For class 17, word 5 indexes the bitmap list. The sums saturate:
// 0x7FFFFFFF plus 10 stays 0x7FFFFFFF.
TEST(UiScreen, NodeSizesAndRects) {
    struct Case {
        TambNode node;
        toskavel_ui_rect rect;
        uint32_t align, font;
    };
    const Case cases[] = {
        // Classes 1 and 21 take words 9 and 10.
        {{.cls = 1, .x = 3, .y = 4, .w = 50, .h = 60, .font = 2, .alt_w = 7, .alt_h = 8}, {13, 24, 7, 8}, 0, 2},
        {{.cls = 21, .w = 50, .h = 60, .alt_w = 9, .alt_h = 11}, {10, 20, 9, 11}, 0, 0},
        // Other classes: words 5/6 when in range, else 9/10 when in range, else 5/6.
        {{.cls = 2, .w = 50, .h = 60, .alt_w = 9, .alt_h = 11}, {10, 20, 50, 60}, 0, 0},
        {{.cls = 2, .w = 0, .h = 60, .alt_w = 9, .alt_h = 11}, {10, 20, 9, 11}, 0, 0},
        {{.cls = 2, .w = 700, .h = 60, .alt_w = 0, .alt_h = 11}, {10, 20, 700, 60}, 0, 0},
        // Right-aligned text node: word 2 = 100, width 40, screen x 10 -> 70.
        {{.cls = 18, .x = 100, .w = 40, .h = 12, .alt_w = 2}, {70, 20, 40, 12}, 2, 0},
        {{.cls = 19, .x = 100, .w = 40, .h = 12, .alt_w = 1}, {90, 20, 40, 12}, 1, 0},
        {{.cls = 19, .x = 100, .w = 40, .h = 12, .alt_w = 3}, {110, 20, 40, 12}, 0, 0},
        // Alignment belongs to the text classes only.
        {{.cls = 2, .x = 100, .w = 40, .h = 12, .alt_w = 2}, {110, 20, 40, 12}, 0, 0},
        // Bitmap class: from bitmap record 1 (40 x 30); index 0 gives 0 x 0.
        {{.cls = 17, .x = 5, .w = 1}, {15, 20, 40, 30}, 0, 0},
        {{.cls = 17, .x = 5, .w = 0}, {15, 20, 0, 0}, 0, 0},
        {{.cls = 17, .x = 5, .w = 2}, {15, 20, 0, 0}, 0, 0},   // 700 wide: refused
        {{.cls = 17, .x = 5, .w = 9}, {15, 20, 0, 0}, 0, 0},   // no such record
        {{.cls = 2, .x = -20, .y = -30, .w = 5, .h = 5}, {-10, -10, 5, 5}, 0, 0},
        {{.cls = 2, .x = 0x7FFFFFFF, .y = 0, .w = 5, .h = 5}, {0x7FFFFFFF, 20, 5, 5}, 0, 0},
    };
    // Bitmap record 0 is empty, record 1 is 40 x 30 and record 2 is too wide for the frame. These
    // are the records the class-17 rows index.
    for (const Case& c : cases) {
        TambUi spec;
        spec.bitmaps = {{}, {40, 30}, {700, 30}};
        spec.geometry = {{1, 100, 100, 10, 20}};
        spec.screens = {tamb_nodes({c.node})};
        auto b = build(spec);
        ASSERT_EQ(b->ui->node_count, 1);
        const toskavel_ui_node& n = b->ui->nodes[0];
        EXPECT_EQ(n.rect, c.rect) << "class " << c.node.cls << " got " << str(n.rect);
        EXPECT_EQ(n.align, c.align);
        EXPECT_EQ(n.font_id, c.font);
        // The clip is the rect clamped to the frame, whatever the node's class.
        EXPECT_EQ(n.clip, toskavel_ui_clamp_rect(n.rect));
    }
}

// A class-17 record is shorter than the usual 44 bytes. If it were read at full length, the second
// node's id would not come out as 5. With word 5 at 0, node 0 points at no bitmap and is 0 x 0, so
// a hit at (0, 0) skips it for node 1, which sits at the screen origin and is 3 x 3.
TEST(UiScreen, BitmapNodeRecordIs24Bytes) {
    TambUi spec;
    spec.screens = {tamb_nodes({{.cls = 17, .id = 4, .w = 0}, {.cls = 2, .id = 5, .w = 3, .h = 3}})};
    auto b = build(spec);
    ASSERT_EQ(b->ui->node_count, 2);
    EXPECT_EQ(b->ui->nodes[0].fields[5], 0u);
    EXPECT_EQ(b->ui->nodes[0].fields[6], 0u);
    EXPECT_EQ(b->ui->nodes[1].id, 5u);
    // A 0x0 node is never hit.
    EXPECT_EQ(toskavel_ui_hit(b->ui.get(), &b->ui->screens[0], 0, 0), 1);
}

// Dropping the last byte leaves the second record one byte short, so the screen ends after the
// first node and does not read past its section. The next screen's three bytes are too few for any
// record and give no nodes.
TEST(UiScreen, CutRecordEndsTheScreen) {
    std::vector<uint8_t> blob = tamb_nodes({{.cls = 2, .id = 1, .w = 3, .h = 3}, {.cls = 2, .id = 2, .w = 3, .h = 3}});
    blob.resize(blob.size() - 1);
    TambUi spec;
    spec.screens = {blob, {1, 2, 3}};
    auto b = build(spec);
    EXPECT_EQ(b->ui->screens[0].node_count, 1);
    EXPECT_EQ(b->ui->screens[1].node_count, 0);
}

// Labels come from the payload, and where they start depends on the class. For class 18 the label
// is the string after the first NUL: "ab", then "Start". For class 14 it is the string at the
// payload's start. kBuiltIn sizes these payloads at 64 and 8 bytes.
TEST(UiScreen, PayloadsAndLabels) {
    Bytes label;
    label.u8('a').u8('b').u8(0).raw("Start").u8(0);
    std::vector<uint8_t> p = label.vec();
    p.resize(64, 0);
    TambUi spec;
    spec.screens = {tamb_nodes({{.cls = 18, .id = 1, .w = 40, .h = 12, .payload = p},
                                {.cls = 14, .id = 2, .w = 4, .h = 4, .payload = {'A', 'B', 'C', 'D', 0, 0, 0, 0}},
                                {.cls = 12, .id = 3, .w = 4, .h = 4, .payload = std::vector<uint8_t>(8, 'x')}})};
    auto b = build(spec, &kBuiltIn);
    ASSERT_EQ(b->ui->node_count, 3);
    const toskavel_ui_node* n = toskavel_ui_find_node(b->ui.get(), &b->ui->screens[0], 1);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->payload_size, 64u);
    // The payload follows its node's 44-byte record directly inside the screen's blob.
    EXPECT_EQ(n->payload_offset, b->ui->screens[0].blob_offset + 44);
    char buf[16];
    EXPECT_EQ(toskavel_ui_node_label(b->ui.get(), n, buf, sizeof buf), TOSKAVEL_OK);
    EXPECT_STREQ(buf, "Start");
    // A buffer of 3 takes two characters and the NUL, and the call is still OK. Size 0 leaves no
    // room even for the NUL and is INVALID.
    EXPECT_EQ(toskavel_ui_node_label(b->ui.get(), n, buf, 3), TOSKAVEL_OK);
    EXPECT_STREQ(buf, "St");
    EXPECT_EQ(toskavel_ui_node_label(b->ui.get(), n, buf, 0), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_ui_node_label(b->ui.get(), &b->ui->nodes[1], buf, sizeof buf), TOSKAVEL_OK);
    EXPECT_STREQ(buf, "ABCD");
    // Class 12 with exactly 8 bytes left takes 8; no NUL ends its run.
    EXPECT_EQ(b->ui->nodes[2].payload_size, 8u);
    // A payload with no terminating NUL gives NOT_FOUND, and the buffer is still left holding an
    // empty string.
    EXPECT_EQ(toskavel_ui_node_label(b->ui.get(), &b->ui->nodes[2], buf, sizeof buf), TOSKAVEL_NOT_FOUND);
    EXPECT_STREQ(buf, "");
}

// A class-12 node's payload takes what is left of its section, up to 60 bytes: 8 left gives 8, 59
// gives 59 and 70 gives 60. The extra bytes are appended after the single record, so the tail is
// the whole remainder.
TEST(UiScreen, PayloadCutToSectionAndClass12) {
    struct Case {
        size_t tail;
        uint64_t want;
    };
    for (Case c : {Case{8, 8}, Case{9, 9}, Case{59, 59}, Case{60, 60}, Case{70, 60}}) {
        std::vector<uint8_t> blob = tamb_nodes({{.cls = 12, .w = 2, .h = 2}});
        blob.resize(blob.size() + c.tail, 0);
        TambUi spec;
        spec.screens = {blob};
        auto b = build(spec, &kBuiltIn);
        EXPECT_EQ(b->ui->nodes[0].payload_size, c.want) << c.tail;
    }
    // Without a hook no node has a payload and the next record follows at once.
    TambUi spec;
    spec.screens = {tamb_nodes({{.cls = 1, .id = 1, .alt_w = 5, .alt_h = 5}, {.cls = 2, .id = 2, .w = 5, .h = 5}})};
    auto b = build(spec);
    EXPECT_EQ(b->ui->node_count, 2);
    EXPECT_EQ(b->ui->nodes[0].payload_size, 0u);
}

// The size kBuiltIn gives each class when 100 bytes are left. Classes 4 and 21 share 132, and
// classes 19, 2, 17 and 0 get none. A null node gives 0.
TEST(UiScreen, BuiltInPayloadTable) {
    const std::pair<uint32_t, uint64_t> table[] = {{1, 88}, {3, 68}, {4, 132}, {21, 132}, {5, 128}, {6, 120},
                                                  {11, 60}, {13, 20}, {14, 8},  {18, 64},  {20, 4},  {19, 0},
                                                  {2, 0},   {17, 0},  {0, 0}};
    for (auto [cls, want] : table) {
        toskavel_ui_node n{};
        n.node_class = cls;
        EXPECT_EQ(toskavel_ui_s_m3_02b_payload(&n, nullptr, 100, nullptr), want) << cls;
    }
    EXPECT_EQ(toskavel_ui_s_m3_02b_payload(nullptr, nullptr, 100, nullptr), 0u);
}

// clamp_rect cuts a rect to 0..640 by 0..480 without overflow. (600, 470, 100, 100) keeps 40 x 10.
// x 700 moves to 640 with width 0. (-5, -5, 10, 3) starts at 0, 0 with width 10 - 5 = 5 and height
// 3 - 5 raised to 0. An x and w of 0x7FFFFFFF do not wrap. Points clamp to the last pixel, 639 and
// 479, and null pointers are ignored.
TEST(UiScreen, ClampAndAlign) {
    EXPECT_EQ(toskavel_ui_clamp_rect({600, 470, 100, 100}), (toskavel_ui_rect{600, 470, 40, 10}));
    EXPECT_EQ(toskavel_ui_clamp_rect({700, 0, 10, 10}), (toskavel_ui_rect{640, 0, 0, 10}));
    EXPECT_EQ(toskavel_ui_clamp_rect({-5, -5, 10, 3}), (toskavel_ui_rect{0, 0, 5, 0}));
    EXPECT_EQ(toskavel_ui_clamp_rect({0x7FFFFFFF, 0, 0x7FFFFFFF, 5}), (toskavel_ui_rect{640, 0, 0, 5}));
    int32_t x = -5, y = 900;
    toskavel_ui_clamp_point(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 479);
    toskavel_ui_clamp_point(nullptr, nullptr);
    // Mode 0 keeps x. Mode 1 subtracts half the width (100 - 20 = 80) and mode 2 the whole width
    // (60). A negative width or an unknown mode leaves x as it is, and INT32_MIN + 3 - 40
    // saturates at INT32_MIN.
    EXPECT_EQ(toskavel_ui_align_x(100, 40, 0), 100);
    EXPECT_EQ(toskavel_ui_align_x(100, 40, 1), 80);
    EXPECT_EQ(toskavel_ui_align_x(100, 40, 2), 60);
    EXPECT_EQ(toskavel_ui_align_x(100, -40, 2), 100);
    EXPECT_EQ(toskavel_ui_align_x(100, 40, 7), 100);
    EXPECT_EQ(toskavel_ui_align_x(INT32_MIN + 3, 40, 2), INT32_MIN);
}

// For a text class the aligned rect places text of the given width inside the node: centred gives
// 100 + (40 - 20) / 2 = 110, and right gives 100 + 40 - 20 = 120. A text width of 0 keeps the
// whole rect, and a negative node width becomes 0. x + w saturates before the subtraction, so
// INT32_MAX + 40 stays INT32_MAX and the result is INT32_MAX - 20. A non-text class keeps x and
// only takes the text width.
TEST(UiScreen, AlignedRect) {
    toskavel_ui_node n{};
    n.node_class = 18;
    n.align = 1;
    n.rect = {100, 5, 40, 10};
    EXPECT_EQ(toskavel_ui_node_aligned_rect(&n, 20), (toskavel_ui_rect{110, 5, 20, 10}));
    n.align = 2;
    EXPECT_EQ(toskavel_ui_node_aligned_rect(&n, 20), (toskavel_ui_rect{120, 5, 20, 10}));
    EXPECT_EQ(toskavel_ui_node_aligned_rect(&n, 0), (toskavel_ui_rect{100, 5, 40, 10}));
    n.rect.x = INT32_MAX;
    EXPECT_EQ(toskavel_ui_node_aligned_rect(&n, 20).x, INT32_MAX - 20);
    n.rect = {100, 5, -7, 10};
    EXPECT_EQ(toskavel_ui_node_aligned_rect(&n, 0), (toskavel_ui_rect{100, 5, 0, 10}));
    n.node_class = 2;
    n.rect = {100, 5, 40, 10};
    EXPECT_EQ(toskavel_ui_node_aligned_rect(&n, 20), (toskavel_ui_rect{100, 5, 20, 10}));
}

// Of two identical rects the earlier one holds the later, so node 1's parent is node 0 at depth 1,
// never the other way round. A hit prefers the deeper node, and a point off the frame is clamped
// before it is tested.
TEST(UiScreen, ParentsOfIdenticalRects) {
    TambUi spec;
    spec.screens = {tamb_nodes({{.cls = 2, .id = 1, .x = 10, .y = 10, .w = 20, .h = 20},
                                {.cls = 2, .id = 2, .x = 10, .y = 10, .w = 20, .h = 20}})};
    auto b = build(spec);
    EXPECT_EQ(b->ui->nodes[0].parent, -1);
    EXPECT_EQ(b->ui->nodes[1].parent, 0);
    EXPECT_EQ(b->ui->nodes[1].depth, 1);
    // The later, deeper one wins the hit; (-5, 900) tests (0, 479).
    EXPECT_EQ(toskavel_ui_hit(b->ui.get(), &b->ui->screens[0], 15, 15), 1);
    EXPECT_EQ(toskavel_ui_hit(b->ui.get(), &b->ui->screens[0], -5, 900), -1);
}

// The node's clip covers rows 470..479, so the clamped point (0, 479) from (-5, 900) lands inside
// it.
TEST(UiScreen, HitAtClampedPoint) {
    TambUi spec;
    spec.screens = {tamb_nodes({{.cls = 2, .id = 1, .x = 0, .y = 470, .w = 5, .h = 20}})};
    auto b = build(spec);
    EXPECT_EQ(toskavel_ui_hit(b->ui.get(), &b->ui->screens[0], -5, 900), 0);
}

// The parent and depth rules written out directly, pair by pair.
struct Model {
    // Parent index, -1 for none, and depth of each node, by node index.
    std::vector<int32_t> parent, depth;
};

// For each non-empty clip, a candidate parent is any other clip that contains it and has a larger
// area, or the same area and an earlier index. The smallest candidate area wins. Among equal
// smallest areas the later index wins, since each later j replaces the current best. Depth counts
// parent links up to the root, and the walk stops after n + 1 steps so it always ends.
Model model_of(const std::vector<toskavel_ui_rect>& clips) {
    int32_t n = static_cast<int32_t>(clips.size());
    // Empty clips count as area 0, so they never outrank a real one.
    auto area = [](const toskavel_ui_rect& r) -> int64_t { return r.w < 1 || r.h < 1 ? 0 : int64_t{r.w} * r.h; };
    Model m{std::vector<int32_t>(n, -1), std::vector<int32_t>(n, 0)};
    for (int32_t i = 0; i < n; ++i) {
        const auto& a = clips[i];
        if (a.w < 1 || a.h < 1) continue;
        int64_t best_area = -1;
        for (int32_t j = 0; j < n; ++j) {
            if (j == i) continue;
            const auto& c = clips[j];
            bool holds = c.x <= a.x && c.y <= a.y && c.x + c.w >= a.x + a.w && c.y + c.h >= a.y + a.h;
            if (!holds) continue;
            if (!(area(c) > area(a) || (area(c) == area(a) && j < i))) continue;
            if (best_area < 0 || area(c) < best_area || (area(c) == best_area && j > m.parent[i])) {
                best_area = area(c);
                m.parent[i] = j;
            }
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        int32_t d = 0;
        for (int32_t p = m.parent[i]; p >= 0 && d <= n; p = m.parent[p]) ++d;
        m.depth[i] = d;
    }
    return m;
}

// Clamps the point to the frame first. Among nodes whose non-empty clip contains the point, the
// deepest wins and ties go to the later index; -1 means none contains it.
int32_t model_hit(const std::vector<toskavel_ui_rect>& clips, const Model& m, int32_t x, int32_t y) {
    x = std::clamp(x, 0, 639);
    y = std::clamp(y, 0, 479);
    int32_t best = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(clips.size()); ++i) {
        const auto& c = clips[i];
        if (c.w < 1 || c.h < 1 || x < c.x || x >= c.x + c.w || y < c.y || y >= c.y + c.h) continue;
        if (best < 0 || m.depth[i] > m.depth[best] || (m.depth[i] == m.depth[best] && i > best)) best = i;
    }
    return best;
}

// The seed is fixed, so every run sees the same 60 layouts. Positions and sizes come from short
// lists that include off-frame and oversized values, so clips get cut by the frame and often
// coincide. For each layout, every parent and depth and 40 hit points must match the model. The
// points are drawn from -30..669 by -30..529 so the clamp is exercised as well.
TEST(UiScreen, MatchesBruteForceModelOnRandomNodes) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 60; ++round) {
        std::vector<TambNode> nodes;
        int count = 1 + static_cast<int>(rng() % 60);
        // Few distinct values make containment, identical rects and equal
        // areas common.
        auto pick = [&](std::initializer_list<int32_t> v) { return *(v.begin() + rng() % v.size()); };
        for (int i = 0; i < count; ++i) {
            TambNode n;
            n.cls = 2;
            n.id = static_cast<uint32_t>(i);
            n.x = pick({-20, 0, 10, 20, 600, 650});
            n.y = pick({-20, 0, 10, 20, 460, 500});
            n.w = static_cast<uint32_t>(pick({0, 10, 20, 40, 100, 700}));
            n.h = static_cast<uint32_t>(pick({0, 10, 20, 40, 100, 500}));
            nodes.push_back(n);
        }
        TambUi spec;
        spec.screens = {tamb_nodes(nodes)};
        auto b = build(spec);
        ASSERT_EQ(b->ui->node_count, count);
        std::vector<toskavel_ui_rect> clips;
        for (int i = 0; i < count; ++i) clips.push_back(b->ui->nodes[i].clip);
        Model m = model_of(clips);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(b->ui->nodes[i].parent, m.parent[i]) << "round " << round << " node " << i;
            ASSERT_EQ(b->ui->nodes[i].depth, m.depth[i]) << "round " << round << " node " << i;
        }
        for (int k = 0; k < 40; ++k) {
            int32_t x = static_cast<int32_t>(rng() % 700) - 30, y = static_cast<int32_t>(rng() % 560) - 30;
            ASSERT_EQ(toskavel_ui_hit(b->ui.get(), &b->ui->screens[0], x, y), model_hit(clips, m, x, y));
        }
    }
}

// A screen of exactly TOSKAVEL_UI_MAX_NODES identical nodes fills the pool without being marked
// truncated. Each node's parent is the one before it, so the last has depth MAX - 1. The
// one-second limit bounds the parent search on this longest chain. The empty second screen is
// still listed after the full pool.
TEST(UiScreen, PoolFullTruncatesAndLaterScreensAreEmpty) {
    std::vector<TambNode> many(TOSKAVEL_UI_MAX_NODES, TambNode{.cls = 2, .w = 10, .h = 10});
    TambUi spec;
    spec.screens = {tamb_nodes(many), {}};
    auto start = std::chrono::steady_clock::now();
    auto b = build(spec);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Identical nodes chain: each one's parent is the one before it.
    EXPECT_LT(secs, 1.0);
    EXPECT_EQ(b->ui->node_count, TOSKAVEL_UI_MAX_NODES);
    EXPECT_EQ(b->ui->truncated, 0);
    EXPECT_EQ(b->ui->nodes[TOSKAVEL_UI_MAX_NODES - 1].parent, TOSKAVEL_UI_MAX_NODES - 2);
    EXPECT_EQ(b->ui->nodes[TOSKAVEL_UI_MAX_NODES - 1].depth, TOSKAVEL_UI_MAX_NODES - 1);
    ASSERT_EQ(b->ui->screen_count, 2u);
    EXPECT_EQ(b->ui->screens[1].node_count, 0);

    // Sets both screens first, then replaces screen 0 with one node more than fits. The extra node
    // sets truncated. Screen 1's single node finds no room either, so that screen starts at the
    // pool's end with no nodes.
    spec.screens = {tamb_nodes(many), tamb_nodes({{.cls = 2, .w = 1, .h = 1}})};
    many.push_back(TambNode{.cls = 2, .w = 1, .h = 1});
    spec.screens[0] = tamb_nodes(many);
    auto c = build(spec);
    EXPECT_EQ(c->ui->truncated, 1);
    EXPECT_EQ(c->ui->node_count, TOSKAVEL_UI_MAX_NODES);
    EXPECT_EQ(c->ui->screens[1].first_node, TOSKAVEL_UI_MAX_NODES);
    EXPECT_EQ(c->ui->screens[1].node_count, 0);
}

// Building into a ui that already holds two nodes clears it first: one node comes back, and the
// old second node's slot reads as zero.
TEST(UiScreen, RebuildClearsEverything) {
    TambUi spec;
    spec.screens = {tamb_nodes({{.cls = 2, .w = 1, .h = 1}, {.cls = 2, .w = 1, .h = 1}})};
    auto b = build(spec);
    TambUi other;
    other.screens = {tamb_nodes({{.cls = 2, .w = 1, .h = 1}})};
    Bytes f = other.bytes();
    auto res = std::make_unique<toskavel_tamb_res>();
    ASSERT_EQ(toskavel_tamb_res_parse(f.data(), f.size(), res.get()), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_ui_build(b->ui.get(), res.get(), nullptr), TOSKAVEL_OK);
    EXPECT_EQ(b->ui->node_count, 1);
    EXPECT_EQ(b->ui->nodes[1].id, 0u);
    EXPECT_EQ(b->ui->nodes[1].rect.w, 0);
}

}  // namespace
