#include "lib/formats/tamb_res.h"

#include <cstring>

#include "lib/core/bytes.h"
#include "lib/core/text.h"

namespace {

constexpr char kMagic[8] = {'[', 'T', 'A', 'M', 'B', '4', '0', ']'};
// Bytes between one section's data and the next section's header.
constexpr uint64_t kSectionGap = 12;
constexpr uint64_t kEmptySectionSpan = 8 + kSectionGap;
constexpr uint32_t kDefaultMinLen = 3;
constexpr size_t kMaxScanText = 255;

bool has_prefix_ci(const char* s, const char* prefix) {
    for (; *prefix; ++s, ++prefix) {
        if (*s == '\0' || toskavel_text::fold(*s) != toskavel_text::fold(*prefix)) return false;
    }
    return true;
}

bool printable(uint8_t c) { return c >= 0x20 && c <= 0x7e; }

// Where the walk goes after a non-empty section header at p, or 0 when the
// header is not accepted. A section is accepted when its byte count is a
// non-zero multiple of its record size and its data either leaves room for
// the 12 bytes that follow it or runs exactly to the end of the file.
uint64_t next_after_section(uint64_t p, uint32_t rec_size, uint32_t byte_count, uint64_t size) {
    if (rec_size == 0 || byte_count == 0 || byte_count % rec_size != 0) return 0;
    uint64_t after = size - p - 8;  // caller made sure p + 8 <= size
    if (after >= kSectionGap && byte_count <= after - kSectionGap) return p + 8 + byte_count + kSectionGap;
    if (byte_count == after) return size;
    return 0;
}

// An empty header {0, 0} at p is a real section only when the headers after
// it lead, through further empty headers, to an acceptable non-empty one,
// with section slots to spare for the whole chain.
bool empty_chain_leads_somewhere(const uint8_t* data, uint64_t size, uint64_t p, uint64_t free_slots) {
    for (uint64_t passed = 0;; ++passed) {
        uint64_t q = p + kEmptySectionSpan * (passed + 1);
        if (q > size || size - q < 8) return false;
        uint32_t r = toskavel_bytes::le32(data + q);
        uint32_t b = toskavel_bytes::le32(data + q + 4);
        if (r != 0) return next_after_section(q, r, b, size) != 0;
        // This empty header, the one at p, those passed so far and one more
        // must all fit in the free slots.
        if (b != 0 || size - q - 8 < kSectionGap || passed + 3 > free_slots) return false;
    }
}

// Calls fn for every qualifying printable run in [data, data + size); stops
// at the first one when first_only is set. Returns the number found.
template <typename Fn>
uint64_t for_each_run(const uint8_t* data, uint64_t size, uint32_t min_len, bool first_only, Fn fn) {
    if (min_len == 0) min_len = kDefaultMinLen;
    uint64_t found = 0;
    uint64_t i = 0;
    while (i < size) {
        if (!printable(data[i])) {
            ++i;
            continue;
        }
        uint64_t start = i;
        while (i < size && printable(data[i])) ++i;
        if (i < size && data[i] == 0 && i - start >= min_len) {
            ++found;
            fn(start, i - start);
            if (first_only) break;
        }
    }
    return found;
}

}  // namespace

toskavel_status toskavel_tamb_res_parse(const uint8_t* data, uint64_t size, toskavel_tamb_res* res) {
    if (!res) return TOSKAVEL_INVALID;
    std::memset(res, 0, sizeof *res);
    if (!data) return TOSKAVEL_INVALID;
    // Nothing of the header is looked at before it is known to be there.
    if (size < TOSKAVEL_TAMB_RES_HEADER_SIZE) return TOSKAVEL_TRUNCATED;
    if (std::memcmp(data, kMagic, sizeof kMagic) != 0) return TOSKAVEL_INVALID;
    uint32_t version = toskavel_bytes::le32(data + 8);
    uint32_t font_count = toskavel_bytes::le32(data + 16);
    uint32_t entry_size = toskavel_bytes::le32(data + 20);
    uint32_t dir_bytes = toskavel_bytes::le32(data + 24);
    if (font_count < 1 || font_count > TOSKAVEL_TAMB_RES_MAX_FONTS) return TOSKAVEL_INVALID;
    if (entry_size != TOSKAVEL_TAMB_RES_FONT_ENTRY_SIZE) return TOSKAVEL_INVALID;
    if (static_cast<uint64_t>(dir_bytes) != static_cast<uint64_t>(font_count) * TOSKAVEL_TAMB_RES_FONT_ENTRY_SIZE)
        return TOSKAVEL_INVALID;
    if (size - TOSKAVEL_TAMB_RES_HEADER_SIZE < dir_bytes) return TOSKAVEL_TRUNCATED;

    res->data = data;
    res->size = size;
    res->version = version;
    res->font_count = font_count;
    res->font_dir_bytes = dir_bytes;
    for (uint32_t f = 0; f < font_count; ++f) {
        const uint8_t* e =
            data + TOSKAVEL_TAMB_RES_HEADER_SIZE + static_cast<uint64_t>(f) * TOSKAVEL_TAMB_RES_FONT_ENTRY_SIZE;
        toskavel_tamb_res_font& font = res->fonts[f];
        font.tag = toskavel_bytes::le32(e);
        font.size = toskavel_bytes::le32(e + 24);
        font.id = toskavel_bytes::le32(e + 28);
        for (size_t c = 0; c < 8 && e[32 + c] != 0; ++c) font.face[c] = static_cast<char>(e[32 + c]);
    }

    uint64_t p = TOSKAVEL_TAMB_RES_HEADER_SIZE + static_cast<uint64_t>(dir_bytes);
    while (res->section_count < TOSKAVEL_TAMB_RES_MAX_SECTIONS && p <= size && size - p >= 8) {
        uint32_t r = toskavel_bytes::le32(data + p);
        uint32_t b = toskavel_bytes::le32(data + p + 4);
        uint64_t next;
        if (r != 0) {
            next = next_after_section(p, r, b, size);
            if (next == 0) break;
        } else {
            uint64_t free_slots = TOSKAVEL_TAMB_RES_MAX_SECTIONS - res->section_count;
            if (b != 0 || size - p - 8 < kSectionGap || free_slots < 2 ||
                !empty_chain_leads_somewhere(data, size, p, free_slots))
                break;
            next = p + kEmptySectionSpan;
        }
        toskavel_tamb_res_section& s = res->sections[res->section_count++];
        s.record_size = r;
        s.record_count = r ? b / r : 0;
        s.byte_count = r ? b : 0;
        s.header_offset = p;
        s.data_offset = p + 8;
        p = next;
    }
    res->tail_offset = p;
    res->tail_size = size - p;
    return TOSKAVEL_OK;
}

const uint8_t* toskavel_tamb_res_record(const toskavel_tamb_res* res, const toskavel_tamb_res_section* section,
                                        uint64_t i) {
    if (!res || !section || !res->data || section->record_size == 0 || i >= section->record_count) return nullptr;
    // A section record handed in by the caller is checked against the buffer
    // too, so a stale or hand-made one can never point outside it.
    uint64_t rs = section->record_size;
    if (section->data_offset > res->size || (i + 1) * rs > res->size - section->data_offset) return nullptr;
    return res->data + section->data_offset + i * rs;
}

toskavel_status toskavel_tamb_res_record_string(const toskavel_tamb_res* res, const toskavel_tamb_res_section* section,
                                                uint64_t i, uint32_t min_len, char* buf, uint64_t buf_size) {
    if (!buf || buf_size == 0) return TOSKAVEL_INVALID;
    buf[0] = '\0';
    const uint8_t* rec = toskavel_tamb_res_record(res, section, i);
    if (!rec) return TOSKAVEL_INVALID;
    uint64_t n = for_each_run(rec, section->record_size, min_len, true, [&](uint64_t start, uint64_t len) {
        uint64_t copy = len < buf_size - 1 ? len : buf_size - 1;
        std::memcpy(buf, rec + start, static_cast<size_t>(copy));
        buf[copy] = '\0';
    });
    return n ? TOSKAVEL_OK : TOSKAVEL_NOT_FOUND;
}

int32_t toskavel_tamb_res_classify(const char* name) {
    if (!name) return TOSKAVEL_TAMB_RES_OTHER;
    if (has_prefix_ci(name, "picts\\") || has_prefix_ci(name, "edpicts\\")) return TOSKAVEL_TAMB_RES_BITMAP;
    if (has_prefix_ci(name, "dlg_")) return TOSKAVEL_TAMB_RES_WIDGET;
    return TOSKAVEL_TAMB_RES_OTHER;
}

void toskavel_tamb_res_path_to_vfs(const char* name, char* dst, uint64_t dst_size) {
    if (!dst || dst_size == 0) return;
    uint64_t n = 0;
    if (name) {
        for (; name[n] != '\0' && n + 1 < dst_size; ++n) dst[n] = name[n] == '\\' ? '/' : name[n];
    }
    dst[n] = '\0';
}

toskavel_status toskavel_tamb_res_record_u32(const toskavel_tamb_res* res, const toskavel_tamb_res_section* section,
                                             uint64_t i, uint64_t offset, uint32_t* value) {
    if (!value) return TOSKAVEL_INVALID;
    *value = 0;
    const uint8_t* rec = toskavel_tamb_res_record(res, section, i);
    if (!rec) return TOSKAVEL_INVALID;
    if (offset > section->record_size || section->record_size - offset < 4) return TOSKAVEL_OVERRUN;
    *value = toskavel_bytes::le32(rec + offset);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_tamb_res_record_rect(const toskavel_tamb_res* res, const toskavel_tamb_res_section* section,
                                              uint64_t i, uint64_t offset, uint32_t values[4]) {
    if (!values) return TOSKAVEL_INVALID;
    for (int k = 0; k < 4; ++k) values[k] = 0;
    const uint8_t* rec = toskavel_tamb_res_record(res, section, i);
    if (!rec) return TOSKAVEL_INVALID;
    if (offset > section->record_size || section->record_size - offset < 16) return TOSKAVEL_OVERRUN;
    for (int k = 0; k < 4; ++k) values[k] = toskavel_bytes::le32(rec + offset + 4 * k);
    return TOSKAVEL_OK;
}

const uint8_t* toskavel_tamb_res_tail(const toskavel_tamb_res* res, uint64_t* size_out) {
    if (size_out) *size_out = 0;
    if (!res || !res->data) return nullptr;
    if (size_out) *size_out = res->tail_size;
    return res->data + res->tail_offset;
}

uint64_t toskavel_tamb_res_scan_strings(const uint8_t* data, uint64_t size, uint32_t min_len,
                                        toskavel_tamb_res_string_fn fn, void* user) {
    if (!data) return 0;
    return for_each_run(data, size, min_len, false, [&](uint64_t start, uint64_t len) {
        if (!fn) return;
        char text[kMaxScanText + 1];
        size_t copy = len < kMaxScanText ? static_cast<size_t>(len) : kMaxScanText;
        std::memcpy(text, data + start, copy);
        text[copy] = '\0';
        fn(text, start, user);
    });
}
