/*
 * Turns toskavel-scn's command-line words into checked values. Each number parser reads the whole
 * text and refuses a stray character or an overflow instead of stopping early. The turn-option
 * reader uses these parsers for N, --ai-difficulty and --ai-sides. It takes each option's value
 * from the next word through option_value and then skips that word. The strings it keeps are
 * argv's own pointers.
 */
#include "tools/scn_args.h"

#include <cstdio>
#include <cstring>

#include "lib/core/text.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An option value must be there, must not be empty and must not look like
// the next option.
const char* option_value(int argc, char** argv, int i) {
    // A word beginning with "--" is not taken as a value, so "--save --load g" fails, while a lone
    // "-" or "-3" still passes.
    if (i >= argc) return nullptr;
    const char* v = argv[i];
    if (v[0] == '\0' || std::strncmp(v, "--", 2) == 0) return nullptr;
    return v;
}

}  // namespace

bool toskavel_scn_parse_long_full(const char* text, int64_t* out) {
    if (!text || !out) return false;
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!is_digit(*p)) return false;
    // Accumulate the magnitude in 64 unsigned bits; the negative side may
    // reach one further than the positive side.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t v = 0;
    for (; *p; ++p) {
        if (!is_digit(*p)) return false;
        const uint64_t d = static_cast<uint64_t>(*p - '0');
        // The test runs before multiplying. With the positive limit 9223372036854775807 and d = 8,
        // (limit - 8) / 10 is 922337203685477579. A v already at 922337203685477580 is therefore
        // refused, since 9223372036854775808 would pass the limit.
        if (v > (limit - d) / 10) return false;
        v = v * 10 + d;
    }
    // A magnitude of 2^63 has no positive int64_t form, so it maps straight to INT64_MIN instead
    // of being negated.
    if (negative)
        *out = v == (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(v);
    else
        *out = static_cast<int64_t>(v);
    return true;
}

bool toskavel_scn_parse_coord(const char* text, uint32_t* out) {
    if (!text || !out || !is_digit(*text)) return false;
    uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (!is_digit(*p)) return false;
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        // Checking after each digit keeps v at most UINT32_MAX * 10 + 9, so the 64-bit sum never
        // wraps.
        if (v > UINT32_MAX) return false;
    }
    *out = static_cast<uint32_t>(v);
    return true;
}

bool toskavel_scn_parse_side_list(const char* text, uint32_t* mask_out) {
    if (!text || !mask_out) return false;
    uint32_t mask = 0;
    const char* p = text;
    for (;;) {
        const char* comma = std::strchr(p, ',');
        const size_t len = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
        // An item is one or more digits naming a side 1..7 (leading zeros
        // allowed); an empty item (",," or a comma at either end) is refused.
        if (len == 0 || len > 9) return false;
        // Nine digits at most keep side inside int32_t until the range check.
        int32_t side = 0;
        for (size_t i = 0; i < len; ++i) {
            if (!is_digit(p[i])) return false;
            side = side * 10 + (p[i] - '0');
        }
        if (side < 1 || side > TOSKAVEL_SCN_MAX_SIDE) return false;
        // Side s sets bit s and bit 0 stays clear: "1,3" gives 2 + 8 = 10. A repeated side is
        // accepted.
        mask |= uint32_t{1} << side;
        if (!comma) break;
        p = comma + 1;
    }
    *mask_out = mask;
    return true;
}

bool toskavel_scn_parse_turn_options(int argc, char** argv, toskavel_scn_turn_options* out) {
    *out = toskavel_scn_turn_options{};
    out->difficulty = TOSKAVEL_SCN_MIN_DIFFICULTY;
    if (argc < 4) return false;
    out->folder = argv[1];
    const char* n_text = option_value(argc, argv, 3);
    int64_t n = 0;
    // An N above INT32_MAX is refused, and a negative N such as "-5" leaves turns at 0.
    if (!n_text || !toskavel_scn_parse_long_full(n_text, &n) || n > INT32_MAX) return false;
    out->turns = n < 0 ? 0 : static_cast<int32_t>(n);

    for (int i = 4; i < argc; ++i) {
        const char* opt = argv[i];
        // No value follows --diplomacy, so it continues past the skip at the end of the loop.
        if (std::strcmp(opt, "--diplomacy") == 0) {
            out->diplomacy = 1;
            continue;
        }
        const char* v = option_value(argc, argv, i + 1);
        if (std::strcmp(opt, "--ai-sides") == 0) {
            if (!v) {
                std::fprintf(stderr, "toskavel-scn: --ai-sides needs a comma-separated side list (ids 1..%d)\n",
                             TOSKAVEL_SCN_MAX_SIDE);
                return false;
            }
            if (!toskavel_scn_parse_side_list(v, &out->ai_mask)) {
                std::fprintf(stderr, "toskavel-scn: --ai-sides: invalid side list '%s' (ids 1..%d)\n",
                             toskavel_text::escaped(v).c_str(), TOSKAVEL_SCN_MAX_SIDE);
                return false;
            }
        } else if (std::strcmp(opt, "--ai-difficulty") == 0) {
            if (!v) {
                std::fprintf(stderr, "toskavel-scn: --ai-difficulty needs a value %d..%d\n",
                             TOSKAVEL_SCN_MIN_DIFFICULTY, TOSKAVEL_SCN_MAX_DIFFICULTY);
                return false;
            }
            int64_t d = 0;
            if (!toskavel_scn_parse_long_full(v, &d) || d < TOSKAVEL_SCN_MIN_DIFFICULTY ||
                d > TOSKAVEL_SCN_MAX_DIFFICULTY) {
                std::fprintf(stderr, "toskavel-scn: --ai-difficulty: expected integer %d..%d, got '%s'\n",
                             TOSKAVEL_SCN_MIN_DIFFICULTY, TOSKAVEL_SCN_MAX_DIFFICULTY,
                             toskavel_text::escaped(v).c_str());
                return false;
            }
            out->difficulty = static_cast<int32_t>(d);
        } else if (std::strcmp(opt, "--load") == 0) {
            if (!(out->load = v)) return false;
        } else if (std::strcmp(opt, "--save") == 0) {
            if (!(out->save = v)) return false;
        } else if (std::strcmp(opt, "--preset") == 0) {
            if (!(out->preset = v)) return false;
        } else if (std::strcmp(opt, "--data") == 0) {
            if (!(out->data = v)) return false;
        } else if (std::strcmp(opt, "--rules") == 0) {
            if (!(out->rules = v)) return false;
        } else {
            return false;
        }
        // Skips the value just consumed. A repeated option keeps its last value.
        ++i;
    }
    // This is checked after every option, so --diplomacy may stand before or after --load and
    // --save.
    if ((out->load || out->save) && !out->diplomacy) return false;
    return true;
}
