// The spell list text reader and the stem rules on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/mechanics/spell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    toskavel_spell_list list;
    const toskavel_status st = toskavel_spell_lst_parse(text, size, &list);
    if (st != TOSKAVEL_OK && list.count != 0) std::abort();
    if (list.count > 128) std::abort();
    for (uint64_t i = 0; i < list.count; ++i) {
        const size_t n = std::strlen(list.stems[i]);
        if (n < 1 || n > 8) std::abort();
        // Every stored stem finds itself or an earlier equal one.
        const int64_t at = toskavel_spell_lst_find(&list, list.stems[i]);
        if (at < 0 || static_cast<uint64_t>(at) > i) std::abort();
    }
    // The stem rules on the same bytes as one terminated text.
    const std::string s(text, size);
    char path[32];
    const toskavel_status spl = toskavel_spell_build_spl_path(s.c_str(), path, sizeof path);
    if (spl == TOSKAVEL_OK && toskavel_spell_stem_equals(s.c_str(), path + 6) != 1) std::abort();
    toskavel_spell_build_arm_path(s.c_str(), path, 12);
    toskavel_spell_stem_equals(s.c_str(), s.c_str());
    return 0;
}
