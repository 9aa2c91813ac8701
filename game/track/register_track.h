// The component and record types of game/track/ (once, at start-up).
#pragma once

void register_track_types();
void register_traffic_types(); // traffic, roaming characters, shots, drive-mode buttons
