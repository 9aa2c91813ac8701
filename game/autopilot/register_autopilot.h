// The component types of game/autopilot/ (once, at start-up).
#pragma once

void register_autopilot_types();
