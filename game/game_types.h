// Registers every component, record and asset type of the game (once, at start-up).
#pragma once

#include <engine/reflect/reflect.h>

namespace engine {
class Component;
}

void registerGameTypes();
// The single instance of a single-instance type (created on first use); null for other types.
engine::Component* createSingleton(const engine::reflect::TypeDesc& type);
