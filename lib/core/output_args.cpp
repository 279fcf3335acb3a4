#include "lib/core/output_args.h"

#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "lib/core/file_write.h"
#include "lib/core/text.h"

namespace {

constexpr const char* kStdout = "/dev/stdout";

std::string_view without_dashes(std::string_view word) {
    if (word.starts_with("--")) return word.substr(2);
    if (word.starts_with("-")) return word.substr(1);
    return {};
}

// Whether `word` is written as the option: the beginning of its name after
// the dashes, up to an "=" (where *value then points, after it).
bool spells(const char* word, const char* option, const char** value) {
    const std::string_view name = without_dashes(option);
    std::string_view typed = without_dashes(word);
    const size_t equals = typed.find('=');
    *value = nullptr;
    if (equals != std::string_view::npos) {
        *value = typed.data() + equals + 1;
        typed = typed.substr(0, equals);
    }
    return !typed.empty() && typed.size() <= name.size() &&
           toskavel_text::equal_fold(typed, name.substr(0, typed.size()));
}

// The output an option's value names; null for none.
const char* output_of(const char* value, uint32_t flags) {
    if (!value) return (flags & TOSKAVEL_OUTPUT_BARE_IS_STDOUT) ? kStdout : nullptr;
    if (!*value) return nullptr;
    return (flags & TOSKAVEL_OUTPUT_DASH_IS_STDOUT) && std::strcmp(value, "-") == 0 ? kStdout : value;
}

}  // namespace

size_t toskavel_output_args_find(int argc, const char* const* argv, const toskavel_output_option* options,
                                 size_t option_count, const char** out, size_t cap) {
    size_t found = 0;
    auto add = [&](const char* output) {
        if (output && found < cap) out[found++] = output;
    };
    if (!argv || !options || !out) return 0;
    for (size_t o = 0; o < option_count; ++o)
        if (!options[o].name) add(output_of(argc > 1 ? argv[argc - 1] : nullptr, options[o].flags));
    for (int i = 1; i < argc; ++i) {
        for (size_t o = 0; o < option_count; ++o) {
            const char* attached = nullptr;
            if (!options[o].name || !spells(argv[i], options[o].name, &attached)) continue;
            if (attached && *attached) {
                add(output_of(attached, options[o].flags));
                continue;
            }
            // An "=" written apart from the option or its value ("--save= F",
            // "--save = F") leaves the value to the next word; a lone "="
            // word is a name the parser may take as well.
            int next = i + 1;
            if (next < argc && std::strcmp(argv[next], "=") == 0) add(argv[next++]);
            const bool bare = !attached && next == i + 1;
            if (next < argc)
                add(output_of(argv[next], options[o].flags));
            else if (bare)
                add(output_of(nullptr, options[o].flags));
        }
    }
    return found;
}

void toskavel_output_args_keep_whole(int argc, const char* const* argv, const toskavel_output_option* options,
                                     size_t option_count) {
    // Each word names at most two outputs for each option (a lone "=" and the
    // word after it), and the last word one more for a positional output.
    const size_t cap = (argc > 0 ? static_cast<size_t>(argc) : 0) * (2 * option_count + 1) + 1;
    std::unique_ptr<const char*[]> outputs(new (std::nothrow) const char*[cap]);
    if (!outputs) return;
    const size_t found = toskavel_output_args_find(argc, argv, options, option_count, outputs.get(), cap);
    toskavel_file_write_keep_outputs_whole(outputs.get(), found);
}
