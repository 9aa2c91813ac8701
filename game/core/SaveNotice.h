// The one line that tells the player their progress cannot be saved right now (a full
// disk, a read-only save folder): a strip across the top of the screen, above every other
// canvas, that lasts a few seconds of play and survives scene loads.
#pragma once

#include <string>

namespace engine {
class World;
}

// Shows `line` in the notice strip, replacing a notice already shown.
void showSaveNotice(engine::World& world, const std::string& line);

// The player's part of a store reason: the words before its details in parentheses.
std::string shortSaveReason(const std::string& reason);
