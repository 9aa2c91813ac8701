// Registers the component and record types of game/play/.
#include "game_types.h"

void register_play_types() {}
