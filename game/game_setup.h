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
