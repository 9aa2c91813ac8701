// Registers every component, record and asset type of the game (once, at start-up).
#pragma once

#include <engine/reflect/reflect.h>

namespace engine {
class Component;
}

void registerGameTypes();
// One registration function per area (game/<area>/register_<area>.cpp).
void register_play_types();
void register_track_types();
void register_traffic_types(); // traffic, roaming characters, shots, drive-mode buttons
void register_frontend_types();
void register_garage_types();
void register_showroom_types(); // called by register_garage_types
void register_services_types();
// The single instance of a single-instance type (created on first use); null for other types.
engine::Component* createSingleton(const engine::reflect::TypeDesc& type);
