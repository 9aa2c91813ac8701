// Registers the component and record types of game/garage/.
#include "game_types.h"

void register_garage_types() {}
