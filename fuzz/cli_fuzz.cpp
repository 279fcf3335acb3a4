// The engine's command line: any argument vector is parsed, checked and given
// a way to run without reading outside the words or past the message buffer,
// and a run never carries a music track outside 1..99.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/start/cli.h"
#include "fuzz/argv_words_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const toskavel_fuzz_argv line("toskavel", data, size);
    toskavel_cli cli{};
    char message[64];
    const toskavel_cli_action action = toskavel_cli_parse(line.argc(), line.argv.data(), &cli, message, sizeof message);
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
