// Registers the component and record types of game/track/.
#include "game_types.h"

void register_track_types() {}
