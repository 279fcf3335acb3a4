/*
 * Reads a launch preset for toskavel-scn and prints the settings it yields. Loading reads the file
 * whole up to the preset size limit, parses it, and then names each recorded unknown key on
 * standard error, with a count for the rest. The check loads through that same path and derives
 * the code-patch switches. It then prints one key=value line per setting, in alphabetical key
 * order.
 */
#include "tools/scn_preset.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/start/input_class.h"
#include "lib/formats/codepatch.h"
#include "lib/core/error.h"
#include "lib/core/text.h"
#include "tools/tool_file.h"

namespace {

const char* on_off(int64_t v) { return v != 0 ? "on" : "off"; }

}  // namespace

bool toskavel_scn_load_preset(const char* path, toskavel_preset* out) {
    std::vector<char> text;
    std::string why;
    if (!toskavel_tool_read_whole(path, TOSKAVEL_PRESET_MAX_BYTES, text, &why)) {
        std::fprintf(stderr, "toskavel-scn: cannot read preset '%s': %s\n", toskavel_text::escaped(path).c_str(),
                     why.c_str());
        return false;
    }
    toskavel_preset_error error{};
    const toskavel_status st = toskavel_preset_parse(text.data(), text.size(), out, &error);
    if (st != TOSKAVEL_OK) {
        std::fprintf(stderr, "toskavel-scn: preset error");
        if (error.line > 0) std::fprintf(stderr, " at line %d", error.line);
        std::fprintf(stderr, ": %s\n", error.message[0] != '\0' ? error.message : toskavel_strerror(st));
        return false;
    }
    // The loop stops at the recorded count and never runs past the stored key names, even if more
    // were recorded.
    for (int32_t i = 0; i < out->unknown_recorded && i < TOSKAVEL_PRESET_MAX_UNKNOWN; ++i)
        std::fprintf(stderr, "toskavel-scn: warning: unknown preset key '%s'\n",
                     toskavel_text::escaped(out->unknown_keys[i]).c_str());
    // Keys counted but not recorded are summed in one line: 12 counted and 8 recorded prints "4
    // more".
    if (out->unknown_count > out->unknown_recorded)
        std::fprintf(stderr, "toskavel-scn: warning: %d more unknown key(s)\n",
                     out->unknown_count - out->unknown_recorded);
    return true;
}

int toskavel_scn_run_preset(const char* path) {
    toskavel_preset preset;
    if (!toskavel_scn_load_preset(path, &preset)) return 1;
    toskavel_codepatch switches{};
    toskavel_preset_codepatch(&preset, &switches);
    const char* scaling = toskavel_preset_scaling_name(preset.scaling);

    std::printf("campaigns=%s\n", toskavel_text::escaped(preset.campaigns).c_str());
    std::printf("codepatch_fixes=%s\n", on_off(switches.words[0]));
    std::printf("controller=%s\n", toskavel_text::escaped(preset.controller).c_str());
    std::printf("data=%s\n", toskavel_text::escaped(preset.data).c_str());
    std::printf("input=");
    // sep starts empty and becomes a comma after the first selected class, so the names print as
    // "a,b" with no trailing comma. With none selected, the line stays "input=".
    const char* sep = "";
    for (int32_t c = 0; c < TOSKAVEL_INPUT_CLASS_COUNT; ++c)
        if (toskavel_input_is_selected(&preset.input, c)) {
            std::printf("%s%s", sep, toskavel_input_class_name(c));
            sep = ",";
        }
    std::printf("\n");
    std::printf("music=%s\n", on_off(preset.music));
    std::printf("overlay=%s\n", toskavel_text::escaped(preset.overlay).c_str());
    std::printf("pause_when_hidden=%s\n", on_off(preset.pause_when_hidden));
    std::printf("resolution=%dx%d\n", preset.width, preset.height);
    std::printf("rules=%s\n", toskavel_text::escaped(preset.rules).c_str());
    // A scaling value with no name prints as an empty value.
    std::printf("scaling=%s\n", scaling ? scaling : "");
    return 0;
}
