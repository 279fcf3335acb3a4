// Feeds arbitrary bytes to the TAMB UI resource parser and walks every
// section and record the way the resource dump and the screen model do.
#include <cstddef>
#include <cstdint>

#include "lib/formats/tamb_res.h"

namespace {

void count_string(const char* text, uint64_t, void* user) {
    if (text[0] == '\0') __builtin_trap();  // only runs of at least one character are reported
    ++*static_cast<uint64_t*>(user);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static toskavel_tamb_res res;
    if (toskavel_tamb_res_parse(data, size, &res) != TOSKAVEL_OK) return 0;
    if (res.section_count > TOSKAVEL_TAMB_RES_MAX_SECTIONS || res.tail_offset + res.tail_size != size) __builtin_trap();
    char text[256];
    for (uint64_t s = 0; s < res.section_count; ++s) {
        const toskavel_tamb_res_section* sec = &res.sections[s];
        if (sec->data_offset + sec->byte_count > size) __builtin_trap();
        for (uint64_t i = 0; i < sec->record_count && i < 64; ++i) {
            if (toskavel_tamb_res_record_string(&res, sec, i, 3, text, sizeof text) == TOSKAVEL_OK)
                (void)toskavel_tamb_res_classify(text);
            uint32_t v = 0, rect[4];
            (void)toskavel_tamb_res_record_u32(&res, sec, i, i, &v);
            (void)toskavel_tamb_res_record_rect(&res, sec, i, sec->record_size > 16 ? sec->record_size - 16 : 0, rect);
        }
    }
    uint64_t tail_size = 0, seen = 0;
    const uint8_t* tail = toskavel_tamb_res_tail(&res, &tail_size);
    uint64_t n = toskavel_tamb_res_scan_strings(tail, tail_size, 3, count_string, &seen);
    if (n != seen) __builtin_trap();
    return 0;
}
