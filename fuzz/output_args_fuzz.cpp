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
    // Words end at a NUL, as in argv.
    std::vector<std::string> words{"toskavel"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    if (!word.empty()) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());

    // The game's outputs and a tool's positional one, as the programs name them.
    static const toskavel_output_option options[] = {
        {"--save", 0},
        {"--probe", TOSKAVEL_OUTPUT_DASH_IS_STDOUT | TOSKAVEL_OUTPUT_BARE_IS_STDOUT},
        {nullptr, TOSKAVEL_OUTPUT_DASH_IS_STDOUT | TOSKAVEL_OUTPUT_BARE_IS_STDOUT},
    };
    constexpr size_t kOptions = sizeof options / sizeof options[0];
    // A small list as well as one of every place, so that a full list is met.
    const size_t cap = size % 2 == 0 ? 2 : argv.size() * (kOptions + 1) + 1;
    std::vector<const char*> out(cap, nullptr);
    const size_t found =
        toskavel_output_args_find(static_cast<int>(argv.size()), argv.data(), options, kOptions, out.data(), cap);
    if (found > cap) std::abort();
    for (size_t i = 0; i < found; ++i)
        if (!out[i] || !*out[i] || !names_a_word(out[i], words)) std::abort();
    return 0;
}
