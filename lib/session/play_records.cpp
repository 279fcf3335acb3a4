#include "lib/session/play_records.h"

#include <cstring>
#include <string_view>

#include "lib/core/text.h"
#include "lib/game/gamedata.h"

namespace {

static_assert(TOSKAVEL_GAMEDATA_DIGESTS == TOSKAVEL_SAVEGAME_RECORD_PARTS);

bool given(const char* text) { return text && text[0] != '\0'; }

// A rules path's parts, as the data-root index reads them: '/' or '\\'
// between them, empty and "." parts naming nothing. Calls each(part) in
// order; ".." is a part like any other (the index never finds it).
template <typename Each>
void each_rules_part(const char* path, Each each) {
    std::string_view rest(path ? path : "");
    while (!rest.empty()) {
        const size_t cut = rest.find_first_of("/\\");
        const std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (!part.empty() && part != ".") each(part);
    }
}

// A rules path as the data-root index looks it up: its parts, lowered.
std::string_view rules_key(const char* path, char (&out)[TOSKAVEL_SAVEGAME_RULES_MAX + 2]) {
    size_t n = 0;
    each_rules_part(path, [&](std::string_view part) {
        if (n > 0 && n < sizeof out - 1) out[n++] = '/';
        for (const char c : part)
            if (n < sizeof out - 1) out[n++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return std::string_view(out, n);
}

// Longest rules path read by its parts' name; a longer one is read as
// given (the index refuses it, as it refuses any path that long).
constexpr size_t kRulesNameMax = 4096;

// The rules file at `path` named as saves record it and as it is read: its
// parts as spelt, '/' between them, so that "./Default.rul", "/Default.rul"
// and "Default.rul" are one name. A path that names no part, or whose name
// does not fit, is read as given.
struct RulesName {
    char text[kRulesNameMax + 1] = {};
    size_t size = 0;
    const char* read = nullptr;  // what the data root is asked for
    explicit RulesName(const char* path) {
        bool fits = true;
        each_rules_part(path, [&](std::string_view part) {
            if (size + (size ? 1 : 0) + part.size() > kRulesNameMax) fits = false;
            if (!fits) return;
            if (size) text[size++] = '/';
            std::memcpy(text + size, part.data(), part.size());
            size += part.size();
        });
        if (!fits) size = 0;
        text[size] = '\0';
        read = size ? text : path;
    }
};

// What the catalogue was loaded with, as saves record it.
void take_digests(const toskavel_gamedata& data, toskavel_save_records* played) {
    played->digested = 1;
    std::memcpy(played->digests, data.digests, sizeof played->digests);
}

// A new game: what the program has is what it plays with.
void choose_new(toskavel_gamedata* data, const toskavel_vfs* vfs, const char* rules_path,
                toskavel_records_choice* out) {
    out->known = 1;
    if (!data || !vfs) {
        out->rules_unused = given(rules_path) ? 1 : 0;
        return;
    }
    const RulesName name(rules_path);
    toskavel_gamedata_load(data, vfs, name.read);
    out->attach = 1;
    out->played.catalogue = 1;
    take_digests(*data, &out->played);
    if (!data->rules_loaded) {
        out->rules_failed = given(rules_path) ? 1 : 0;
        out->rules_read_status = data->rules_read_status;
        out->rules_status = data->rules_status;
        out->rules_line = data->rules_line;
        return;
    }
    if (name.size == 0 || name.size > TOSKAVEL_SAVEGAME_RULES_MAX) {
        out->known = 0;
        return;
    }
    toskavel_text::copy(out->played.rules, sizeof out->played.rules, std::string_view(name.text, name.size));
    if (!toskavel_savegame_records_ok(&out->played)) out->known = 0;
}

// Which parts of the save's records the loaded catalogue holds otherwise;
// rules it lacks are told as lacking instead.
uint32_t differing(const toskavel_gamedata& data, const toskavel_save_records& saved) {
    uint32_t bits = 0;
    for (uint32_t part = 0; part < TOSKAVEL_SAVEGAME_RECORD_PARTS; ++part) {
        if (part == TOSKAVEL_SAVE_RECORD_RULES && !data.rules_loaded) continue;
        if (std::memcmp(data.digests[part], saved.digests[part], 32) != 0) bits |= 1u << part;
    }
    return bits;
}

// A saved game goes on with the data root's records where they hold
// otherwise than the save's, and its saves name what it goes on with: the
// next program given other records than those tells them from these. Rules
// the data root lacks keep the save's digest, as the save keeps their name.
void go_on_with_root(const toskavel_gamedata& data, toskavel_records_choice* out) {
    out->differ = differing(data, out->played);
    for (uint32_t part = 0; part < TOSKAVEL_SAVEGAME_RECORD_PARTS; ++part)
        if (out->differ & (1u << part)) std::memcpy(out->played.digests[part], data.digests[part], 32);
}

void choose_saved(toskavel_gamedata* data, const toskavel_vfs* vfs, const char* rules_path,
                  const toskavel_save_records& saved, toskavel_records_choice* out) {
    out->played = saved;
    out->known = 1;
    out->from_save = 1;
    const char* rules = saved.catalogue && saved.rules[0] ? saved.rules : nullptr;
    if (!saved.catalogue) {
        out->root_unused = vfs ? 1 : 0;
    } else if (data && vfs) {
        const RulesName name(rules);
        toskavel_gamedata_load(data, vfs, name.read);
        out->attach = 1;
        if (rules && !data->rules_loaded) out->lacking |= TOSKAVEL_RECORDS_LACK_RULES;
        if (saved.digested)
            go_on_with_root(*data, out);
        else if (!out->lacking)
            take_digests(*data, &out->played);
    } else {
        out->lacking |= TOSKAVEL_RECORDS_LACK_CATALOGUE | (rules ? TOSKAVEL_RECORDS_LACK_RULES : 0u);
    }
    if (given(rules_path) && (!rules || !toskavel_records_same_rules(rules_path, rules))) out->rules_unused = 1;
}

}  // namespace

int32_t toskavel_records_same_rules(const char* a, const char* b) {
    char ka[TOSKAVEL_SAVEGAME_RULES_MAX + 2], kb[TOSKAVEL_SAVEGAME_RULES_MAX + 2];
    return rules_key(a, ka) == rules_key(b, kb) ? 1 : 0;
}

void toskavel_records_choose(toskavel_gamedata* data, const toskavel_vfs* vfs, const char* rules_path,
                             const toskavel_save_records* saved, toskavel_records_choice* out) {
    if (!out) return;
    *out = toskavel_records_choice{};
    if (saved)
        choose_saved(data, vfs, rules_path, *saved, out);
    else
        choose_new(data, vfs, rules_path, out);
}
