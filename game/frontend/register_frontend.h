// The component and record types of game/frontend/ (once, at start-up).
#pragma once

void register_frontend_types();
