// Readers of the one-record-per-file game records: armies (.arm), heroes
// (.her), items (.itm), flags (.flg), city level names (.cit) and side
// unit lists (.pgs).
//
// Each reader decodes a whole file image into a caller-owned record. Text
// fields come out as terminated strings, a few numbers are lifted out, and
// the record keeps the file image itself, from which the rule modules
// decode the rest (hero tables, item effects, army costs and abilities).
// Every reader insists on the exact file size, so a damaged or foreign file
// is refused rather than guessed at. Nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/formats/codepatch.h"
#include "lib/core/error.h"

enum : uint64_t {
    TOSKAVEL_FLG_SIZE = 9,
    TOSKAVEL_CIT_SIZE = 80,
    TOSKAVEL_ARM_SIZE = 252,
    TOSKAVEL_ITM_MIN_SIZE = 216,
    TOSKAVEL_ITM_MAX_SIZE = 218,
    TOSKAVEL_PGS_SIZE = 228,
    TOSKAVEL_HER_SIZE = 1380,
};

// Byte offsets inside the file images that other modules patch or read.
enum : uint64_t {
    TOSKAVEL_ARM_OFF_STATS = 153,
    TOSKAVEL_ARM_OFF_ABILITY = 178,
    TOSKAVEL_ARM_OFF_COST = 226,
    TOSKAVEL_HER_OFF_BASE_HITS = 222,
    TOSKAVEL_ITM_OFF_EFFECTS = 184,
};

struct toskavel_flg {
    char basename[9 + 1];
    uint8_t raw[TOSKAVEL_FLG_SIZE];
    uint64_t size;
};

struct toskavel_cit {
    char level_names[4][20 + 1];
    uint8_t raw[TOSKAVEL_CIT_SIZE];
    uint64_t size;
};

struct toskavel_arm {
    char name[16 + 1];
    char description[128 + 1];
    char id[9 + 1];
    // [1] strength, [2] moves per turn, [3] hits, [4] build turns.
    uint8_t stats[7];
    char type[18 + 1];
    char ability[36 + 1];
    char placement[9 + 1];
    uint8_t raw[TOSKAVEL_ARM_SIZE];
    uint64_t size;
    // Set when the production-time fix already added its turn to stats[4].
    uint8_t build_turns_patched;
};

struct toskavel_itm {
    char name[32 + 1];
    char description[128 + 1];
    char id[16 + 1];
    uint16_t value;
    uint8_t raw[TOSKAVEL_ITM_MAX_SIZE];
    uint64_t size;
};

struct toskavel_pgs {
    uint16_t header[7];
    char side[32 + 1];
    char units[20][9 + 1];
    uint8_t raw[TOSKAVEL_PGS_SIZE];
    uint64_t size;
};

struct toskavel_her {
    char class_name[32 + 1];
    char class2[32 + 1];
    char description[128 + 1];
    char id[9 + 1];
    char id_male[9 + 1];
    char id_female[9 + 1];
    uint8_t raw[TOSKAVEL_HER_SIZE];
    uint64_t size;
    // Set when the base-hits byte in raw already went through the hit-point fix.
    uint8_t hits_patched;
};

// Each reader: TOSKAVEL_INVALID for a null image or record; otherwise the record is cleared,
// a size below the format's minimum gives 4, one above its maximum 3, and
// success fills every field and returns 0. A failed read leaves the record
// cleared.
toskavel_status toskavel_flg_read(const uint8_t* data, uint64_t size, toskavel_flg* out);
toskavel_status toskavel_cit_read(const uint8_t* data, uint64_t size, toskavel_cit* out);
toskavel_status toskavel_arm_read(const uint8_t* data, uint64_t size, toskavel_arm* out);
toskavel_status toskavel_itm_read(const uint8_t* data, uint64_t size, toskavel_itm* out);
toskavel_status toskavel_pgs_read(const uint8_t* data, uint64_t size, toskavel_pgs* out);
toskavel_status toskavel_her_read(const uint8_t* data, uint64_t size, toskavel_her* out);

// The record's copy of its file image; *size_out (optional) gets the file
// size. Null (and size 0) for a null record.
const uint8_t* toskavel_flg_raw(const toskavel_flg* rec, uint64_t* size_out);
const uint8_t* toskavel_cit_raw(const toskavel_cit* rec, uint64_t* size_out);
const uint8_t* toskavel_arm_raw(const toskavel_arm* rec, uint64_t* size_out);
const uint8_t* toskavel_itm_raw(const toskavel_itm* rec, uint64_t* size_out);
const uint8_t* toskavel_pgs_raw(const toskavel_pgs* rec, uint64_t* size_out);
const uint8_t* toskavel_her_raw(const toskavel_her* rec, uint64_t* size_out);

// The army reader with the code patch applied (a null set reads plainly):
// with fix 19 a non-zero build time grows by its one turn (held at 255) and
// the record is marked so later users do not add it again; with fix 10 the
// hits are cut to the cap. Changed values are written into raw as well.
toskavel_status toskavel_arm_read_cfg(const uint8_t* data, uint64_t size, const toskavel_codepatch* set,
                                      toskavel_arm* out);
// The hero reader with the code patch applied (a null set reads plainly):
// the base-hits byte in raw becomes toskavel_her_base_hits, and with fix 10
// the record is marked as already patched.
toskavel_status toskavel_her_read_cfg(const uint8_t* data, uint64_t size, const toskavel_codepatch* set,
                                      toskavel_her* out);
// A hero's base hits: 0 for a null or short record or a base-hits byte of
// 0; otherwise the byte, raised by the hit-point fix unless the record is
// already patched, and cut to the cap of the set.
int32_t toskavel_her_base_hits(const toskavel_her* rec, const toskavel_codepatch* set);
