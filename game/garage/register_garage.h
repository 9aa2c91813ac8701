// The component and record types of game/garage/ (once, at start-up).
#pragma once

void register_garage_types();
void register_showroom_types(); // called by register_garage_types
