// Registers the component and record types of game/services/.
#include "game_types.h"

void register_services_types() {}
