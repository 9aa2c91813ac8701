// The component and record types of game/common/ (once, at start-up).
#pragma once

void register_common_types();
