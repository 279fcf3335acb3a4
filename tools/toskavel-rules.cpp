// toskavel-rules FILE.rul: parses a rules text and dumps the typed rules
// model, one line per key, with a summary. Exits 1 on a read or parse
// failure or when any key has the wrong shape; missing keys do not fail.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sys/stat.h>

#include "lib/formats/rul.h"
#include "lib/formats/rules.h"
#include "tools/tool_file.h"

namespace {

void usage() {
    std::fprintf(stderr, "usage: toskavel-rules FILE.rul\n");
    std::fprintf(stderr, "  parses a .rul and dumps the typed S-M5-01 rules model\n");
}

// Prints a dash for any key whose status is not OK or whose shape is not one handled here.
void print_value(const toskavel_rule& r) {
    if (r.status != TOSKAVEL_RULE_OK) {
        std::printf("-");
        return;
    }
    switch (r.shape) {
    case TOSKAVEL_RULE_INTEGER: std::printf("%" PRId64, r.a); break;
    case TOSKAVEL_RULE_RANGE: std::printf("%" PRId64 ",%" PRId64, r.a, r.b); break;
    case TOSKAVEL_RULE_DICE:
        // The sign of c picks the form: with a = 2 and b = 6, c = 3 prints 2d6+3, c = -1 prints
        // 2d6-1 (the minus comes from the number itself), and c = 0 prints 2d6.
        if (r.c >= 1)
            std::printf("%" PRId64 "d%" PRId64 "+%" PRId64, r.a, r.b, r.c);
        else if (r.c < 0)
            std::printf("%" PRId64 "d%" PRId64 "%" PRId64, r.a, r.b, r.c);
        else
            std::printf("%" PRId64 "d%" PRId64, r.a, r.b);
        break;
    case TOSKAVEL_RULE_ON_OFF: std::printf("%s", r.a ? "On" : "Off"); break;
    // The tier value held in a is turned into its name.
    case TOSKAVEL_RULE_TIER: std::printf("%s", toskavel_tier_name(static_cast<uint32_t>(r.a))); break;
    default: std::printf("-"); break;
    }
}

int run(int argc, char** argv) {
    if (argc != 2) {
        usage();
        return 2;
    }
    const char* path = argv[1];
    std::vector<char> text;
    std::string why;
    if (!toskavel_tool_read_whole(path, TOSKAVEL_TOOL_MAX_INPUT, text, &why)) {
        std::fprintf(stderr, "toskavel-rules: cannot read '%s': %s\n", toskavel_tool_shown(path).c_str(), why.c_str());
        return 1;
    }
    toskavel_rul doc{};
    int32_t line = 0;
    // An empty vector's data() need not point anywhere, so an empty file is passed as "" with size
    // 0.
    toskavel_status st = toskavel_rul_parse(text.empty() ? "" : text.data(), text.size(), &doc, &line);
    if (st != TOSKAVEL_OK) {
        std::fprintf(stderr, "toskavel-rules: parse error (%s)", toskavel_strerror(st));
        // The line is shown only when the parser set it above 0.
        if (line > 0) std::fprintf(stderr, " at line %d", static_cast<int>(line));
        std::fprintf(stderr, "\n");
        return 1;
    }
    toskavel_rules rules;
    // The rules are loaded before the document is freed, since loading reads from it.
    toskavel_rules_load(&doc, &rules);
    toskavel_rul_free(&doc);

    std::printf("%s:\n", toskavel_tool_shown(path).c_str());
    const toskavel_rules_schema_entry* schema = toskavel_rules_schema();
    const char* section = nullptr;
    for (size_t i = 0; i < toskavel_rules_schema_count(); ++i) {
        const toskavel_rules_schema_entry& row = schema[i];
        // A header is printed whenever the section differs from the previous row's, so only
        // consecutive rows share one header.
        if (!section || std::strcmp(section, row.section) != 0) {
            section = row.section;
            std::printf("[%s]\n", section);
        }
        const toskavel_rule* r = toskavel_rules_get(&rules, &row);
        // A row without a rule prints nothing but still counts toward the total key count in the
        // summary.
        if (!r) continue;
        std::printf("  %-34s %-7s %-11s ", row.key, toskavel_rule_shape_name(r->shape),
                    toskavel_rule_status_name(r->status));
        print_value(*r);
        std::printf("\n");
    }
    size_t ok = 0, missing = 0, wrong = 0;
    toskavel_rules_tally(&rules, &ok, &missing, &wrong);
    std::printf("summary: %zu ok, %zu missing, %zu wrong-shape (of %zu keys)\n", ok, missing, wrong,
                toskavel_rules_schema_count());
    // Only wrong-shape keys fail the run; missing keys are reported but still return 0.
    return wrong > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    toskavel_tool_watch_stdout();
    return toskavel_tool_end("toskavel-rules", run(argc, argv));
}
