// The mapping wizard's model: its steps, answers, duplicates, skipping and
// going back, axis capture, tokens and the mapping string.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/pads/map_wizard.h"

namespace {

const char* kGuid = "03000000aaaa0000bbbb000000000000";

// Builds a button input: the fields are kind, index, hat direction mask, axis half (+1, -1 or 0
// for the whole axis) and invert, going by the tokens the tests expect from them.
toskavel_mapping_input button(int32_t i) { return {TOSKAVEL_MAP_INPUT_BUTTON, i, 0, 0, 0}; }

// Builds the mapping string into a 512-byte buffer, checks that the build succeeds, and takes
// exactly the byte count it reports, so a missing terminator would not matter.
std::string build(const toskavel_map_wizard& w) {
    char buf[512];
    uint64_t n = 0;
    EXPECT_EQ(toskavel_map_wizard_build(&w, buf, sizeof buf, &n), TOSKAVEL_OK);
    return std::string(buf, n);
}

TEST(MapWizard, Steps) {
    const char* names[] = {"a",
                           "b",
                           "x",
                           "y",
                           "back",
                           "guide",
                           "start",
                           "leftstick",
                           "rightstick",
                           "leftshoulder",
                           "rightshoulder",
                           "dpup",
                           "dpdown",
                           "dpleft",
                           "dpright",
                           "leftx",
                           "lefty",
                           "rightx",
                           "righty",
                           "lefttrigger",
                           "righttrigger"};
    // The 21 steps come in four runs by kind: indices 0-10 are kind 0, 11-14 kind 1, 15-18 kind 2
    // and 19-20 kind 3.
    ASSERT_EQ(toskavel_map_wizard_step_count(), 21);
    for (uint32_t i = 0; i < 21; ++i) {
        const toskavel_map_step* s = toskavel_map_wizard_step_at(i);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->sdl_name, names[i]);
        const int32_t kind = i < 11 ? 0 : i < 15 ? 1 : i < 19 ? 2 : 3;
        EXPECT_EQ(s->kind, kind) << i;
    }
    EXPECT_STREQ(toskavel_map_wizard_step_at(5)->prompt, "Press Guide / Home (or skip)");
    EXPECT_STREQ(toskavel_map_wizard_step_at(15)->prompt, "Move the left stick right");
    // Index 21 is one past the last step and must give null rather than read past the table.
    EXPECT_EQ(toskavel_map_wizard_step_at(21), nullptr);
}

TEST(MapWizard, InitCutsAndDefaults) {
    toskavel_map_wizard w;
    // A null guid becomes an empty string and an empty name falls back to "Controller".
    toskavel_map_wizard_init(&w, nullptr, "");
    EXPECT_STREQ(w.guid, "");
    EXPECT_STREQ(w.name, "Controller");
    // Longer inputs are cut to the fields' sizes: 40 guid characters keep 32, and 80 name
    // characters keep 63.
    toskavel_map_wizard_init(&w, std::string(40, 'f').c_str(), std::string(80, 'n').c_str());
    EXPECT_EQ(std::string(w.guid), std::string(32, 'f'));
    EXPECT_EQ(std::string(w.name), std::string(63, 'n'));
    EXPECT_EQ(w.step_count, 21);
}

TEST(MapWizard, SkippingEverythingLeavesGuidNameAndPlatform) {
    toskavel_map_wizard w;
    toskavel_map_wizard_init(&w, kGuid, "Pad");
    for (int i = 0; i < 21; ++i) toskavel_map_wizard_skip(&w);
    EXPECT_EQ(toskavel_map_wizard_done(&w), 1);
    EXPECT_EQ(toskavel_map_wizard_step(&w), nullptr);
    // With every step skipped, only guid, name and platform remain, and each field keeps its
    // trailing comma.
    EXPECT_EQ(build(w), std::string(kGuid) + ",Pad,platform:Linux,");
    toskavel_map_wizard_skip(&w);  // nothing past the end
    // Skipping once more at the end leaves current at the step count instead of moving past it.
    EXPECT_EQ(w.current, 21);
}

TEST(MapWizard, SameInputTwiceIsRefusedAndTheStepStays) {
    toskavel_map_wizard w;
    toskavel_map_wizard_init(&w, kGuid, "Pad");
    const toskavel_mapping_input b0 = button(0);
    EXPECT_EQ(toskavel_map_wizard_add(&w, &b0), TOSKAVEL_OK);
    // A repeated input is refused with NOT_FOUND, and the wizard stays on step "b" so the same
    // step can be answered again.
    EXPECT_EQ(toskavel_map_wizard_add(&w, &b0), TOSKAVEL_NOT_FOUND);
    EXPECT_STREQ(toskavel_map_wizard_step(&w)->sdl_name, "b");
    // Equal means all five fields: the other half of an axis is another input.
    toskavel_mapping_input pos = {TOSKAVEL_MAP_INPUT_AXIS, 2, 0, 1, 0}, neg = {TOSKAVEL_MAP_INPUT_AXIS, 2, 0, -1, 0};
    EXPECT_EQ(toskavel_map_wizard_add(&w, &pos), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_map_wizard_add(&w, &neg), TOSKAVEL_OK);
    // Unusable inputs.
    toskavel_mapping_input none = {}, hat0 = {TOSKAVEL_MAP_INPUT_HAT, 0, 0, 0, 0},
                           big = {TOSKAVEL_MAP_INPUT_HAT, 1 << 30, 1 << 30, 0, 0};
    // Null, kind NONE and a hat with a zero mask are all refused with IO before any token is made.
    EXPECT_EQ(toskavel_map_wizard_add(&w, nullptr), TOSKAVEL_IO);
    EXPECT_EQ(toskavel_map_wizard_add(&w, &none), TOSKAVEL_IO);
    EXPECT_EQ(toskavel_map_wizard_add(&w, &hat0), TOSKAVEL_IO);
    EXPECT_EQ(toskavel_map_wizard_add(&w, &big), TOSKAVEL_IO);  // its token needs more than 16 bytes
}

TEST(MapWizard, BackClearsAndCancelStops) {
    toskavel_map_wizard w;
    toskavel_map_wizard_init(&w, kGuid, "Pad");
    // Going back from the first step stays at step 0.
    toskavel_map_wizard_back(&w);
    EXPECT_EQ(w.current, 0);
    const toskavel_mapping_input b3 = button(3);
    ASSERT_EQ(toskavel_map_wizard_add(&w, &b3), TOSKAVEL_OK);
    // Back both rewinds current and clears the answer stored for that step.
    toskavel_map_wizard_back(&w);
    EXPECT_EQ(w.current, 0);
    EXPECT_EQ(w.inputs[0].kind, TOSKAVEL_MAP_INPUT_NONE);
    // Cleared, the same button may now answer another step.
    toskavel_map_wizard_skip(&w);
    EXPECT_EQ(toskavel_map_wizard_add(&w, &b3), TOSKAVEL_OK);
    // After cancel no step is shown, add is refused with INVALID, and back and skip no longer move
    // current.
    toskavel_map_wizard_cancel(&w);
    EXPECT_EQ(toskavel_map_wizard_step(&w), nullptr);
    EXPECT_EQ(toskavel_map_wizard_add(&w, &b3), TOSKAVEL_INVALID);
    const int32_t at = w.current;
    toskavel_map_wizard_back(&w);
    toskavel_map_wizard_skip(&w);
    EXPECT_EQ(w.current, at);
    char buf[512];
    // A cancelled wizard cannot build, even when the length pointer is null.
    EXPECT_EQ(toskavel_map_wizard_build(&w, buf, sizeof buf, nullptr), TOSKAVEL_INVALID);
}

TEST(MapWizard, AxisCapture) {
    struct Case {
        int32_t kind, axis, value, rest;
        int32_t captured;
        const char* token;
    } cases[] = {
        {TOSKAVEL_MAP_STEP_AXIS, 0, -32768, 0, 1, "a0~"},  // stick pushed left on "right"
        {TOSKAVEL_MAP_STEP_AXIS, 1, 32767, 0, 1, "a1"},
        {TOSKAVEL_MAP_STEP_TRIGGER, 5, 32767, -32768, 1, "a5"},  // rests at one end
        {TOSKAVEL_MAP_STEP_TRIGGER, 5, 32767, 0, 1, "+a5"},      // rests in the middle
        {TOSKAVEL_MAP_STEP_TRIGGER, 5, -32768, 0, 1, "-a5"},
        {TOSKAVEL_MAP_STEP_TRIGGER, 4, -32768, 32767, 1, "a4~"},
        {TOSKAVEL_MAP_STEP_TRIGGER, 4, 20000, 16383, 0, ""},      // within the threshold
        {TOSKAVEL_MAP_STEP_TRIGGER, 4, -16384, 16383, 1, "-a4"},  // 16383 is not at an end
        {TOSKAVEL_MAP_STEP_BUTTON, 2, 30000, 0, 1, "+a2"},
        {TOSKAVEL_MAP_STEP_AXIS, 3, 19999, 0, 0, ""},
        {TOSKAVEL_MAP_STEP_AXIS, 3, 20000, 0, 1, "a3"},
        {TOSKAVEL_MAP_STEP_AXIS, -1, 32767, 0, 0, ""},
    };
    // Only captured cases make a token; the rest must report 0 and nothing more is checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        toskavel_mapping_input in;
        EXPECT_EQ(toskavel_mapping_axis_capture(c.kind, c.axis, c.value, c.rest, 20000, &in), c.captured);
        if (!c.captured) continue;
        char tok[16];
        ASSERT_EQ(toskavel_mapping_token(&in, tok, sizeof tok), TOSKAVEL_OK);
        EXPECT_STREQ(tok, c.token);
    }
    toskavel_mapping_input in;
    // A threshold of 0 captures nothing, and neither does a null output, even for a full push.
    EXPECT_EQ(toskavel_mapping_axis_capture(2, 0, 32767, 0, 0, &in), 0);
    EXPECT_EQ(toskavel_mapping_axis_capture(2, 0, 32767, 0, 20000, nullptr), 0);
}

TEST(MapWizard, Tokens) {
    struct Case {
        toskavel_mapping_input in;
        toskavel_status status;
        const char* token;
    } cases[] = {
        {button(12), TOSKAVEL_OK, "b12"},
        {{TOSKAVEL_MAP_INPUT_HAT, 0, 4, 0, 0}, TOSKAVEL_OK, "h0.4"},
        {{TOSKAVEL_MAP_INPUT_HAT, 1, 0, 0, 0}, TOSKAVEL_INVALID, ""},
        {{TOSKAVEL_MAP_INPUT_HAT, 1, -1, 0, 0}, TOSKAVEL_INVALID, ""},
        {{TOSKAVEL_MAP_INPUT_AXIS, 2, 0, 0, 1}, TOSKAVEL_OK, "a2~"},
        {{TOSKAVEL_MAP_INPUT_AXIS, 2, 0, 1, 1}, TOSKAVEL_OK, "+a2"},  // a half is never inverted
        {{TOSKAVEL_MAP_INPUT_NONE, 0, 0, 0, 0}, TOSKAVEL_INVALID, ""},
        {{9, 0, 0, 0, 0}, TOSKAVEL_INVALID, ""},
        {button(-1), TOSKAVEL_INVALID, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        char tok[16] = "";
        EXPECT_EQ(toskavel_mapping_token(&c.in, tok, sizeof tok), c.status);
        if (c.status == TOSKAVEL_OK) {
            EXPECT_STREQ(tok, c.token);
        }
    }
    const toskavel_mapping_input b = button(12);
    char tok[4];
    // "b12" needs 4 bytes counting the terminator, so 4 fits and 3 overruns; a null buffer of size
    // 0 overruns as well.
    EXPECT_EQ(toskavel_mapping_token(&b, tok, 4), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_mapping_token(&b, tok, 3), TOSKAVEL_OVERRUN);
    EXPECT_EQ(toskavel_mapping_token(&b, nullptr, 0), TOSKAVEL_OVERRUN);
}

TEST(MapWizard, MappingStringInStepOrderWithCleanedName) {
    toskavel_map_wizard w;
    // The comma in "Pad, Pro" must not reach the output, where commas separate fields; the
    // expected string shows it turned into a space ("Pad  Pro").
    toskavel_map_wizard_init(&w, kGuid, "Pad, Pro");
    // One answer per step in step order; an empty entry stands for the skipped guide step, which
    // then has no field in the string.
    const toskavel_mapping_input inputs[] = {
        button(0),
        button(1),
        button(2),
        button(3),
        button(6),
        {},
        button(7),
        button(9),
        button(10),
        button(4),
        button(5),
        {TOSKAVEL_MAP_INPUT_HAT, 0, 1, 0, 0},
        {TOSKAVEL_MAP_INPUT_HAT, 0, 4, 0, 0},
        {TOSKAVEL_MAP_INPUT_HAT, 0, 8, 0, 0},
        {TOSKAVEL_MAP_INPUT_HAT, 0, 2, 0, 0},
        {TOSKAVEL_MAP_INPUT_AXIS, 0, 0, 0, 0},
        {TOSKAVEL_MAP_INPUT_AXIS, 1, 0, 0, 1},
        {TOSKAVEL_MAP_INPUT_AXIS, 3, 0, 0, 0},
        {TOSKAVEL_MAP_INPUT_AXIS, 4, 0, 0, 0},
        {TOSKAVEL_MAP_INPUT_AXIS, 2, 0, 0, 0},
        {TOSKAVEL_MAP_INPUT_AXIS, 5, 0, 1, 0},
    };
    // Inputs with kind NONE are skipped rather than added, because add refuses them with IO.
    for (const toskavel_mapping_input& in : inputs) {
        if (in.kind == TOSKAVEL_MAP_INPUT_NONE)
            toskavel_map_wizard_skip(&w);
        else
            ASSERT_EQ(toskavel_map_wizard_add(&w, &in), TOSKAVEL_OK);
    }
    // Fields follow step order, not input numbering. The hat masks map up, down, left and right to
    // 1, 4, 8 and 2. Lefty carries the invert mark and righttrigger the positive half.
    EXPECT_EQ(build(w), std::string(kGuid) +
                            ",Pad  Pro,a:b0,b:b1,x:b2,y:b3,back:b6,start:b7,leftstick:b9,rightstick:b10,"
                            "leftshoulder:b4,rightshoulder:b5,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,"
                            "leftx:a0,lefty:a1~,rightx:a3,righty:a4,lefttrigger:a2,righttrigger:+a5,platform:Linux,");
    // A buffer too small for the whole string overruns, and the length is reset from 7 to 0 rather
    // than left stale.
    char small[40];
    uint64_t n = 7;
    EXPECT_EQ(toskavel_map_wizard_build(&w, small, sizeof small, &n), TOSKAVEL_OVERRUN);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(toskavel_map_wizard_build(&w, nullptr, 0, &n), TOSKAVEL_OVERRUN);
    // A wizard still at its first step cannot build.
    toskavel_map_wizard not_done;
    toskavel_map_wizard_init(&not_done, kGuid, "Pad");
    char buf[512];
    EXPECT_EQ(toskavel_map_wizard_build(&not_done, buf, sizeof buf, &n), TOSKAVEL_INVALID);
}

TEST(MapWizard, Prompt) {
    toskavel_map_wizard w;
    toskavel_map_wizard_init(&w, kGuid, "Pad");
    // After 15 skips current is 15, and the prompt counts from one, so it shows 16/21.
    for (int i = 0; i < 15; ++i) toskavel_map_wizard_skip(&w);
    testing::internal::CaptureStdout();
    toskavel_map_wizard_prompt(&w);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n[16/21] Move the left stick right  (leftx)\n"
              "      keys: [s]kip  [b]ack  [Esc] cancel   (mouse/touch tap also skips)\n");
    // A cancelled wizard prints no prompt at all.
    toskavel_map_wizard_cancel(&w);
    testing::internal::CaptureStdout();
    toskavel_map_wizard_prompt(&w);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
