// The record, asset and component types of game/core/ (once, at start-up).
#pragma once

void register_core_types();
