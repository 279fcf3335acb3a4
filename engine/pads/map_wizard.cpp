/*
 * Walks a user through the 21 controls of STEPS in order and records one raw input per control in
 * inputs at the same index. It then turns the finished answers into an SDL game-controller mapping
 * string. A caller runs init first. For each step it shows the prompt and calls add (fed, for
 * axes, by what axis_capture makes of raw values), skip, back or cancel. Once done reports 1 and
 * the wizard is not cancelled, build writes the string. Init, skip and back keep every slot at or
 * after current zeroed (kind NONE).
 */
#include "engine/pads/map_wizard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine_internal.h"
#include "engine/pads/pad_profile.h"

using toskavel_engine_internal::TextOut;

namespace {

// Index i is the step answered into inputs[i] and the place of its entry in the built string; the
// kind tells the caller which motion answers it.
constexpr toskavel_map_step STEPS[TOSKAVEL_MAP_STEPS] = {
    {"a", "Press A", TOSKAVEL_MAP_STEP_BUTTON},
    {"b", "Press B", TOSKAVEL_MAP_STEP_BUTTON},
    {"x", "Press X", TOSKAVEL_MAP_STEP_BUTTON},
    {"y", "Press Y", TOSKAVEL_MAP_STEP_BUTTON},
    {"back", "Press Back / Select", TOSKAVEL_MAP_STEP_BUTTON},
    {"guide", "Press Guide / Home (or skip)", TOSKAVEL_MAP_STEP_BUTTON},
    {"start", "Press Start", TOSKAVEL_MAP_STEP_BUTTON},
    {"leftstick", "Press the left stick (L3)", TOSKAVEL_MAP_STEP_BUTTON},
    {"rightstick", "Press the right stick (R3)", TOSKAVEL_MAP_STEP_BUTTON},
    {"leftshoulder", "Press the left shoulder (LB)", TOSKAVEL_MAP_STEP_BUTTON},
    {"rightshoulder", "Press the right shoulder (RB)", TOSKAVEL_MAP_STEP_BUTTON},
    {"dpup", "Press D-pad up", TOSKAVEL_MAP_STEP_DPAD},
    {"dpdown", "Press D-pad down", TOSKAVEL_MAP_STEP_DPAD},
    {"dpleft", "Press D-pad left", TOSKAVEL_MAP_STEP_DPAD},
    {"dpright", "Press D-pad right", TOSKAVEL_MAP_STEP_DPAD},
    {"leftx", "Move the left stick right", TOSKAVEL_MAP_STEP_AXIS},
    {"lefty", "Move the left stick down", TOSKAVEL_MAP_STEP_AXIS},
    {"rightx", "Move the right stick right", TOSKAVEL_MAP_STEP_AXIS},
    {"righty", "Move the right stick down", TOSKAVEL_MAP_STEP_AXIS},
    {"lefttrigger", "Press the left trigger (LT)", TOSKAVEL_MAP_STEP_TRIGGER},
    {"righttrigger", "Press the right trigger (RT)", TOSKAVEL_MAP_STEP_TRIGGER},
};

// Every field counts, so one axis taken as its positive and as its negative half are two different
// inputs.
bool same_input(const toskavel_mapping_input& a, const toskavel_mapping_input& b) {
    return a.kind == b.kind && a.index == b.index && a.hat_value == b.hat_value && a.half == b.half &&
           a.inverted == b.inverted;
}

bool active(const toskavel_map_wizard* w) { return w && !w->cancelled && w->current < w->step_count; }

}  // namespace

void toskavel_map_wizard_init(toskavel_map_wizard* wizard, const char* guid, const char* name) {
    if (!wizard) return;
    std::memset(wizard, 0, sizeof *wizard);
    wizard->step_count = TOSKAVEL_MAP_STEPS;
    toskavel_engine_internal::copy_bounded(wizard->guid, sizeof wizard->guid, guid ? guid : "");
    // A null or empty name becomes "Controller", and a null guid becomes an empty one.
    toskavel_engine_internal::copy_bounded(wizard->name, sizeof wizard->name, name && *name ? name : "Controller");
}

const toskavel_map_step* toskavel_map_wizard_step(const toskavel_map_wizard* wizard) {
    return active(wizard) && wizard->current >= 0 ? &STEPS[wizard->current] : nullptr;
}

int32_t toskavel_map_wizard_done(const toskavel_map_wizard* wizard) {
    return wizard && wizard->current >= wizard->step_count ? 1 : 0;
}

toskavel_status toskavel_map_wizard_add(toskavel_map_wizard* wizard, const toskavel_mapping_input* input) {
    // Checks run in order: a finished or cancelled wizard gives TOSKAVEL_INVALID, then a missing
    // or NONE input or one the token writer refuses (its token must fit 15 characters) gives
    // TOSKAVEL_IO, then a duplicate gives TOSKAVEL_NOT_FOUND.
    if (!active(wizard)) return TOSKAVEL_INVALID;
    char token[16];
    if (!input || input->kind == TOSKAVEL_MAP_INPUT_NONE || toskavel_mapping_token(input, token, sizeof token) != 0)
        return TOSKAVEL_IO;
    // Slots from current on are always zero and NONE inputs were refused above, so only earlier
    // answers can clash, e.g. button 0 offered for "b" after it answered "a".
    for (int32_t i = 0; i < wizard->step_count; ++i)
        if (i != wizard->current && same_input(wizard->inputs[i], *input)) return TOSKAVEL_NOT_FOUND;
    wizard->inputs[wizard->current++] = *input;
    return TOSKAVEL_OK;
}

void toskavel_map_wizard_skip(toskavel_map_wizard* wizard) {
    if (!active(wizard)) return;
    // A skipped step stays NONE, so build leaves it out.
    wizard->inputs[wizard->current] = {};
    ++wizard->current;
}

void toskavel_map_wizard_back(toskavel_map_wizard* wizard) {
    // Unlike add and skip, back also works after the last step and reopens it, clearing the
    // reopened slot to keep every slot from current on zero.
    if (!wizard || wizard->cancelled || wizard->current <= 0) return;
    --wizard->current;
    wizard->inputs[wizard->current] = {};
}

void toskavel_map_wizard_cancel(toskavel_map_wizard* wizard) {
    if (wizard) wizard->cancelled = 1;
}

void toskavel_map_wizard_prompt(const toskavel_map_wizard* wizard) {
    const toskavel_map_step* step = toskavel_map_wizard_step(wizard);
    if (!step) return;
    std::printf("\n[%d/%d] %s  (%s)\n", wizard->current + 1, TOSKAVEL_MAP_STEPS, step->prompt, step->sdl_name);
    std::printf("      keys: [s]kip  [b]ack  [Esc] cancel   (mouse/touch tap also skips)\n");
    std::fflush(stdout);
}

// Tokens: button 3 is "b3"; hat 0 at value 4 is "h0.4"; axis 2 is "-a2" or "+a2" for a half, and
// "a2", or "a2~" when inverted, for the whole axis; inverted is ignored on halves.
toskavel_status toskavel_mapping_token(const toskavel_mapping_input* input, char* buf, uint64_t size) {
    if (!input || input->index < 0) return TOSKAVEL_INVALID;
    char tmp[64];
    switch (input->kind) {
    case TOSKAVEL_MAP_INPUT_BUTTON: std::snprintf(tmp, sizeof tmp, "b%d", input->index); break;
    case TOSKAVEL_MAP_INPUT_HAT:
        if (input->hat_value <= 0) return TOSKAVEL_INVALID;
        std::snprintf(tmp, sizeof tmp, "h%d.%d", input->index, input->hat_value);
        break;
    case TOSKAVEL_MAP_INPUT_AXIS:
        std::snprintf(tmp, sizeof tmp, "%sa%d%s",
                      input->half < 0   ? "-"
                      : input->half > 0 ? "+"
                                        : "",
                      input->index, input->half == 0 && input->inverted ? "~" : "");
        break;
    default: return TOSKAVEL_INVALID;
    }
    // The input is judged before the buffer, so a bad input reports TOSKAVEL_INVALID even with no
    // buffer; the token and its NUL must fit, e.g. "h0.4" needs 5 bytes.
    if (!buf || size == 0 || std::strlen(tmp) >= size) return TOSKAVEL_OVERRUN;
    std::memcpy(buf, tmp, std::strlen(tmp) + 1);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_map_wizard_build(const toskavel_map_wizard* wizard, char* buf, uint64_t size,
                                          uint64_t* length) {
    if (length) *length = 0;
    if (!buf || size == 0) return TOSKAVEL_OVERRUN;
    // The buffer is emptied before the state check, so the caller sees an empty string on every
    // later failure.
    buf[0] = '\0';
    if (!wizard || wizard->cancelled || !toskavel_map_wizard_done(wizard)) return TOSKAVEL_INVALID;
    char guid[33], name[64];
    toskavel_mapping_name_clean(guid, sizeof guid, wizard->guid);
    toskavel_mapping_name_clean(name, sizeof name, wizard->name);
    TextOut out(buf, size);
    out.put(guid);
    out.putc(',');
    out.put(name);
    out.putc(',');
    // Answers appear in STEPS order as "name:token,", with skipped steps left out, e.g.
    // "guid,name,a:b0,leftx:a0,platform:Linux,", trailing comma kept.
    for (int32_t i = 0; i < TOSKAVEL_MAP_STEPS; ++i) {
        const toskavel_mapping_input& in = wizard->inputs[i];
        if (in.kind == TOSKAVEL_MAP_INPUT_NONE) continue;
        char token[64];
        if (toskavel_mapping_token(&in, token, sizeof token) != TOSKAVEL_OK) {
            buf[0] = '\0';
            return TOSKAVEL_INVALID;
        }
        out.put(STEPS[i].sdl_name);
        out.putc(':');
        out.put(token);
        out.putc(',');
    }
    out.put("platform:Linux,");
    if (out.overflow) {
        buf[0] = '\0';
        return TOSKAVEL_OVERRUN;
    }
    if (length) *length = out.len;
    return TOSKAVEL_OK;
}

int32_t toskavel_mapping_axis_capture(int32_t step_kind, int32_t axis, int32_t value, int32_t rest, int32_t threshold,
                                      toskavel_mapping_input* out) {
    if (!out || axis < 0 || threshold <= 0) return 0;
    // The 64-bit difference cannot overflow at the int32 ends; with threshold 20000 and rest 0, a
    // value of 25000 counts as a motion and 15000 does not.
    const int64_t delta = static_cast<int64_t>(value) - rest;
    if ((delta < 0 ? -delta : delta) < threshold) return 0;
    *out = {};
    out->kind = TOSKAVEL_MAP_INPUT_AXIS;
    out->index = axis;
    // A trigger resting beyond ±16383, e.g. at -32768, sweeps its whole range, so it is taken as a
    // whole axis like a stick. A trigger resting near 0, and every button or D-pad step, takes the
    // half moved into: rest 0 and value 30000 give +1, token "+a5" on axis 5.
    const bool trigger_at_end = step_kind == TOSKAVEL_MAP_STEP_TRIGGER && (rest < -16383 || rest > 16383);
    if (step_kind == TOSKAVEL_MAP_STEP_AXIS || trigger_at_end) {
        out->half = 0;
        // Stick prompts ask for right or down, so an axis reporting that motion below its rest is
        // recorded inverted.
        out->inverted = value < rest ? 1 : 0;
    } else {
        out->half = value < rest ? -1 : 1;
    }
    return 1;
}

int32_t toskavel_map_wizard_step_count() { return TOSKAVEL_MAP_STEPS; }

const toskavel_map_step* toskavel_map_wizard_step_at(uint32_t index) {
    return index < static_cast<uint32_t>(TOSKAVEL_MAP_STEPS) ? &STEPS[index] : nullptr;
}
