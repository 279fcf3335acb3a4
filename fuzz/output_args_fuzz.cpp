// The look for outputs on a command line before it is parsed: any argument
// vector is read without reading outside its words, and every output found
// is a non-empty word of the line, the part of one after its "=", or
// standard output.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/argv_words_fuzz.h"
#include "lib/core/output_args.h"

namespace {

bool names_a_word(const char* output, const std::vector<std::string>& words) {
    if (std::strcmp(output, "/dev/stdout") == 0) return true;
    for (const std::string& w : words)
        if (output >= w.c_str() && output < w.c_str() + w.size()) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const toskavel_fuzz_argv line("toskavel", data, size);

    // The game's outputs and a tool's positional one, as the programs name them.
    static const toskavel_output_option options[] = {
        {"--save", 0},
        {"--probe", TOSKAVEL_OUTPUT_DASH_IS_STDOUT | TOSKAVEL_OUTPUT_BARE_IS_STDOUT},
        {nullptr, TOSKAVEL_OUTPUT_DASH_IS_STDOUT | TOSKAVEL_OUTPUT_BARE_IS_STDOUT},
    };
    constexpr size_t kOptions = sizeof options / sizeof options[0];
    // A small list as well as one of every place, so that a full list is met.
    const size_t cap = size % 2 == 0 ? 2 : line.argv.size() * (2 * kOptions + 1) + 1;
    std::vector<const char*> out(cap, nullptr);
    const size_t found = toskavel_output_args_find(line.argc(), line.argv.data(), options, kOptions, out.data(), cap);
    // The list of every place is never filled: a program's list of that
    // size keeps every output the line names.
    if (found > cap || (cap > 2 && found == cap)) std::abort();
    for (size_t i = 0; i < found; ++i)
        if (!out[i] || !*out[i] || !names_a_word(out[i], line.words)) std::abort();
    return 0;
}
