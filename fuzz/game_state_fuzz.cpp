// Feeds arbitrary bytes to the game-state blob reader over a 24 x 16 map
// (the sample scenario's size). Whatever it accepts must save again, and
// that save must load and save to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/game/game.h"

namespace {

std::vector<uint8_t> save_of(const toskavel_game* game) {
    std::vector<uint8_t> out(toskavel_game_save_size(game));
    uint64_t written = 0;
    if (toskavel_game_save(game, out.data(), out.size(), &written) != TOSKAVEL_OK || written != out.size())
        __builtin_trap();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint8_t cells[32 * 16 * 10];
    static const toskavel_map map{24, 16, 32, 5, 32 * 16, cells, sizeof cells};
    static const toskavel_game_config config{};
    static auto game = std::make_unique<toskavel_game>();
    static auto again = std::make_unique<toskavel_game>();
    toskavel_game_free(game.get());
    // The check without a map reads the same bytes: it takes whatever the
    // load takes.
    const toskavel_status whole = toskavel_game_check(data, size);
    const toskavel_status st = toskavel_game_load(game.get(), data, size, &map, &config);
    if (st == TOSKAVEL_OK && whole != TOSKAVEL_OK) __builtin_trap();
    if (st != TOSKAVEL_OK) {
        if (game->fog.planes) __builtin_trap();  // the caller's record stays untouched (cleared here)
        return 0;
    }
    const std::vector<uint8_t> first = save_of(game.get());
    toskavel_game_free(again.get());
    if (toskavel_game_load(again.get(), first.data(), first.size(), &map, &config) != TOSKAVEL_OK) __builtin_trap();
    if (save_of(again.get()) != first) __builtin_trap();
    // A turn of play on what was loaded stays in bounds.
    toskavel_game_advance(game.get());
    toskavel_game_free(again.get());
    toskavel_game_free(game.get());
    return 0;
}
