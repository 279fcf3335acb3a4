// toskavel-scn's command-line numbers and side lists, checked against the
// C library's own conversions: a word is either refused or read exactly as
// strtoll/strtoull read it, never as a silent 0.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/scn_args.h"

namespace {

bool all_digits(const std::string& s, size_t from) {
    if (from >= s.size()) return false;
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Words end at a NUL, as in argv.
    const std::string word(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));

    int64_t v = 0;
    const bool signed_shape = all_digits(word, word.size() > 0 && (word[0] == '-' || word[0] == '+') ? 1 : 0);
    errno = 0;
    char* end = nullptr;
    const long long ref = std::strtoll(word.c_str(), &end, 10);
    const bool ref_ok = signed_shape && errno == 0;
    if (toskavel_scn_parse_long_full(word.c_str(), &v) != ref_ok) __builtin_trap();
    if (ref_ok && v != ref) __builtin_trap();

    uint32_t c = 0;
    errno = 0;
    const unsigned long long uref = std::strtoull(word.c_str(), &end, 10);
    const bool coord_ok = all_digits(word, 0) && errno == 0 && uref <= UINT32_MAX;
    if (toskavel_scn_parse_coord(word.c_str(), &c) != coord_ok) __builtin_trap();
    if (coord_ok && c != uref) __builtin_trap();

    // A side list: items of digits 1..7 between single commas.
    uint32_t mask = 0, want = 0;
    bool list_ok = !word.empty();
    size_t at = 0;
    while (list_ok) {
        const size_t comma = word.find(',', at);
        const std::string item = word.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        list_ok = all_digits(item, 0) && item.size() <= 9;
        if (list_ok) {
            const long side = std::strtol(item.c_str(), nullptr, 10);
            list_ok = side >= 1 && side <= 7;
            want |= 1u << (list_ok ? side : 0);
        }
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    if (toskavel_scn_parse_side_list(word.c_str(), &mask) != list_ok) __builtin_trap();
    if (list_ok && mask != want) __builtin_trap();
    return 0;
}
