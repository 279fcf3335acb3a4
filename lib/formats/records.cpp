/*
 * Reads the fixed-layout game record files into caller-owned records and, for armies and heroes,
 * applies the code patch's hit-point and production-time fixes. Every reader starts with
 * begin_read, which clears the record, checks the size against the format's limits and keeps the
 * file image in raw. The reader then lifts text fields and numbers from fixed offsets. The _cfg
 * readers run the plain reader first and then write each changed value into both the decoded field
 * and raw, so users of either see the same number. The hits_patched and build_turns_patched flags
 * mark values that already went through a fix.
 */
#include "lib/formats/records.h"

#include <algorithm>
#include <cstring>

#include "lib/core/bytes.h"
#include "lib/core/text.h"
#include "lib/formats/codepatch_misc.h"
#include "lib/formats/codepatch_units.h"

namespace {

// Code-patch fix numbers, tested with toskavel_codepatch_enabled.
constexpr toskavel_codepatch_fix kFixHitPoints = 10;
constexpr toskavel_codepatch_fix kFixProductionTime = 19;
// Indices into toskavel_arm::stats, which is copied from raw at TOSKAVEL_ARM_OFF_STATS, so
// stats[i] is also raw byte 153 + i.
constexpr size_t kStatHits = 3;
constexpr size_t kStatBuildTurns = 4;

// Saturates before storing into a byte field instead of wrapping: 300 becomes 255 and -2 becomes
// 0.
uint8_t to_byte(int32_t v) { return static_cast<uint8_t>(std::clamp<int32_t>(v, 0, 255)); }

// N comes from the destination array, so call sites pass only the file offset and width; each
// field is declared one byte longer than its width.
template <size_t N>
void read_field(char (&dst)[N], const uint8_t* data, size_t offset, size_t width) {
    toskavel_text::copy(dst, N, data + offset, width);
}

// Shared front of every reader: argument and size checks, clearing the
// record and taking the raw copy. Returns 0 when decoding may go on.
template <typename Rec>
toskavel_status begin_read(const uint8_t* data, uint64_t size, Rec* out, uint64_t min_size, uint64_t max_size) {
    // A null record cannot be cleared, so it is refused first. A null image is refused only after
    // the clear, which leaves the record zeroed on every failure that has a record.
    if (!out) return TOSKAVEL_INVALID;
    std::memset(out, 0, sizeof *out);
    if (!data) return TOSKAVEL_INVALID;
    if (size < min_size) return TOSKAVEL_TRUNCATED;
    if (size > max_size) return TOSKAVEL_INVALID;
    // Every format but items has min_size equal to max_size; items take 216 to 218 bytes, and raw
    // is sized for the largest. The checks above keep the copy within raw.
    std::memcpy(out->raw, data, static_cast<size_t>(size));
    out->size = size;
    return TOSKAVEL_OK;
}

// Shared by the six *_raw accessors; the pointer is valid as long as the record is.
template <typename Rec>
const uint8_t* raw_of(const Rec* rec, uint64_t* size_out) {
    if (!rec) {
        if (size_out) *size_out = 0;
        return nullptr;
    }
    if (size_out) *size_out = rec->size;
    return rec->raw;
}

}  // namespace

toskavel_status toskavel_flg_read(const uint8_t* data, uint64_t size, toskavel_flg* out) {
    toskavel_status st = begin_read(data, size, out, TOSKAVEL_FLG_SIZE, TOSKAVEL_FLG_SIZE);
    if (st != TOSKAVEL_OK) return st;
    read_field(out->basename, data, 0, 9);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_cit_read(const uint8_t* data, uint64_t size, toskavel_cit* out) {
    toskavel_status st = begin_read(data, size, out, TOSKAVEL_CIT_SIZE, TOSKAVEL_CIT_SIZE);
    if (st != TOSKAVEL_OK) return st;
    // Four 20-byte names back to back fill the whole 80-byte file.
    for (size_t i = 0; i < 4; ++i) read_field(out->level_names[i], data, 20 * i, 20);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_arm_read(const uint8_t* data, uint64_t size, toskavel_arm* out) {
    toskavel_status st = begin_read(data, size, out, TOSKAVEL_ARM_SIZE, TOSKAVEL_ARM_SIZE);
    if (st != TOSKAVEL_OK) return st;
    read_field(out->name, data, 0, 16);
    read_field(out->description, data, 16, 128);
    read_field(out->id, data, 144, 9);
    // The seven stat bytes (153 to 159) are copied as numbers, not text.
    std::memcpy(out->stats, data + TOSKAVEL_ARM_OFF_STATS, sizeof out->stats);
    read_field(out->type, data, 160, 18);
    read_field(out->ability, data, TOSKAVEL_ARM_OFF_ABILITY, 36);
    read_field(out->placement, data, 214, 9);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_itm_read(const uint8_t* data, uint64_t size, toskavel_itm* out) {
    toskavel_status st = begin_read(data, size, out, TOSKAVEL_ITM_MIN_SIZE, TOSKAVEL_ITM_MAX_SIZE);
    if (st != TOSKAVEL_OK) return st;
    read_field(out->name, data, 0, 32);
    read_field(out->description, data, 32, 128);
    read_field(out->id, data, 160, 16);
    // A little-endian 16-bit number at 180, after the id that ends at 176.
    out->value = toskavel_bytes::le16(data + 180);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_pgs_read(const uint8_t* data, uint64_t size, toskavel_pgs* out) {
    toskavel_status st = begin_read(data, size, out, TOSKAVEL_PGS_SIZE, TOSKAVEL_PGS_SIZE);
    if (st != TOSKAVEL_OK) return st;
    // Seven 16-bit words fill bytes 0 to 13. The side name follows at 14, and twenty 9-byte unit
    // ids run from 46 to 225.
    for (size_t i = 0; i < 7; ++i) out->header[i] = toskavel_bytes::le16(data + 2 * i);
    read_field(out->side, data, 14, 32);
    for (size_t i = 0; i < 20; ++i) read_field(out->units[i], data, 46 + 9 * i, 9);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_her_read(const uint8_t* data, uint64_t size, toskavel_her* out) {
    toskavel_status st = begin_read(data, size, out, TOSKAVEL_HER_SIZE, TOSKAVEL_HER_SIZE);
    if (st != TOSKAVEL_OK) return st;
    read_field(out->class_name, data, 0, 32);
    read_field(out->class2, data, 32, 32);
    read_field(out->description, data, 64, 128);
    read_field(out->id, data, 192, 9);
    read_field(out->id_male, data, 201, 9);
    read_field(out->id_female, data, 210, 9);
    return TOSKAVEL_OK;
}

const uint8_t* toskavel_flg_raw(const toskavel_flg* rec, uint64_t* size_out) { return raw_of(rec, size_out); }
const uint8_t* toskavel_cit_raw(const toskavel_cit* rec, uint64_t* size_out) { return raw_of(rec, size_out); }
const uint8_t* toskavel_arm_raw(const toskavel_arm* rec, uint64_t* size_out) { return raw_of(rec, size_out); }
const uint8_t* toskavel_itm_raw(const toskavel_itm* rec, uint64_t* size_out) { return raw_of(rec, size_out); }
const uint8_t* toskavel_pgs_raw(const toskavel_pgs* rec, uint64_t* size_out) { return raw_of(rec, size_out); }
const uint8_t* toskavel_her_raw(const toskavel_her* rec, uint64_t* size_out) { return raw_of(rec, size_out); }

toskavel_status toskavel_arm_read_cfg(const uint8_t* data, uint64_t size, const toskavel_codepatch* set,
                                      toskavel_arm* out) {
    toskavel_status st = toskavel_arm_read(data, size, out);
    // With a null set the record is exactly what toskavel_arm_read gives.
    if (st != TOSKAVEL_OK || !set) return st;
    // A build time of 0 is left alone. The new value is held to 0..255 by to_byte, and
    // build_turns_patched tells later users the turn is already in stats[4].
    if (toskavel_codepatch_enabled(set, kFixProductionTime) && out->stats[kStatBuildTurns] != 0) {
        // The fix's own number already is the build time plus one turn.
        uint8_t turns = to_byte(toskavel_codepatch_arm_build_turns(set, out->stats[kStatBuildTurns]));
        out->stats[kStatBuildTurns] = turns;
        out->raw[TOSKAVEL_ARM_OFF_STATS + kStatBuildTurns] = turns;
        out->build_turns_patched = 1;
    }
    // Only non-zero hits are cut. Example: with fix 10 the cap is 7, so a stored 9 becomes
    // min(min(9, 7), 7) = 7, while 5 stays 5.
    if (toskavel_codepatch_enabled(set, kFixHitPoints) && out->stats[kStatHits] != 0) {
        int32_t hits =
            std::min(toskavel_codepatch_clamp_hits(set, out->stats[kStatHits]), toskavel_codepatch_max_hits(set));
        out->stats[kStatHits] = to_byte(hits);
        out->raw[TOSKAVEL_ARM_OFF_STATS + kStatHits] = to_byte(hits);
    }
    return TOSKAVEL_OK;
}

int32_t toskavel_her_base_hits(const toskavel_her* rec, const toskavel_codepatch* set) {
    // The record from a failed read is cleared, so its size is 0 and this test refuses it.
    if (!rec || rec->size < TOSKAVEL_HER_SIZE || rec->raw[TOSKAVEL_HER_OFF_BASE_HITS] == 0) return 0;
    int32_t hits = rec->raw[TOSKAVEL_HER_OFF_BASE_HITS];
    // Only unpatched records are raised, so a repeated call does not raise twice. Example with fix
    // 10: a byte of 1 becomes 3, and min(3, 7) = 3. Once stored and marked, a later call reads 3
    // and still returns 3, instead of mapping 3 to 7.
    if (!rec->hits_patched) hits = toskavel_codepatch_hero_base_hits(set, hits);
    // Without fix 10 the cap is 4, so a byte of 6 gives 4.
    return std::min(hits, toskavel_codepatch_max_hits(set));
}

toskavel_status toskavel_her_read_cfg(const uint8_t* data, uint64_t size, const toskavel_codepatch* set,
                                      toskavel_her* out) {
    toskavel_status st = toskavel_her_read(data, size, out);
    if (st != TOSKAVEL_OK || !set) return st;
    int32_t hits = toskavel_her_base_hits(out, set);
    // A base-hits byte of 0 gives 0 and is left as it is.
    if (hits < 1) return TOSKAVEL_OK;
    out->raw[TOSKAVEL_HER_OFF_BASE_HITS] = to_byte(hits);
    // Without fix 10 the byte is only cut to the cap of 4 and the record stays unmarked.
    if (toskavel_codepatch_enabled(set, kFixHitPoints)) out->hits_patched = 1;
    return TOSKAVEL_OK;
}
