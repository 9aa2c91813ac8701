// Registers the component and record types of game/frontend/.
#include "game_types.h"

void register_frontend_types() {}
