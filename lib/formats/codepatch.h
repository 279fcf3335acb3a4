// The code-patch switch set: the twenty fixes of the community code patch
// ("Vestrani III Code Patch", ZEFX) built into the rules, each switchable.
// Word 0 is the master switch "codepatch_fixes"; word 1 + g switches group g.
// A null set means every fix is off. Fixes are numbered 0..19 (shown to
// players as F-01..F-20).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"

inline constexpr uint32_t TOSKAVEL_CODEPATCH_FIXES = 20;
inline constexpr uint32_t TOSKAVEL_CODEPATCH_GROUPS = 19;
inline constexpr uint32_t TOSKAVEL_CODEPATCH_WORDS = 20;

using toskavel_codepatch_fix = uint32_t;
using toskavel_codepatch_group = uint32_t;

struct toskavel_codepatch {
    uint32_t words[TOSKAVEL_CODEPATCH_WORDS];  // non-zero means on
};

inline constexpr uint32_t TOSKAVEL_CODEPATCH_REPORT_NAMES = 16;
inline constexpr size_t TOSKAVEL_CODEPATCH_NAME_MAX = 47;

// What the switch text reader did with a text.
struct toskavel_codepatch_report {
    uint32_t applied;
    uint32_t unknown_keys;
    uint32_t bad_values;
    uint32_t unknown_names_kept;
    uint32_t bad_value_names_kept;
    char unknown_names[TOSKAVEL_CODEPATCH_REPORT_NAMES][TOSKAVEL_CODEPATCH_NAME_MAX + 1];
    char bad_value_names[TOSKAVEL_CODEPATCH_REPORT_NAMES][TOSKAVEL_CODEPATCH_NAME_MAX + 1];
};

// Master on, every group on but "production-time".
void toskavel_codepatch_defaults(toskavel_codepatch* set);
// Group of a fix; 19 (no group) for a fix above 19.
toskavel_codepatch_group toskavel_codepatch_fix_group(toskavel_codepatch_fix fix);
// Group name ("diplomacy-bugs" ...); "" for a group above 18.
const char* toskavel_codepatch_group_name(toskavel_codepatch_group group);
// 1 and the group for an exact, case-sensitive name match, else 0.
int toskavel_codepatch_group_by_name(const char* name, toskavel_codepatch_group* group_out);
int toskavel_codepatch_group_enabled(const toskavel_codepatch* set, toskavel_codepatch_group group);
// The question every rule asks: is this fix in force?
int toskavel_codepatch_enabled(const toskavel_codepatch* set, toskavel_codepatch_fix fix);

// Applies "key=value" lines (codepatch_fixes, codepatch.GROUP; on/off) to
// the set; never fails, problems are counted and named in the report.
toskavel_status toskavel_codepatch_parse(toskavel_codepatch* set, const char* text, size_t length,
                                         toskavel_codepatch_report* report_out);
// Writes the switch text; TOSKAVEL_OVERRUN when dst is null, empty or too small.
toskavel_status toskavel_codepatch_serialize(const toskavel_codepatch* set, char* dst, size_t dst_size,
                                             size_t* written_out);
