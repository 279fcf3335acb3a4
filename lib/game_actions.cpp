#include "lib/game_internal.h"

namespace toskavel_game_internal {

int64_t hero_gold(const toskavel_game* /*game*/, int32_t /*side*/) { return 0; }

}  // namespace toskavel_game_internal
