/*
 * Maps the twenty fixes onto nineteen named groups and keeps the switches in a word array: word 0
 * is the master and word 1 + g is group g. A fix is in force only when the master and its group's
 * word are both non-zero. Parse applies line-based "key=value" text to an existing set and changes
 * only the words it names. Its report counts applied lines, unknown keys and values other than
 * on/off, and keeps the first sixteen offending names of each kind. Serialize writes the master
 * and then every group in table order in the same form, so its text parses back to the same on/off
 * switches.
 */
#include "lib/formats/codepatch.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "lib/core/text.h"

namespace {

// Fixes 0 and 1 share group 0. Every fix k from 2 up is in group k - 1: fix 6 is group 5
// "ai-skills", and fix 19 is group 18 "production-time".
constexpr toskavel_codepatch_group FIX_GROUP[TOSKAVEL_CODEPATCH_FIXES] = {
    0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
};

// The index is the group number and also the order serialize writes. Names are matched exactly,
// case-sensitively.
constexpr const char* GROUP_NAME[TOSKAVEL_CODEPATCH_GROUPS] = {
    "diplomacy-bugs",
    "diplomacy-mod",
    "acid-lightning-bugs",
    "spell-weighing-bug",
    "spells",
    "ai-skills",
    "print-conquered-city",
    "low-space-bug",
    "version",
    "hp",
    "neutrals",
    "city",
    "upkeep",
    "quest-penalty",
    "quest-communism",
    "quests",
    "sites-income",
    "map-view",
    "production-time",
};

constexpr toskavel_codepatch_group PRODUCTION_TIME_GROUP = 18;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// At most 16 names are kept, each cut to 47 characters. Names after the sixteenth are only counted
// by the caller.
void record(char (&names)[TOSKAVEL_CODEPATCH_REPORT_NAMES][TOSKAVEL_CODEPATCH_NAME_MAX + 1], uint32_t& kept,
            std::string_view name) {
    if (kept >= TOSKAVEL_CODEPATCH_REPORT_NAMES) return;
    const size_t n = std::min(name.size(), TOSKAVEL_CODEPATCH_NAME_MAX);
    std::memcpy(names[kept], name.data(), n);
    names[kept][n] = '\0';
    ++kept;
}

void apply_line(toskavel_codepatch* set, std::string_view line, toskavel_codepatch_report& rep) {
    // A line without '=' counts as an unknown key, and the whole line is recorded. Otherwise
    // trailing blanks of the key and leading blanks of the value are trimmed; parse has already
    // trimmed the outer ends.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        ++rep.unknown_keys;
        record(rep.unknown_names, rep.unknown_names_kept, line);
        return;
    }
    std::string_view key = line.substr(0, eq);
    while (!key.empty() && is_blank(key.back())) key.remove_suffix(1);
    std::string_view value = line.substr(eq + 1);
    while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);

    uint32_t* word = nullptr;
    if (key == "codepatch_fixes") {
        // key.size() >= 11 requires at least one character after "codepatch.".
        word = &set->words[0];
    } else if (key.size() >= 11 && key.substr(0, 10) == "codepatch.") {
        // Group names are short; a longer rest cannot name one.
        char name[TOSKAVEL_CODEPATCH_NAME_MAX + 1];
        const std::string_view rest = key.substr(10, TOSKAVEL_CODEPATCH_NAME_MAX);
        std::memcpy(name, rest.data(), rest.size());
        name[rest.size()] = '\0';
        toskavel_codepatch_group g = 0;
        if (toskavel_codepatch_group_by_name(name, &g)) word = &set->words[1 + g];
    }
    if (!word) {
        ++rep.unknown_keys;
        record(rep.unknown_names, rep.unknown_names_kept, key);
        return;
    }
    // on and off are matched ignoring case, so "ON" and "Off" both work. Any other value,
    // including an empty one, leaves the word unchanged.
    if (toskavel_text::equal_fold(value, "on")) {
        *word = 1;
    } else if (toskavel_text::equal_fold(value, "off")) {
        *word = 0;
    } else {
        ++rep.bad_values;
        record(rep.bad_value_names, rep.bad_value_names_kept, key);
        return;
    }
    // A repeated key simply overwrites the word again, and each repeat is counted as applied.
    ++rep.applied;
}

}  // namespace

void toskavel_codepatch_defaults(toskavel_codepatch* set) {
    if (!set) return;
    // Every word is set to 1, including the master; then word 19, production-time, is cleared.
    for (uint32_t& w : set->words) w = 1;
    set->words[1 + PRODUCTION_TIME_GROUP] = 0;
}

toskavel_codepatch_group toskavel_codepatch_fix_group(toskavel_codepatch_fix fix) {
    // 19 is one past the last group, and group_name and group_enabled treat it as no group.
    return fix < TOSKAVEL_CODEPATCH_FIXES ? FIX_GROUP[fix] : TOSKAVEL_CODEPATCH_GROUPS;
}

const char* toskavel_codepatch_group_name(toskavel_codepatch_group group) {
    return group < TOSKAVEL_CODEPATCH_GROUPS ? GROUP_NAME[group] : "";
}

int toskavel_codepatch_group_by_name(const char* name, toskavel_codepatch_group* group_out) {
    if (!name) return 0;
    for (toskavel_codepatch_group g = 0; g < TOSKAVEL_CODEPATCH_GROUPS; ++g) {
        if (std::strcmp(name, GROUP_NAME[g]) == 0) {
            if (group_out) *group_out = g;
            return 1;
        }
    }
    return 0;
}

int toskavel_codepatch_group_enabled(const toskavel_codepatch* set, toskavel_codepatch_group group) {
    // With the master off, every group reads as off whatever its own word holds.
    if (!set || set->words[0] == 0 || group >= TOSKAVEL_CODEPATCH_GROUPS) return 0;
    return set->words[1 + group] != 0 ? 1 : 0;
}

int toskavel_codepatch_enabled(const toskavel_codepatch* set, toskavel_codepatch_fix fix) {
    if (!set || fix >= TOSKAVEL_CODEPATCH_FIXES) return 0;
    return toskavel_codepatch_group_enabled(set, FIX_GROUP[fix]);
}

toskavel_status toskavel_codepatch_parse(toskavel_codepatch* set, const char* text, size_t length,
                                         toskavel_codepatch_report* report_out) {
    toskavel_codepatch_report rep{};
    if (set && text) {
        // Exactly length bytes are read, so text needs no terminator. Lines split on '\n', and a
        // trailing '\r' is dropped so CRLF text works. A '#' after leading blanks marks a comment.
        // A null set or text yields a zero report and still TOSKAVEL_OK.
        const std::string_view all(text, length);
        size_t at = 0;
        while (at < all.size()) {
            size_t end = all.find('\n', at);
            if (end == std::string_view::npos) end = all.size();
            std::string_view line = all.substr(at, end - at);
            // For the last line without '\n', at becomes size + 1, which ends the loop.
            at = end + 1;
            while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
            while (!line.empty() && (is_blank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
            if (line.empty() || line.front() == '#') continue;
            apply_line(set, line, rep);
        }
    }
    if (report_out) *report_out = rep;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_codepatch_serialize(const toskavel_codepatch* set, char* dst, size_t dst_size,
                                             size_t* written_out) {
    if (written_out) *written_out = 0;
    if (!set || !dst || dst_size == 0) return TOSKAVEL_OVERRUN;
    size_t used = 0;
    bool fits = true;
    // Appends while the text and its terminator still fit.
    auto put = [&](std::string_view piece) {
        // Requiring size < dst_size - used always keeps one byte for the terminator, so used stays
        // below dst_size and the subtraction cannot wrap. After one piece fails, every later piece
        // is dropped.
        if (!fits || piece.size() >= dst_size - used) {
            fits = false;
            return;
        }
        std::memcpy(dst + used, piece.data(), piece.size());
        used += piece.size();
    };
    auto on_off = [](uint32_t w) { return w != 0 ? "on\n" : "off\n"; };
    put("# toskavel code-patch switches: the Vestrani III Code Patch fixes, on or off\n");
    put("codepatch_fixes=");
    put(on_off(set->words[0]));
    for (toskavel_codepatch_group g = 0; g < TOSKAVEL_CODEPATCH_GROUPS; ++g) {
        put("codepatch.");
        put(GROUP_NAME[g]);
        put("=");
        put(on_off(set->words[1 + g]));
    }
    if (!fits) {
        // On overflow the caller gets an empty string and a count of 0, never partial text.
        dst[0] = '\0';
        return TOSKAVEL_OVERRUN;
    }
    dst[used] = '\0';
    if (written_out) *written_out = used;
    return TOSKAVEL_OK;
}
