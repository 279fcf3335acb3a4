/*
 * Parses a launch preset, a line-based "key = value" text with "[table]" headers and "#" comment
 * lines, into a toskavel_preset, turns that into toskavel_settings, and loads one from a file into
 * the run configuration. toskavel_preset_parse resets the preset with toskavel_preset_init and
 * then walks the lines. A "codepatch.NAME" key sets one switch word, a known key goes through
 * parse_value, and an unknown key is counted, with its name kept up to TOSKAVEL_PRESET_MAX_UNKNOWN
 * times. The first fault stops the parse, and Failure keeps its line and message.
 * toskavel_preset_load reads the file, parses it, reports it on standard error and copies size,
 * scaling, pause and the 20 switch words into the config.
 */
#include "engine/start/preset.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "engine/start/run_config.h"
#include "lib/core/file_read.h"
#include "lib/core/text.h"

namespace {

// A list value holds at most 8 items; a ninth gives "too many list items".
constexpr size_t MAX_LIST_ITEMS = 8;
constexpr const char* BOOL_EXPECTED = "expected true/false/on/off";

// Newline is absent because lines are split at '\n' first; '\r' is here so CRLF line ends trim
// away.
bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Strips only spaces, tabs and CRs from both ends; an all-blank view becomes empty.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ws(s.back())) s.remove_suffix(1);
    return s;
}

// Records the first error; the parse stops at it.
struct Failure {
    // May be null, and then fail only returns the status.
    toskavel_preset_error* error;
    // Set by the parser before each line; stays 0 for a null argument, which is reported before
    // any line.
    int32_t line;

    // Returns TOSKAVEL_INVALID in every case so callers can return it directly; vsnprintf cuts the
    // message to the array and terminates it.
    toskavel_status fail(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (error) {
            error->line = line;
            va_list ap;
            va_start(ap, fmt);
            std::vsnprintf(error->message, sizeof error->message, fmt, ap);
            va_end(ap);
        }
        return TOSKAVEL_INVALID;
    }
};

// 1 true, 0 false, -1 not a boolean word.
int parse_bool(std::string_view v) {
    // Case-insensitive through equal_fold, so "ON" and "True" count.
    if (toskavel_text::equal_fold(v, "true") || toskavel_text::equal_fold(v, "on")) return 1;
    if (toskavel_text::equal_fold(v, "false") || toskavel_text::equal_fold(v, "off")) return 0;
    return -1;
}

// Quoted text: nullptr and the inner text on success, else the message.
const char* parse_quoted(std::string_view v, size_t field_size, std::string_view* inner) {
    // No escapes exist: the value must start and end with '"' and hold no other '"'; a lone '"'
    // has size 1 and is refused.
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return "expected a \"quoted string\"";
    std::string_view in = v.substr(1, v.size() - 2);
    if (in.find('"') != std::string_view::npos) return "unexpected '\"' inside string";
    // A NUL would end the copied value early and the preset would say less than its text.
    if (in.find('\0') != std::string_view::npos) return "NUL byte inside string";
    // field_size includes the terminator, so rules[64] takes at most 63 characters.
    if (in.size() >= field_size) return "value too long";
    *inner = in;
    return nullptr;
}

struct List {
    std::string_view items[MAX_LIST_ITEMS];
    size_t count = 0;
};

const char* parse_list(std::string_view v, List* list) {
    // "[]" and "[  ]" pass with count 0, and the callers decide whether an empty list is allowed.
    if (v.empty() || v.front() != '[' || v.back() != ']' || v.size() < 2) return "expected a [ list ]";
    std::string_view in = trim(v.substr(1, v.size() - 2));
    list->count = 0;
    if (in.empty()) return nullptr;
    size_t start = 0;
    while (true) {
        // Items are views into the preset text, not copies. "[1, ,2]" gives "empty list item",
        // while "[1,2,]" ends with an empty last item and gives "trailing comma in list".
        size_t comma = in.find(',', start);
        std::string_view item =
            trim(in.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (item.empty()) return comma == std::string_view::npos ? "trailing comma in list" : "empty list item";
        if (list->count == MAX_LIST_ITEMS) return "too many list items";
        list->items[list->count++] = item;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return nullptr;
}

// Only the two ends are checked; '"' inside the item is not looked at here.
bool is_quoted_item(std::string_view item) { return item.size() > 1 && item.front() == '"' && item.back() == '"'; }

// Optional '-' then digits, magnitude at most 2000000000.
bool parse_int(std::string_view s, int32_t* out) {
    bool neg = false;
    if (!s.empty() && s.front() == '-') {
        neg = true;
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        int64_t d = c - '0';
        if (v > (2000000000 - d) / 10) return false;
        v = v * 10 + d;
    }
    *out = static_cast<int32_t>(neg ? -v : v);
    return true;
}

// '.' is allowed so "codepatch.NAME" keys pass; a space inside a key is refused, since trim only
// strips the ends.
bool valid_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// The order must match KEY_NAMES; K_COUNT sizes seen[] and ends the lookup.
enum Key {
    K_DATA,
    K_OVERLAY,
    K_RULES,
    K_CAMPAIGNS,
    K_FIXES,
    K_RESOLUTION,
    K_SCALING,
    K_PAUSE,
    K_MUSIC,
    K_INPUT,
    K_CONTROLLER,
    K_COUNT
};

// Matched exactly and case-sensitively against the trimmed key.
constexpr const char* KEY_NAMES[K_COUNT] = {
    "data",    "overlay",           "rules", "campaigns", "codepatch_fixes", "resolution",
    "scaling", "pause_when_hidden", "music", "input",     "controller",
};

// Destination array and its full size, terminator included.
struct TextField {
    char* dst;
    size_t size;
};

// Writes only the fields of its own key. A failure is reported as "name: reason" through f.
toskavel_status parse_value(Key key, std::string_view value, toskavel_preset* p, Failure& f) {
    const char* name = KEY_NAMES[key];
    std::string_view inner;
    const char* msg = nullptr;
    switch (key) {
    case K_DATA:
    case K_OVERLAY:
    case K_RULES:
    case K_CAMPAIGNS:
    case K_CONTROLLER: {
        // controller is 32 bytes, so its value holds at most 31 characters.
        TextField field = key == K_DATA        ? TextField{p->data, sizeof p->data}
                          : key == K_OVERLAY   ? TextField{p->overlay, sizeof p->overlay}
                          : key == K_RULES     ? TextField{p->rules, sizeof p->rules}
                          : key == K_CAMPAIGNS ? TextField{p->campaigns, sizeof p->campaigns}
                                               : TextField{p->controller, sizeof p->controller};
        if ((msg = parse_quoted(value, field.size, &inner))) return f.fail("%s: %s", name, msg);
        // parse_quoted has already checked that inner fits field.size.
        toskavel_text::copy(field.dst, field.size, inner);
        return TOSKAVEL_OK;
    }
    case K_FIXES:
    case K_PAUSE:
    case K_MUSIC: {
        int b = parse_bool(value);
        if (b < 0) return f.fail("%s: %s", name, BOOL_EXPECTED);
        // codepatch_fixes owns word 0, which the loader reports as codepatch_fixes;
        // "codepatch.NAME" keys set the words after it.
        if (key == K_FIXES)
            p->codepatch.words[0] = static_cast<uint32_t>(b);
        else if (key == K_PAUSE)
            p->pause_when_hidden = b;
        else
            p->music = b;
        return TOSKAVEL_OK;
    }
    case K_RESOLUTION: {
        List list;
        if ((msg = parse_list(value, &list))) return f.fail("resolution: %s", msg);
        if (list.count != 2) return f.fail("resolution: expected two ints [w, h]");
        int32_t wh[2];
        for (int i = 0; i < 2; ++i) {
            // A quoted item is refused even when it holds digits: "\"640\"" is "component 1 is not
            // an int".
            if (is_quoted_item(list.items[i]) || !parse_int(list.items[i], &wh[i]))
                return f.fail("resolution: component %d is not an int", i + 1);
            // No upper bound is checked here; toskavel_preset_to_settings later drops sizes above
            // 4096.
            if (wh[i] < 1) return f.fail("resolution: component %d must be positive", i + 1);
        }
        p->width = wh[0];
        p->height = wh[1];
        return TOSKAVEL_OK;
    }
    case K_SCALING:
        // Only a bound on the quoted length; anything but the two names fails after it.
        if ((msg = parse_quoted(value, 16, &inner))) return f.fail("scaling: %s", msg);
        if (inner == "nearest")
            p->scaling = TOSKAVEL_SCALING_NEAREST;
        else if (inner == "integer")
            p->scaling = TOSKAVEL_SCALING_INTEGER;
        else
            return f.fail("scaling: expected \"nearest\" or \"integer\"");
        return TOSKAVEL_OK;
    case K_INPUT: {
        List list;
        if ((msg = parse_list(value, &list))) return f.fail("input: %s", msg);
        if (list.count == 0) return f.fail("input: at least one class required");
        // Starts empty, and each named class turns its slot on; a class named twice does no harm.
        toskavel_input_set set{};
        for (size_t i = 0; i < list.count; ++i) {
            std::string_view item = list.items[i];
            if (!is_quoted_item(item)) return f.fail("input: class must be a \"quoted string\"");
            std::string_view cls = item.substr(1, item.size() - 2);
            // A negative code means the name is not a class; the name is passed as pointer and
            // size, without a terminator.
            int32_t code = toskavel_input_class_from_name(cls.data(), cls.size());
            // Escaped so that control bytes in the class name do not reach the message raw.
            if (code < 0) return f.fail("input: unknown class '%s'", toskavel_text::escaped(cls).c_str());
            set.selected[code] = 1;
        }
        p->input = set;
        return TOSKAVEL_OK;
    }
    case K_COUNT: break;
    }
    return TOSKAVEL_INVALID;
}

}  // namespace

// Null is ignored. Defaults are 640x480 with nearest scaling, pause and music on, controller
// "claw-default", empty paths, no input class and no unknown keys.
void toskavel_preset_init(toskavel_preset* preset) {
    if (!preset) return;
    std::memset(preset, 0, sizeof *preset);
    toskavel_codepatch_defaults(&preset->codepatch);
    // Words 1 to 19 are forced to 0 or 1; word 0 keeps whatever toskavel_codepatch_defaults gave.
    for (int i = 1; i < 20; ++i) preset->codepatch.words[i] = preset->codepatch.words[i] ? 1 : 0;
    preset->width = 640;
    preset->height = 480;
    preset->scaling = TOSKAVEL_SCALING_NEAREST;
    preset->pause_when_hidden = 1;
    preset->music = 1;
    toskavel_text::copy(preset->controller, sizeof preset->controller, "claw-default");
}

toskavel_status toskavel_preset_parse(const char* text, size_t length, toskavel_preset* preset,
                                      toskavel_preset_error* error) {
    if (error) {
        error->line = 0;
        error->message[0] = '\0';
    }
    Failure f{error, 0};
    if (!text || !preset) return f.fail("null argument");
    // The preset is reset here, so a failed parse leaves it partly filled from the lines before
    // the fault.
    toskavel_preset_init(preset);

    bool seen[K_COUNT] = {};
    // One flag per codepatch group number, so that a second "codepatch.NAME" for the same group is
    // refused.
    bool group_seen[19] = {};
    std::string_view all(text, length);
    size_t pos = 0;
    int32_t line_no = 0;
    // For "a=1\nb=2" the first pass reads "a=1" and sets pos to 4. The second reads "b=2" and sets
    // pos to 8, past the size, so the loop ends. Empty text breaks at once and leaves the
    // defaults.
    while (pos <= all.size()) {
        size_t nl = all.find('\n', pos);
        if (pos == all.size()) break;  // no further line after a final LF
        std::string_view line = all.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? all.size() + 1 : nl + 1;
        // Line numbers start at 1 and count blank and comment lines, so errors point at the file's
        // own line.
        f.line = ++line_no;

        line = trim(line);
        // Only whole lines are comments: "music = on # x" fails because "on # x" is not a boolean.
        if (line.empty() || line.front() == '#') continue;
        // A header is only checked for shape; keys are not scoped by it, so "[video]" followed by
        // "music = on" sets music.
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 2) return f.fail("malformed table header");
            std::string_view name = trim(line.substr(1, line.size() - 2));
            if (name.empty()) return f.fail("empty table header");
            if (name.find_first_of("[]") != std::string_view::npos) return f.fail("malformed table header");
            continue;
        }
        // The first '=' splits the line, so a value may itself hold '='.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) return f.fail("expected 'key = value'");
        std::string_view key = trim(line.substr(0, eq));
        if (key.empty()) return f.fail("empty key");
        for (char c : key)
            if (!valid_key_char(c)) return f.fail("invalid character in key");
        std::string_view value = trim(line.substr(eq + 1));
        if (value.empty()) return f.fail("missing value");

        if (key.size() >= 10 && key.substr(0, 10) == "codepatch.") {
            std::string_view gname = key.substr(10);
            // 63 characters leave room for gbuf's terminator.
            if (gname.empty() || gname.size() > 63)
                return f.fail("unknown codepatch group '%.*s'", static_cast<int>(gname.size()), gname.data());
            char gbuf[64];
            // Copied into a terminated buffer because the group lookup takes a C string.
            toskavel_text::copy(gbuf, sizeof gbuf, gname);
            toskavel_codepatch_group group = 0;
            if (!toskavel_codepatch_group_by_name(gbuf, &group))
                return f.fail("unknown codepatch group '%s'", toskavel_text::escaped(gbuf).c_str());
            // gbuf holds only valid key characters, so it is printed unescaped.
            if (group_seen[group]) return f.fail("duplicate key 'codepatch.%s'", gbuf);
            group_seen[group] = true;
            int b = parse_bool(value);
            if (b < 0) return f.fail("codepatch.%s: %s", gbuf, BOOL_EXPECTED);
            // Group g sets word g + 1, past word 0, which belongs to codepatch_fixes.
            preset->codepatch.words[group + 1] = static_cast<uint32_t>(b);
            continue;
        }
        int k = 0;
        while (k < K_COUNT && key != KEY_NAMES[k]) ++k;
        // Unknown keys are warnings, not errors. Each occurrence is counted, even a repeat, and
        // the first 16 names are kept, cut to 63 characters.
        if (k == K_COUNT) {
            ++preset->unknown_count;
            if (preset->unknown_recorded < TOSKAVEL_PRESET_MAX_UNKNOWN)
                toskavel_text::copy(preset->unknown_keys[preset->unknown_recorded++], 64, key);
            continue;
        }
        // A repeated known key fails even when both values agree.
        if (seen[k]) return f.fail("duplicate key '%s'", KEY_NAMES[k]);
        seen[k] = true;
        toskavel_status st = parse_value(static_cast<Key>(k), value, preset, f);
        if (st != TOSKAVEL_OK) return st;
    }
    return TOSKAVEL_OK;
}

// Null arguments are ignored. All 20 words are then set to 0 or 1, so a stored 2 becomes 1.
void toskavel_preset_codepatch(const toskavel_preset* preset, toskavel_codepatch* switches) {
    if (!preset || !switches) return;
    toskavel_codepatch_defaults(switches);
    for (int i = 0; i < 20; ++i) switches->words[i] = preset->codepatch.words[i] ? 1 : 0;
}

// Null for any other mode, so callers must check before printing.
const char* toskavel_preset_scaling_name(int32_t mode) {
    switch (mode) {
    case TOSKAVEL_SCALING_NEAREST: return "nearest";
    case TOSKAVEL_SCALING_INTEGER: return "integer";
    default: return nullptr;
    }
}

int32_t toskavel_scaling_is_integer(int32_t mode) { return mode == TOSKAVEL_SCALING_INTEGER ? 1 : 0; }

// Mirrors toskavel_preset_init, except that the codepatch words are not forced to 0 or 1 here.
void toskavel_settings_defaults(toskavel_settings* settings) {
    if (!settings) return;
    std::memset(settings, 0, sizeof *settings);
    settings->width = 640;
    settings->height = 480;
    settings->pause_when_hidden = 1;
    toskavel_codepatch_defaults(&settings->codepatch);
    settings->music = 1;
    toskavel_text::copy(settings->controller, sizeof settings->controller, "claw-default");
}

void toskavel_preset_to_settings(const toskavel_preset* preset, toskavel_settings* settings) {
    // Without a preset the settings keep their defaults.
    if (!settings) return;
    toskavel_settings_defaults(settings);
    if (!preset) return;
    // Either dimension outside 1..4096 keeps both defaults: 5000x480 yields 640x480.
    if (preset->width >= 1 && preset->width <= 4096 && preset->height >= 1 && preset->height <= 4096) {
        settings->width = preset->width;
        settings->height = preset->height;
    }
    // Any scaling value other than integer counts as nearest.
    settings->integer_scaling = preset->scaling == TOSKAVEL_SCALING_INTEGER ? 1 : 0;
    settings->pause_when_hidden = preset->pause_when_hidden ? 1 : 0;
    toskavel_preset_codepatch(preset, &settings->codepatch);
    settings->music = preset->music ? 1 : 0;
    settings->input = preset->input;
    // strnlen bounds each read to its array, so a field with no terminator still copies only its
    // own bytes.
    toskavel_text::copy(settings->data, sizeof settings->data,
                        std::string_view(preset->data, strnlen(preset->data, sizeof preset->data)));
    toskavel_text::copy(settings->overlay, sizeof settings->overlay,
                        std::string_view(preset->overlay, strnlen(preset->overlay, sizeof preset->overlay)));
    toskavel_text::copy(settings->rules, sizeof settings->rules,
                        std::string_view(preset->rules, strnlen(preset->rules, sizeof preset->rules)));
    toskavel_text::copy(settings->campaigns, sizeof settings->campaigns,
                        std::string_view(preset->campaigns, strnlen(preset->campaigns, sizeof preset->campaigns)));
    toskavel_text::copy(settings->controller, sizeof settings->controller,
                        std::string_view(preset->controller, strnlen(preset->controller, sizeof preset->controller)));
}

// Any failure is reported on standard error with the "toskavel:" prefix and returns 1, leaving
// config unwritten.
int32_t toskavel_preset_load(const char* path, toskavel_run_config* config) {
    if (!path || !config) return 1;
    uint8_t* bytes = nullptr;
    size_t size = 0;
    toskavel_read_result read{};
    // Files above TOSKAVEL_PRESET_MAX_BYTES are refused, and the reason text comes from the read
    // result.
    if (toskavel_read_file(path, TOSKAVEL_PRESET_MAX_BYTES, &bytes, &size, &read) != TOSKAVEL_OK) {
        char why[160];
        toskavel_read_result_text(&read, why, sizeof why);
        std::fprintf(stderr, "toskavel: cannot read preset '%s': %s\n", toskavel_text::escaped(path).c_str(), why);
        return 1;
    }
    // Frees the read bytes with std::free on every return below.
    std::unique_ptr<uint8_t, decltype(&std::free)> text(bytes, &std::free);
    // The record is large and holds fixed text arrays; keep it off the stack.
    auto preset = std::unique_ptr<toskavel_preset>(new (std::nothrow) toskavel_preset());
    if (!preset) {
        std::fprintf(stderr, "toskavel: cannot read preset '%s': %s\n", toskavel_text::escaped(path).c_str(),
                     std::strerror(ENOMEM));
        return 1;
    }
    toskavel_preset_error err;
    // The bytes need no terminator because the parse takes their length.
    toskavel_status st = toskavel_preset_parse(reinterpret_cast<const char*>(text.get()), size, preset.get(), &err);
    if (st != TOSKAVEL_OK) {
        std::fprintf(stderr, "toskavel: preset error");
        if (err.line > 0) std::fprintf(stderr, " at line %d", err.line);
        std::fprintf(stderr, ": %s\n", err.message[0] ? err.message : toskavel_strerror(st));
        return 1;
    }
    for (int32_t i = 0; i < preset->unknown_recorded; ++i)
        std::fprintf(stderr, "toskavel: warning: unknown preset key '%s'\n",
                     toskavel_text::escaped(preset->unknown_keys[i]).c_str());
    // With 20 unknown keys, 16 names are warned about and then "4 more unknown key(s)".
    if (preset->unknown_count > preset->unknown_recorded)
        std::fprintf(stderr, "toskavel: warning: %d more unknown key(s)\n",
                     preset->unknown_count - preset->unknown_recorded);

    // Filled from defaults first, so an out-of-range size shows as 640x480 here and in the config.
    toskavel_settings s;
    toskavel_preset_to_settings(preset.get(), &s);
    std::fprintf(stderr, "toskavel: preset '%s': %dx%d %s scaling, pause_when_hidden=%s, codepatch_fixes=%s\n",
                 toskavel_text::escaped(path).c_str(), s.width, s.height,
                 s.integer_scaling == 1 ? "integer" : "nearest", s.pause_when_hidden ? "on" : "off",
                 s.codepatch.words[0] ? "on" : "off");
    // Music, input and the text settings are only printed here; none of them reaches config.
    std::fprintf(stderr, "toskavel: preset (not wired yet): music=%s input=", s.music ? "on" : "off");
    bool any = false;
    // Selected classes are listed comma-separated, or "(none)" when none is selected.
    for (int32_t c = 0; c < TOSKAVEL_INPUT_CLASS_COUNT; ++c) {
        if (!toskavel_input_is_selected(&s.input, c)) continue;
        std::fprintf(stderr, "%s%s", any ? "," : "", toskavel_input_class_name(c));
        any = true;
    }
    if (!any) std::fprintf(stderr, "(none)");
    std::fprintf(stderr, " data='%s' overlay='%s' rules='%s' campaigns='%s' controller='%s'\n",
                 toskavel_text::escaped(s.data).c_str(), toskavel_text::escaped(s.overlay).c_str(),
                 toskavel_text::escaped(s.rules).c_str(), toskavel_text::escaped(s.campaigns).c_str(),
                 toskavel_text::escaped(s.controller).c_str());

    // Only these config fields are written, and preset_loaded marks that a preset applied.
    config->logical_width = s.width;
    config->logical_height = s.height;
    config->scaling = s.integer_scaling ? TOSKAVEL_SCALING_INTEGER : TOSKAVEL_SCALING_NEAREST;
    config->pause_when_hidden = static_cast<uint32_t>(s.pause_when_hidden);
    for (int i = 0; i < 20; ++i) config->switches[i] = s.codepatch.words[i];
    config->preset_loaded = 1;
    return 0;
}
