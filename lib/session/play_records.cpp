#include "lib/session/play_records.h"

#include <cstring>

#include "lib/core/text.h"
#include "lib/game/gamedata.h"

namespace {

bool given(const char* text) { return text && text[0] != '\0'; }

// A new game: what the program has is what it plays with.
void choose_new(toskavel_gamedata* data, const toskavel_vfs* vfs, const char* rules_path,
                toskavel_records_choice* out) {
    out->known = 1;
    if (!data || !vfs) return;
    toskavel_gamedata_load(data, vfs, rules_path);
    out->attach = 1;
    out->played.catalogue = 1;
    if (!data->rules_loaded) return;
    if (std::strlen(rules_path) > TOSKAVEL_SAVEGAME_RULES_MAX) {
        out->known = 0;
        return;
    }
    toskavel_text::copy(out->played.rules, sizeof out->played.rules, std::string_view(rules_path));
    if (!toskavel_savegame_records_ok(&out->played)) out->known = 0;
}

void choose_saved(toskavel_gamedata* data, const toskavel_vfs* vfs, const char* rules_path,
                  const toskavel_save_records& saved, toskavel_records_choice* out) {
    out->played = saved;
    out->known = 1;
    const char* rules = saved.catalogue && saved.rules[0] ? saved.rules : nullptr;
    if (!saved.catalogue) {
        out->root_unused = vfs ? 1 : 0;
    } else if (data && vfs) {
        toskavel_gamedata_load(data, vfs, rules);
        out->attach = 1;
        if (rules && !data->rules_loaded) out->lacking |= TOSKAVEL_RECORDS_LACK_RULES;
    } else {
        out->lacking |= TOSKAVEL_RECORDS_LACK_CATALOGUE | (rules ? TOSKAVEL_RECORDS_LACK_RULES : 0u);
    }
    // The index folds letter case; so does the comparison.
    if (given(rules_path) && (!rules || !toskavel_text::equal_fold(rules_path, rules))) out->rules_unused = 1;
}

}  // namespace

void toskavel_records_choose(toskavel_gamedata* data, const toskavel_vfs* vfs, const char* rules_path,
                             const toskavel_save_records* saved, toskavel_records_choice* out) {
    if (!out) return;
    *out = toskavel_records_choice{};
    if (saved)
        choose_saved(data, vfs, rules_path, *saved, out);
    else
        choose_new(data, vfs, rules_path, out);
}
