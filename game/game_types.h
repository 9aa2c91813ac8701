// Registers every component, record and asset type of the game (once, at start-up): each
// folder's own registration (game/<folder>/register_<folder>.h), in the folders' order.
#pragma once

#include <engine/reflect/reflect.h>

namespace engine {
class Component;
}

void registerGameTypes();
// The single instance of a single-instance type (created on first use); null for other types.
engine::Component* createSingleton(const engine::reflect::TypeDesc& type);
