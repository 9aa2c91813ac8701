// The component and record types of game/services/ (once, at start-up).
#pragma once

void register_services_types();
