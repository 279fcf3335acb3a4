// Placeholder until the game view lands.
#include "engine/gameview.h"
