// Registers every component, record and asset type of the game (once, at start-up).
#pragma once

void registerGameTypes();
