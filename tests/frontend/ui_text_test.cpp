/*
 * Checks toskavel_font_text_node, which draws a node's label into a 640 x 480 frame of palette
 * bytes. The fixture builds a one-screen ui in which node 0 is a class-18 node with a label
 * payload and font id 3, and node 1 has no payload, then initialises an empty font registry. Cases
 * register fallback fonts with add_font before they draw. The expected pixels follow from each
 * font's advance and its height of 14.
 */
#include "lib/frontend/ui_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/tamb_bytes.h"

using namespace toskavel_test;

// Nodes name only the words a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

struct Fixture {
    Bytes file;
    std::unique_ptr<toskavel_tamb_res> res = std::make_unique<toskavel_tamb_res>();
    std::unique_ptr<toskavel_ui> ui = std::make_unique<toskavel_ui>();
    toskavel_font_registry reg{};
    // The frame starts at all 0, so any non-zero byte was drawn.
    std::vector<uint8_t> px = std::vector<uint8_t>(640 * 480, 0);

    // The label is the string after the first NUL, "Start". The payload is padded to 64 bytes, the
    // size the built-in hook gives class 18, so the second record follows it.
    Fixture() {
        std::vector<uint8_t> label = {'x', 0, 'S', 't', 'a', 'r', 't', 0};
        label.resize(64, 0);
        TambUi spec;
        spec.screens = {tamb_nodes({{.cls = 18, .id = 1, .x = 100, .y = 50, .w = 60, .h = 20, .font = 3,
                                     .payload = label},
                                    {.cls = 2, .id = 2, .w = 10, .h = 10}})};
        file = spec.bytes();
        const toskavel_ui_payload_hook hook = {toskavel_ui_s_m3_02b_payload, nullptr};
        EXPECT_EQ(toskavel_tamb_res_parse(file.data(), file.size(), res.get()), TOSKAVEL_OK);
        EXPECT_EQ(toskavel_ui_build(ui.get(), res.get(), &hook), TOSKAVEL_OK);
        toskavel_font_registry_init(&reg);
    }
    // Registers a fallback font with the given id and advance and a height of 14.
    void add_font(uint32_t id, int32_t advance) {
        toskavel_font f{};
        toskavel_font_fallback(&f, id, advance, 14);
        toskavel_font_register(&reg, &f);
    }
};

TEST(UiText, DrawsTheLabelInTheNodesFont) {
    Fixture fx;
    fx.add_font(0, 4);
    fx.add_font(3, 8);
    const toskavel_ui_node* n = &fx.ui->nodes[0];
    // Registry, 1 and colour 9. With the middle field at 1 the text is centred in the rect; the
    // next case passes 0 and its text starts at the left edge.
    toskavel_font_style style{&fx.reg, 1, 9};
    toskavel_font_text_node(fx.px.data(), fx.ui.get(), n, n->rect, &style);
    // "Start" in font 3 (40 wide) centred in (100, 50, 60, 20): x 110, top 53;
    // the first box covers columns 111..116, rows 54..65.
    EXPECT_EQ(fx.px[54 * 640 + 111], 9);
    // Five characters at advance 8 make 40, so x is 100 + (60 - 40) / 2 = 110 and the top is 50 +
    // (20 - 14) / 2 = 53. Each glyph's box starts one pixel in, so the fifth starts at 110 + 4 x 8
    // + 1 = 143.
    EXPECT_EQ(fx.px[54 * 640 + 110], 0);
    EXPECT_EQ(fx.px[65 * 640 + 116], 9);
    EXPECT_EQ(fx.px[66 * 640 + 116], 0);
    EXPECT_EQ(fx.px[54 * 640 + 149], 0);  // past the fifth box (143..148)
    EXPECT_EQ(fx.px[54 * 640 + 148], 9);
}

// Nothing is drawn with an empty registry, for node 1 (which has no label), with a null frame or
// style, or with a style lacking a registry. Once font 5 is registered, node 0's font 3 is still
// missing and font 5 is drawn instead.
TEST(UiText, NothingWithoutLabelFontOrArguments) {
    Fixture fx;
    toskavel_font_style style{&fx.reg, 0, 9};
    toskavel_font_text_node(fx.px.data(), fx.ui.get(), &fx.ui->nodes[0], {0, 0, 640, 480}, &style);
    EXPECT_TRUE(std::all_of(fx.px.begin(), fx.px.end(), [](uint8_t v) { return v == 0; }));
    fx.add_font(5, 8);
    toskavel_font_text_node(fx.px.data(), fx.ui.get(), &fx.ui->nodes[1], {0, 0, 640, 480}, &style);
    toskavel_font_text_node(nullptr, fx.ui.get(), &fx.ui->nodes[0], {0, 0, 640, 480}, &style);
    toskavel_font_text_node(fx.px.data(), fx.ui.get(), &fx.ui->nodes[0], {0, 0, 640, 480}, nullptr);
    toskavel_font_style no_reg{nullptr, 0, 9};
    toskavel_font_text_node(fx.px.data(), fx.ui.get(), &fx.ui->nodes[0], {0, 0, 640, 480}, &no_reg);
    EXPECT_TRUE(std::all_of(fx.px.begin(), fx.px.end(), [](uint8_t v) { return v == 0; }));
    // A font id nobody has falls back to the first registered font.
    toskavel_font_text_node(fx.px.data(), fx.ui.get(), &fx.ui->nodes[0], {0, 0, 640, 480}, &style);
    // Left-aligned, vertically centred: top (480 - 14) / 2 = 233.
    EXPECT_EQ(fx.px[234 * 640 + 1], 9);
    EXPECT_EQ(fx.px[233 * 640 + 1], 0);
}

}  // namespace
