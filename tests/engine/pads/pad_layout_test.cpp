// Controller layouts: the built-in "claw-default" against the table it is
// defined by, the layout text written and read back, the reader's refusals,
// resolving layer 1 and binding with conflicts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/pads/pad_layout.h"

namespace {

// The layout text of "claw-default", written out by hand from its table.
const char* kDefaultText =
    "# toskavel controller layout\n"
    "version=1\n"
    "id=claw-default\n"
    "[layer0]\n"
    "a=mouse_left\nb=key:esc\nx=key:tab\ny=key:P\nback=key:f5\nguide=none\nstart=key:enter\n"
    "l3=key:0\nr3=key:space\nlb=key:lctrl\nrb=shift\ndpup=key:H\ndpdown=key:insert\n"
    "dpleft=key:end\ndpright=key:S\nltrigger=mouse_right\nrtrigger=mouse_left\n"
    "lstick=scroll\nrstick=pointer\n"
    "[layer1]\n"
    "a=inherit\nb=inherit\nx=key:f2\ny=key:ctrl+L\nback=key:f1\nguide=inherit\nstart=osk\n"
    "l3=key:home\nr3=key:ctrl+U\nlb=key:lshift\nrb=inherit\ndpup=key:shift+S\ndpdown=key:ctrl+E\n"
    "dpleft=key:Q\ndpright=key:shift+D\nltrigger=inherit\nrtrigger=inherit\n"
    "lstick=inherit\nrstick=inherit\n";

// Writes into a 4096-byte buffer, which is enough for the default text, and keeps exactly the
// number of bytes the writer reports.
std::string write_text(const toskavel_pad_layout& l) {
    char buf[4096];
    uint64_t n = 0;
    EXPECT_EQ(toskavel_pad_layout_write(&l, buf, sizeof buf, &n), TOSKAVEL_OK);
    return std::string(buf, n);
}

toskavel_status parse(const std::string& text, toskavel_pad_layout* out) {
    return toskavel_pad_layout_parse(text.data(), text.size(), out);
}

// Compares every byte of the two layouts, padding and the unused tail of id included, so a parse
// that leaves stale bytes anywhere fails it.
bool same(const toskavel_pad_layout& a, const toskavel_pad_layout& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(PadLayout, DefaultIsWrittenAsItsTable) {
    toskavel_pad_layout l;
    toskavel_pad_layout_default(&l);
    EXPECT_EQ(write_text(l), kDefaultText);
    // The default filled in by the call must match the built-in layout byte for byte.
    EXPECT_TRUE(same(l, *toskavel_pad_layout_builtin()));
    // Only checks that a null target is accepted without crashing.
    toskavel_pad_layout_default_or_null(nullptr);
}

TEST(PadLayout, DefaultRoundTripsIdIncluded) {
    toskavel_pad_layout l, back;
    toskavel_pad_layout_default(&l);
    // Filling the target with 0x5A first means any byte the parser fails to set breaks the
    // comparison.
    std::memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(parse(write_text(l), &back), TOSKAVEL_OK);
    EXPECT_STREQ(back.id, "claw-default");
    EXPECT_TRUE(same(l, back));
}

TEST(PadLayout, KeyValuesAndModifiers) {
    struct Case {
        const char* value;
        int32_t key;
        uint32_t mods;
        const char* written;
    } cases[] = {
        {"key:shift+ctrl+p", 'P', 3, "key:ctrl+shift+P"},
        {"key:esc", 256, 0, "key:esc"},
        {"key:alt+alt+f12", 282, 4, "key:alt+f12"},
        {"key:ralt", 288, 0, "key:ralt"},
        {"key:+", '+', 0, "key:+"},
        {"key:ctrl++", '+', 1, "key:ctrl++"},
        {"key:~", '~', 0, "key:~"},
        {"key:shift+alt+ctrl+z", 'Z', 7, "key:ctrl+shift+alt+Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        toskavel_pad_layout l;
        ASSERT_EQ(parse(std::string("[layer0]\nx=") + c.value + "\n", &l), TOSKAVEL_OK);
        // Button index 2 is the "x" line used in the text.
        EXPECT_EQ(l.layers[0].buttons[2].action, TOSKAVEL_PAD_KEY);
        EXPECT_EQ(l.layers[0].buttons[2].key, c.key);
        EXPECT_EQ(l.layers[0].buttons[2].mods, c.mods);
        EXPECT_NE(write_text(l).find(std::string("\nx=") + c.written + "\n"), std::string::npos);
    }
}

TEST(PadLayout, StartsFromCustomWithLayerOneInheriting) {
    toskavel_pad_layout l;
    // Empty text still parses: id becomes "custom", layer 0 binds nothing, and layer 1 inherits
    // every button and stick.
    ASSERT_EQ(parse("", &l), TOSKAVEL_OK);
    EXPECT_STREQ(l.id, "custom");
    for (uint32_t b = 0; b < TOSKAVEL_PAD_BUTTONS; ++b) {
        EXPECT_EQ(l.layers[0].buttons[b].action, TOSKAVEL_PAD_NONE_ACTION);
        EXPECT_EQ(l.layers[1].buttons[b].action, TOSKAVEL_PAD_INHERIT);
    }
    EXPECT_EQ(l.layers[0].lstick, TOSKAVEL_STICK_NONE);
    EXPECT_EQ(l.layers[1].rstick, TOSKAVEL_STICK_INHERIT);
}

TEST(PadLayout, ToleratedText) {
    // Lines may carry leading blanks, tabs and CRs, comments and blank lines are skipped, and
    // layer sections may come in any order.
    const std::string text =
        "  # comment\n\n\t\r\n version=1\r\nid=my pad  \t\r\n[layer1]\r\n  a=osk  \r\n[layer0]\nb=shift\n"
        "rstick=scroll\n";
    toskavel_pad_layout l;
    ASSERT_EQ(parse(text, &l), TOSKAVEL_OK);
    EXPECT_STREQ(l.id, "my pad");
    EXPECT_EQ(l.layers[1].buttons[0].action, TOSKAVEL_PAD_OSK);
    EXPECT_EQ(l.layers[0].buttons[1].action, TOSKAVEL_PAD_SHIFT);
    EXPECT_EQ(l.layers[0].rstick, TOSKAVEL_STICK_SCROLL);
    // The text ends at a NUL byte, as for a C string.
    const std::string with_nul = std::string("[layer0]\na=osk\n\0b=bogus\n", 24);
    ASSERT_EQ(parse(with_nul, &l), TOSKAVEL_OK);
    EXPECT_EQ(l.layers[0].buttons[0].action, TOSKAVEL_PAD_OSK);
    // A long id is cut to 31 characters.
    ASSERT_EQ(parse("id=" + std::string(40, 'q') + "\n", &l), TOSKAVEL_OK);
    EXPECT_EQ(std::string(l.id), std::string(31, 'q'));
    // Cut where a blank falls, the id loses that blank so it reads back the same.
    ASSERT_EQ(parse("id=" + std::string(30, 'q') + " x\n", &l), TOSKAVEL_OK);
    EXPECT_EQ(std::string(l.id), std::string(30, 'q'));
    toskavel_pad_layout back;
    ASSERT_EQ(parse(write_text(l), &back), TOSKAVEL_OK);
    EXPECT_TRUE(same(l, back));
    // A shorter id leaves nothing of a longer one behind.
    ASSERT_EQ(parse("id=" + std::string(20, 'q') + "\nid=x\n", &l), TOSKAVEL_OK);
    ASSERT_EQ(parse("id=x\n", &back), TOSKAVEL_OK);
    EXPECT_TRUE(same(l, back));
}

TEST(PadLayout, RefusalsLeaveTheOutputUntouched) {
    const char* cases[] = {
        "a=osk\n",     // button before any layer header
        "[layer2]\n",  // no such layer
        "[layer]\n",
        "[layer0\n",
        "version=2\n",
        "[layer0]\nq=osk\n",      // unknown button
        "[layer0]\na=jump\n",     // unknown action
        "[layer0]\na=key:ESC\n",  // key names are exact
        "[layer0]\na=key:\n",
        "[layer0]\na=key:ctrl+\n",
        "[layer0]\na=key:none\n",
        "[layer0]\na=key:ab\n",
        "[layer0]\na=key: \n",
        "[layer0]\nlstick=mouse\n",
        "[layer0]\njust a line\n",
        "[layer0]\na =osk\n",  // the key is the text before '='
        "colour=red\n",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        toskavel_pad_layout l;
        // A 0x77 fill and a copy let each refusal prove that nothing was written to the output.
        std::memset(&l, 0x77, sizeof l);
        toskavel_pad_layout before = l;
        EXPECT_EQ(parse(c, &l), TOSKAVEL_INVALID);
        EXPECT_TRUE(same(l, before));
    }
    toskavel_pad_layout l;
    // Null text and a null output are both refused.
    EXPECT_EQ(toskavel_pad_layout_parse(nullptr, 0, &l), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_pad_layout_parse("", 0, nullptr), TOSKAVEL_INVALID);
}

TEST(PadLayout, WriteNeedsRoomForEverything) {
    toskavel_pad_layout l;
    toskavel_pad_layout_default(&l);
    const size_t len = std::strlen(kDefaultText);
    std::string buf(len + 1, '\0');
    uint64_t n = 1;
    // The writer needs one byte beyond the text length, presumably for a terminator; the length it
    // reports excludes that byte.
    EXPECT_EQ(toskavel_pad_layout_write(&l, buf.data(), len + 1, &n), TOSKAVEL_OK);
    EXPECT_EQ(n, len);
    // One byte short overruns and resets the reported length from its old value to 0; a null
    // layout also reports OVERRUN.
    EXPECT_EQ(toskavel_pad_layout_write(&l, buf.data(), len, &n), TOSKAVEL_OVERRUN);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(toskavel_pad_layout_write(&l, buf.data(), 0, &n), TOSKAVEL_OVERRUN);
    EXPECT_EQ(toskavel_pad_layout_write(nullptr, buf.data(), len + 1, &n), TOSKAVEL_OVERRUN);
    // Codes without a text form are written as none.
    l.layers[0].buttons[0] = {TOSKAVEL_PAD_KEY, 32, 0};
    l.layers[0].buttons[1] = {TOSKAVEL_PAD_KEY, 289, 0};
    l.layers[0].buttons[2] = {42, 0, 0};
    l.layers[0].lstick = 9;
    const std::string t = write_text(l);
    EXPECT_NE(t.find("\na=key:none\nb=key:none\nx=none\n"), std::string::npos);
    EXPECT_NE(t.find("\nlstick=none\n"), std::string::npos);
}

TEST(PadLayout, LayerOneResolvesThroughLayerZero) {
    const toskavel_pad_layout* l = toskavel_pad_layout_builtin();
    struct Case {
        uint32_t button;
        int32_t action, key;
        uint32_t mods;
    } cases[] = {
        {5, TOSKAVEL_PAD_NONE_ACTION, 0, 0},  // guide inherits none
        {0, TOSKAVEL_PAD_MOUSE_LEFT, 0, 0},   // a inherits the left button
        {11, TOSKAVEL_PAD_KEY, 'S', 2},       // dpup
        {12, TOSKAVEL_PAD_KEY, 'E', 1},       // dpdown
        {13, TOSKAVEL_PAD_KEY, 'Q', 0},       // dpleft
        {14, TOSKAVEL_PAD_KEY, 'D', 2},       // dpright
        {2, TOSKAVEL_PAD_KEY, 272, 0},        // x: f2
        {10, TOSKAVEL_PAD_SHIFT, 0, 0},       // rb
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        toskavel_pad_binding b = toskavel_pad_layout_resolve(l, 1, c.button);
        EXPECT_EQ(b.action, c.action);
        EXPECT_EQ(b.key, c.key);
        EXPECT_EQ(b.mods, c.mods);
    }
    // Layer 2, button 17 (one past the 17 buttons) and a null layout all resolve to no action
    // rather than failing.
    EXPECT_EQ(toskavel_pad_layout_resolve(l, 2, 0).action, TOSKAVEL_PAD_NONE_ACTION);
    EXPECT_EQ(toskavel_pad_layout_resolve(l, 0, 17).action, TOSKAVEL_PAD_NONE_ACTION);
    EXPECT_EQ(toskavel_pad_layout_resolve(nullptr, 0, 0).action, TOSKAVEL_PAD_NONE_ACTION);
}

TEST(PadLayout, BindWithConflicts) {
    const toskavel_pad_binding tab = {TOSKAVEL_PAD_KEY, 257, 0};  // what x has in layer 0
    struct Case {
        int32_t mode;
        toskavel_status status;
        int32_t y_action_after;  // y's action after binding tab to it
        int32_t x_key_after;
    } cases[] = {
        {0, TOSKAVEL_INVALID, TOSKAVEL_PAD_KEY, 257},
        {1, TOSKAVEL_OK, TOSKAVEL_PAD_KEY, 'P'},  // swapped: x takes y's old key
        {2, TOSKAVEL_OK, TOSKAVEL_PAD_KEY, 257},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        toskavel_pad_layout l;
        toskavel_pad_layout_default(&l);
        // The 99 preset shows that the conflict slot is written on every call, -1 when nothing
        // clashes.
        int32_t conflict = 99;
        EXPECT_EQ(toskavel_pad_layout_bind(&l, 0, 3, &tab, c.mode, &conflict), c.status);
        EXPECT_EQ(conflict, 2);
        EXPECT_EQ(l.layers[0].buttons[2].key, c.x_key_after);
        EXPECT_EQ(l.layers[0].buttons[3].key, c.status == TOSKAVEL_OK ? 257 : 'P');
    }
    toskavel_pad_layout l;
    toskavel_pad_layout_default(&l);
    int32_t conflict = 99;
    // Same key with other modifiers, and actions 0 and 1, never conflict.
    const toskavel_pad_binding ctrl_tab = {TOSKAVEL_PAD_KEY, 257, 1}, none = {0, 0, 0};
    EXPECT_EQ(toskavel_pad_layout_bind(&l, 0, 3, &ctrl_tab, 0, &conflict), TOSKAVEL_OK);
    EXPECT_EQ(conflict, -1);
    EXPECT_EQ(toskavel_pad_layout_bind(&l, 0, 4, &none, 0, &conflict), TOSKAVEL_OK);
    EXPECT_EQ(conflict, -1);
    // Layer 1 compares resolved bindings: a inherits the left mouse button
    // that rtrigger also inherits.
    const toskavel_pad_binding left = {TOSKAVEL_PAD_MOUSE_LEFT, 0, 0};
    // Conflicts in layer 1 compare resolved bindings. Both a (0) and rtrigger inherit the left
    // mouse button, yet the reported conflict is 0, the lower index.
    EXPECT_EQ(toskavel_pad_layout_bind(&l, 1, 2, &left, 0, &conflict), TOSKAVEL_INVALID);
    EXPECT_EQ(conflict, 0);
    // A bad layer, a bad button or a null binding is refused.
    EXPECT_EQ(toskavel_pad_layout_bind(&l, 2, 0, &left, 0, &conflict), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_pad_layout_bind(&l, 0, 17, &left, 0, &conflict), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_pad_layout_bind(&l, 0, 0, nullptr, 0, &conflict), TOSKAVEL_INVALID);
}

TEST(PadLayout, SetStick) {
    toskavel_pad_layout l;
    toskavel_pad_layout_default(&l);
    // The second argument picks the layer and the third the stick, 0 for left and 1 for right;
    // either index at 2 is refused.
    EXPECT_EQ(toskavel_pad_layout_set_stick(&l, 1, 0, TOSKAVEL_STICK_POINTER), TOSKAVEL_OK);
    EXPECT_EQ(l.layers[1].lstick, TOSKAVEL_STICK_POINTER);
    EXPECT_EQ(toskavel_pad_layout_set_stick(&l, 0, 1, TOSKAVEL_STICK_NONE), TOSKAVEL_OK);
    EXPECT_EQ(l.layers[0].rstick, TOSKAVEL_STICK_NONE);
    EXPECT_EQ(toskavel_pad_layout_set_stick(&l, 2, 0, 1), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_pad_layout_set_stick(&l, 0, 2, 1), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_pad_layout_set_stick(nullptr, 0, 0, 1), TOSKAVEL_INVALID);
}

}  // namespace
