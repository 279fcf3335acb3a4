/*
 * Adds up, for one side, the amount field of the active gold effects on every hero that side owns.
 * At most ten effects are read per hero. A null game, an empty hero list or a negative side gives
 * 0.
 */
#include "lib/game_internal.h"
#include "lib/hero.h"

namespace toskavel_game_internal {

int64_t hero_gold(const toskavel_game* game, int32_t side) {
    if (!game || !game->heroes || game->hero_count == 0 || side < 0) return 0;
    constexpr uint64_t EFFECTS = 10;
    constexpr uint16_t KIND_GOLD = 11;
    int64_t gold = 0;
    for (uint64_t h = 0; h < game->hero_count; ++h) {
        if (hero_owner(game, h) != static_cast<uint32_t>(side)) continue;
        toskavel_effect_slot effects[EFFECTS];
        const uint64_t listed = toskavel_hero_active_effects(&game->heroes[h], game->switches, effects, EFFECTS);
        // The count covers every active effect, also those that did not fit.
        for (uint64_t e = 0; e < listed && e < EFFECTS; ++e)
            if (effects[e].kind == KIND_GOLD) gold += effects[e].a;
    }
    return gold;
}

}  // namespace toskavel_game_internal
