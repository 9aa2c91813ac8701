// One attempt at a level, as the player sees it: it begins when the player enters a level
// (from the level map, the next-level button or a start straight into a level) and goes on
// through the extra-chance reload and the Restart button, until the player leaves for the
// menu or the next level. The tutorial hints and the nitro notice show once per attempt.
// Kept in the run's engine context: a new run starts without an attempt.
#pragma once

#include <string>
#include <vector>

namespace attempt {

// Whether the hint `id` (the hint's object name, "Hint 2", or "nitro") was shown in the
// current attempt at the selected mission and level.
bool hintSeen(const std::string& id);
// Remembers that the hint was shown; an attempt at another level starts afresh.
void markHintSeen(const std::string& id);
// The player leaves the level: the next time in it is a new attempt.
void end();
// The hints shown so far in the attempt at the selected level (none without one), and the
// same set made the attempt's: a recorded run starts where its attempt stood.
std::vector<std::string> hintsSeen();
void setHintsSeen(const std::vector<std::string>& ids);

} // namespace attempt
