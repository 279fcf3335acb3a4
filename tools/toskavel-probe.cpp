// toskavel-probe: the hardware probe report without SDL (processor, memory,
// graphics adapters, input-device classes); `toskavel --probe` adds the SDL
// facts.
#include <cstdio>
#include <cstring>

#include "engine/probe/probe.h"
#include "lib/core/error.h"
#include "lib/core/output_args.h"
#include "tools/tool_file.h"

namespace {

void usage() {
    std::fputs(
        "usage: toskavel-probe [OUT]\n"
        "  Probe host hardware -> probe.json (OUT, or stdout if '-'/omitted).\n"
        "  SDL-free: CPU/RAM/GPU + input classes only; run 'toskavel --probe'\n"
        "  for the SDL facts (renderers, displays, controllers, touch).\n",
        stdout);
}

int run(int argc, char** argv) {
    const char* out = argc > 1 ? argv[argc - 1] : "-";
    // A failure line never lands in the report's own file or pipe: the
    // last word, "-" or none being standard output.
    const toskavel_output_option report{nullptr, TOSKAVEL_OUTPUT_DASH_IS_STDOUT | TOSKAVEL_OUTPUT_BARE_IS_STDOUT};
    toskavel_output_args_keep_whole(argc, argv, &report, 1);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage();
            return 0;
        }
    }
    int error_number = 0;
    const toskavel_status st = toskavel_probe_collect_and_write(out, nullptr, &error_number);
    if (st != TOSKAVEL_OK) {
        const char* why = error_number ? toskavel_probe_write_error_text(error_number) : toskavel_strerror(st);
        if (std::strcmp(out, "-") == 0)
            std::fprintf(stderr, "toskavel-probe: write failed: standard output: %s\n", why);
        else
            std::fprintf(stderr, "toskavel-probe: write failed: '%s': %s\n", toskavel_tool_shown(out).c_str(), why);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    toskavel_tool_watch_stdout();
    return toskavel_tool_end("toskavel-probe", run(argc, argv));
}
