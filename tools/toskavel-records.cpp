// toskavel-records FILE...: decodes record files (.flg, .cit, .arm, .itm,
// .pgs, .her) and prints their fields.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "lib/core/error.h"
#include "lib/core/text.h"
#include "lib/formats/records.h"
#include "tools/tool_file.h"

namespace {

const char* const kProg = "toskavel-records";

// The text after the last '.' that follows the last '/', folded to lower
// case and cut to 15 characters; empty when there is no such dot.
std::string record_type(const std::string& path) {
    // Only the basename counts: in "a.d/arm" the dot at 1 lies before base 4, so the type is
    // empty, while "x/.her" still yields "her" because the dot may sit at base itself.
    size_t slash = path.rfind('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < base) return "";
    // substr keeps at most 15 characters and gives an empty type when the dot is last, as in
    // "file.", which then reads as an unknown type.
    std::string t = path.substr(dot + 1, 15);
    for (char& c : t) c = toskavel_text::fold(c);
    return t;
}

// A text field of the file, escaped as names are: it is outside text.
void text_line(const char* label, const char* text) {
    // The label is padded to 12 columns so that the quoted values line up.
    std::printf("  %-12s \"%s\"\n", label, toskavel_tool_shown(text).c_str());
}

// A decode error goes to standard output under the file's heading and leaves the exit status
// unchanged.
void error_line(toskavel_status st) { std::printf("  (error: %s)\n", toskavel_strerror(st)); }

void dump_flg(const std::vector<uint8_t>& d) {
    toskavel_flg r;
    // This record lives on the stack; the larger readers below use heap records.
    toskavel_status st = toskavel_flg_read(d.data(), d.size(), &r);
    if (st != TOSKAVEL_OK) return error_line(st);
    std::printf("  FLG (%zu B)\n", d.size());
    text_line("basename:", r.basename);
}

void dump_cit(const std::vector<uint8_t>& d) {
    toskavel_cit r;
    toskavel_status st = toskavel_cit_read(d.data(), d.size(), &r);
    if (st != TOSKAVEL_OK) return error_line(st);
    std::printf("  CIT (%zu B)\n", d.size());
    // Four level names, labelled level0 to level3; the 16-byte label buffer holds each of them.
    for (int i = 0; i < 4; ++i) {
        char label[16];
        std::snprintf(label, sizeof label, "level%d:", i);
        text_line(label, r.level_names[i]);
    }
}

void dump_arm(const std::vector<uint8_t>& d) {
    // make_unique puts the record on the heap and value-initialises it before the reader fills it
    // in.
    auto r = std::make_unique<toskavel_arm>();
    toskavel_status st = toskavel_arm_read(d.data(), d.size(), r.get());
    if (st != TOSKAVEL_OK) return error_line(st);
    std::printf("  ARM (%zu B)\n", d.size());
    text_line("name:", r->name);
    text_line("id:", r->id);
    text_line("description:", r->description);
    text_line("type:", r->type);
    text_line("ability:", r->ability);
    text_line("placement:", r->placement);
    std::printf("  %-12s", "stats:");
    // Each stat byte is widened so that %u receives an unsigned value.
    for (uint8_t s : r->stats) std::printf(" %u", static_cast<unsigned>(s));
    std::printf("\n");
}

void dump_itm(const std::vector<uint8_t>& d) {
    auto r = std::make_unique<toskavel_itm>();
    toskavel_status st = toskavel_itm_read(d.data(), d.size(), r.get());
    if (st != TOSKAVEL_OK) return error_line(st);
    std::printf("  ITM (%zu B)\n", d.size());
    text_line("name:", r->name);
    text_line("id:", r->id);
    text_line("description:", r->description);
    std::printf("  %-12s %u\n", "value:", static_cast<unsigned>(r->value));
}

void dump_pgs(const std::vector<uint8_t>& d) {
    auto r = std::make_unique<toskavel_pgs>();
    toskavel_status st = toskavel_pgs_read(d.data(), d.size(), r.get());
    if (st != TOSKAVEL_OK) return error_line(st);
    std::printf("  PGS (%zu B)\n", d.size());
    text_line("side:", r->side);
    std::printf("  %-12s", "header:");
    for (uint16_t h : r->header) std::printf(" %u", static_cast<unsigned>(h));
    std::printf("\n");
    // Twenty unit slots; a slot whose first byte is NUL is skipped, so the labels keep their slot
    // index and may have gaps.
    for (int i = 0; i < 20; ++i) {
        if (r->units[i][0] == '\0') continue;
        char label[16];
        std::snprintf(label, sizeof label, "unit%d:", i);
        text_line(label, r->units[i]);
    }
}

void dump_her(const std::vector<uint8_t>& d) {
    auto r = std::make_unique<toskavel_her>();
    toskavel_status st = toskavel_her_read(d.data(), d.size(), r.get());
    if (st != TOSKAVEL_OK) return error_line(st);
    std::printf("  HER (%zu B)\n", d.size());
    text_line("class:", r->class_name);
    text_line("class2:", r->class2);
    text_line("id:", r->id);
    text_line("id_male:", r->id_male);
    text_line("id_female:", r->id_female);
    text_line("description:", r->description);
}

int run(int argc, char** argv) {
    // With no file given, the run is a usage error with status 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: toskavel-records FILE...\n");
        std::fprintf(stderr, "  decodes .flg/.cit/.arm/.itm/.pgs/.her record files\n");
        return 2;
    }
    int status = 0;
    for (int a = 1; a < argc; ++a) {
        const std::string path = argv[a];
        std::vector<uint8_t> data;
        std::string why;
        // A file that cannot be read sets status 1, and the loop moves on to the next file.
        if (!toskavel_tool_read_whole(path.c_str(), TOSKAVEL_TOOL_MAX_INPUT, data, &why)) {
            // Standard output is flushed first, so lines already printed come before this message
            // when both streams share a terminal or file.
            std::fflush(stdout);
            std::fprintf(stderr, "%s: cannot read '%s': %s\n", kProg, toskavel_tool_shown(path.c_str()).c_str(),
                         why.c_str());
            status = 1;
            continue;
        }
        const std::string type = record_type(path);
        // The heading is printed before decoding, so an error line or the unknown-type line lands
        // under it.
        std::printf("%s:\n", toskavel_tool_shown(path.c_str()).c_str());
        if (type == "flg")
            dump_flg(data);
        else if (type == "cit")
            dump_cit(data);
        else if (type == "arm")
            dump_arm(data);
        else if (type == "itm")
            dump_itm(data);
        else if (type == "pgs")
            dump_pgs(data);
        else if (type == "her")
            dump_her(data);
        else {
            // The type is escaped because it comes from the path; an unknown type fails the run,
            // unlike a decode error.
            std::printf("  (unknown record type '.%s'; expected flg/cit/arm/itm/pgs/her)\n",
                        toskavel_tool_shown(type.c_str()).c_str());
            status = 1;
        }
    }
    // 1 when any file was unreadable or of unknown type, otherwise 0.
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    toskavel_tool_watch_stdout();
    return toskavel_tool_end("toskavel-records", run(argc, argv));
}
