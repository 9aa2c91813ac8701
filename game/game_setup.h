// Everything a world needs before the game's scenes can load: the engine's and the game's
// types, the asset resolvers (sounds, animations), the level generator and the links.
// The program calls it at start-up; tests call it on their own worlds.
#pragma once

#include <filesystem>

namespace engine {
class World;
class JsonSceneLoader;
} // namespace engine

void setupGameWorld(engine::World& world, engine::JsonSceneLoader& loader,
                    const std::filesystem::path& assetsDir, const std::filesystem::path& generatedDir);

// Puts the game's few process-wide values (the static events, flags and choices some
// components share) back to where a fresh program starts, so that a second run in the
// same process (a scenario's `restart`) starts like a new program. The program calls it at
// the start of every run.
void resetProcessWideGameState();
