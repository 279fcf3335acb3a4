// The engine's command line: any argument vector is parsed, checked and given
// a way to run without reading outside the words or past the message buffer,
// and a run never carries a music track outside 1..99.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/start/cli.h"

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

    toskavel_cli cli{};
    char message[64];
    const toskavel_cli_action action =
        toskavel_cli_parse(static_cast<int>(argv.size()), argv.data(), &cli, message, sizeof message);
    if (action != toskavel_cli_action::run) return 0;
    if (cli.music < 0 || cli.music > 99) std::abort();
    toskavel_cli_check_combinations(&cli, message, sizeof message);
    toskavel_cli_check_setup(&cli, size % 2 == 0, message, sizeof message);
    uint32_t level = 0;
    if (cli.ai_difficulty && toskavel_cli_parse_ai_difficulty(cli.ai_difficulty, &level) && (level < 1 || level > 3))
        std::abort();
    toskavel_cli_choose(&cli, size % 3 == 0);
    return 0;
}
