// The TAMB UI resource container (magic "[TAMB40]", the game's
// "data/vsti.res"): a header, a font directory, a list of record sections
// (tables of fixed-size records: screens, widgets, bitmap names) and an
// opaque tail.
//
// The header and the font directory are checked strictly; the section list
// is walked tolerantly: every section whose sizes are consistent and whose
// data fits is kept, and the walk stops quietly at the first header that
// does not fit, leaving the rest as the tail. The parsed form borrows the
// caller's buffer, which must outlive it; nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"

enum : uint32_t {
    TOSKAVEL_TAMB_RES_HEADER_SIZE = 40,
    TOSKAVEL_TAMB_RES_FONT_ENTRY_SIZE = 40,
    TOSKAVEL_TAMB_RES_MAX_FONTS = 64,
    TOSKAVEL_TAMB_RES_MAX_SECTIONS = 144,
};

struct toskavel_tamb_res_font {
    uint32_t tag;
    uint32_t size;
    uint32_t id;
    char face[8 + 1];
};

struct toskavel_tamb_res_section {
    uint32_t record_size;   // 0 marks an empty section
    uint32_t record_count;  // byte count / record size; 0 for an empty section
    uint32_t byte_count;
    uint64_t header_offset;
    uint64_t data_offset;  // header offset + 8
};

struct toskavel_tamb_res {
    const uint8_t* data;
    uint64_t size;
    uint32_t version;
    uint32_t font_count;
    uint32_t font_dir_bytes;
    toskavel_tamb_res_font fonts[TOSKAVEL_TAMB_RES_MAX_FONTS];
    uint64_t section_count;
    toskavel_tamb_res_section sections[TOSKAVEL_TAMB_RES_MAX_SECTIONS];
    uint64_t tail_offset;
    uint64_t tail_size;
};

enum toskavel_tamb_res_class : int32_t {
    TOSKAVEL_TAMB_RES_OTHER = 0,
    TOSKAVEL_TAMB_RES_BITMAP = 1,
    TOSKAVEL_TAMB_RES_WIDGET = 2,
};

// A printable string found by a scan: the text (cut to 255 characters), the
// offset of its first character in the scanned buffer, the user pointer.
using toskavel_tamb_res_string_fn = void (*)(const char* text, uint64_t offset, void* user);

// Parses a whole resource file image. TOSKAVEL_INVALID for null arguments, a wrong magic, a
// font count outside 1..64, a font entry size other than 40 or a directory
// size other than count x 40; TOSKAVEL_TRUNCATED when the buffer is shorter than the 40-byte
// header or than the header plus the font directory; otherwise 0, whatever
// the sections hold. res is cleared first.
toskavel_status toskavel_tamb_res_parse(const uint8_t* data, uint64_t size, toskavel_tamb_res* res);

// Record i of a section, or null when res or section is null or i is not
// below the record count.
const uint8_t* toskavel_tamb_res_record(const toskavel_tamb_res* res, const toskavel_tamb_res_section* section,
                                        uint64_t i);

// Copies the first run of printable ASCII (0x20..0x7e) in record i that is at
// least min_len long (0 means 3) and is ended by a NUL inside the record, cut
// to buf_size - 1. 0 when found; 1 when none (buf set to ""); TOSKAVEL_INVALID for null
// arguments, buf_size 0 or a missing record.
toskavel_status toskavel_tamb_res_record_string(const toskavel_tamb_res* res, const toskavel_tamb_res_section* section,
                                                uint64_t i, uint32_t min_len, char* buf, uint64_t buf_size);

// 1 for names beginning "picts\" or "edpicts\", 2 for "dlg_" (ASCII case
// folded), else 0 (also for null).
int32_t toskavel_tamb_res_classify(const char* name);

// Copies name with every '\' turned into '/', cut to dst_size - 1 and
// terminated; a null name gives "". Nothing happens without dst or with
// dst_size 0.
void toskavel_tamb_res_path_to_vfs(const char* name, char* dst, uint64_t dst_size);

// The u32 at an offset of record i: TOSKAVEL_INVALID for null arguments or a missing record,
// TOSKAVEL_OVERRUN when fewer than 4 bytes of the record remain at the offset.
toskavel_status toskavel_tamb_res_record_u32(const toskavel_tamb_res* res, const toskavel_tamb_res_section* section,
                                             uint64_t i, uint64_t offset, uint32_t* value);
// Four u32 from an offset of record i; TOSKAVEL_OVERRUN when fewer than 16 bytes remain.
toskavel_status toskavel_tamb_res_record_rect(const toskavel_tamb_res* res, const toskavel_tamb_res_section* section,
                                              uint64_t i, uint64_t offset, uint32_t values[4]);

// The opaque tail after the sections and its size (size_out optional);
// null for a null res.
const uint8_t* toskavel_tamb_res_tail(const toskavel_tamb_res* res, uint64_t* size_out);

// Counts the printable runs of at least min_len characters (0 means 3) that
// are ended by a NUL inside the buffer, passing each to fn when given. 0 for
// a null buffer.
uint64_t toskavel_tamb_res_scan_strings(const uint8_t* data, uint64_t size, uint32_t min_len,
                                        toskavel_tamb_res_string_fn fn, void* user);
