// toskavel-res FILE...: prints the structure of TAMB UI resource files
// (header, fonts, record sections with the kinds of names their records
// refer to, and the opaque tail).
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <memory>
#include <new>
#include <vector>

#include "lib/core/error.h"
#include "lib/formats/tamb_res.h"
#include "tools/tool_file.h"

namespace {

const char* const kProg = "toskavel-res";

// Reports one file and returns 1 when it could not be read or parsed, otherwise 0; run ORs these
// results together.
int dump_file(const char* path) {
    std::vector<uint8_t> data;
    std::string why;
    if (!toskavel_tool_read_whole(path, TOSKAVEL_TOOL_MAX_INPUT, data, &why)) {
        // Flushing first keeps earlier reports ahead of this message when both streams share an
        // output.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: cannot read '%s': %s\n", kProg, toskavel_tool_shown(path).c_str(), why.c_str());
        return 1;
    }
    auto res = std::make_unique<toskavel_tamb_res>();
    toskavel_status st = toskavel_tamb_res_parse(data.data(), data.size(), res.get());
    // The heading is printed even when parsing fails, so the error line sits under its file.
    std::printf("%s:\n", toskavel_tool_shown(path).c_str());
    if (st != TOSKAVEL_OK) {
        std::printf("  (error: %s)\n", toskavel_strerror(st));
        return 1;
    }
    std::printf("  header: %zu B file, version=%u, fonts=%u, fontDirBytes=%u\n", data.size(), res->version,
                res->font_count, res->font_dir_bytes);
    std::printf("  fonts:\n");
    for (uint32_t f = 0; f < res->font_count; ++f) {
        const toskavel_tamb_res_font& font = res->fonts[f];
        std::printf("    [%u] id=%u size=%u tag=0x%08x face=\"%s\"\n", f, font.id, font.size, font.tag,
                    toskavel_tool_shown(font.face).c_str());
    }
    std::printf("  sections: %zu\n", static_cast<size_t>(res->section_count));

    size_t total_bitmap = 0, total_widget = 0, total_other = 0, named = 0;
    for (uint64_t s = 0; s < res->section_count; ++s) {
        const toskavel_tamb_res_section* sec = &res->sections[s];
        size_t bitmap = 0, widget = 0, other = 0;
        for (uint64_t i = 0; i < sec->record_count; ++i) {
            char name[256];
            // Field 3 of each record is read as its name; a record whose string cannot be read is
            // skipped and counted nowhere, so named equals the sum of the three totals.
            if (toskavel_tamb_res_record_string(res.get(), sec, i, 3, name, sizeof name) != TOSKAVEL_OK) continue;
            ++named;
            // The name's kind picks the counter; anything not classified as bitmap or widget
            // counts as other.
            switch (toskavel_tamb_res_classify(name)) {
            case TOSKAVEL_TAMB_RES_BITMAP: ++bitmap; break;
            case TOSKAVEL_TAMB_RES_WIDGET: ++widget; break;
            default: ++other; break;
            }
        }
        // The 64-bit counts and offsets are cast to size_t to match %zu and %zx.
        std::printf("    #%zu recsize=%u count=%u @0x%zx  refs: bitmap=%zu widget=%zu other=%zu\n",
                    static_cast<size_t>(s), sec->record_size, sec->record_count,
                    static_cast<size_t>(sec->header_offset), bitmap, widget, other);
        total_bitmap += bitmap;
        total_widget += widget;
        total_other += other;
    }
    std::printf("  section refs total: bitmap=%zu widget=%zu other=%zu (named records=%zu)\n", total_bitmap,
                total_widget, total_other, named);
    uint64_t tail_size = 0;
    const uint8_t* tail = toskavel_tamb_res_tail(res.get(), &tail_size);
    // Only the count is needed here, so no output buffers are passed.
    uint64_t strings = toskavel_tamb_res_scan_strings(tail, tail_size, 0, nullptr, nullptr);
    std::printf("  tail: %zu B at 0x%zx (opaque; %zu NUL-terminated strings >= %d chars)\n",
                static_cast<size_t>(tail_size), static_cast<size_t>(res->tail_offset), static_cast<size_t>(strings), 3);
    return 0;
}

int run(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: toskavel-res FILE...\n");
        std::fprintf(stderr, "  decodes TAMB [TAMB40] .RES UI resource files\n");
        return 2;
    }
    int status = 0;
    // Every file is reported even after a failure; status ends as 1 if any single file failed.
    for (int a = 1; a < argc; ++a) status |= dump_file(argv[a]);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    toskavel_tool_watch_stdout();
    return toskavel_tool_end("toskavel-res", run(argc, argv));
}
