// The component and record types of game/play/ (once, at start-up).
#pragma once

void register_play_types();
