/*
 * Calls the registration functions of the game's folders one after another, then offers a lookup
 * that turns a type's name into its one shared instance.
 */
#include "game_types.h"

#include "autopilot/register_autopilot.h"
#include "common/register_common.h"
#include "core/Game_Controller.h"
#include "core/register_core.h"
#include "editor/register_editor.h"
#include "frontend/register_frontend.h"
#include "garage/register_garage.h"
#include "play/register_play.h"
#include "services/PlimAnalytics.h"
#include "services/register_services.h"
#include "track/register_track.h"

// Folder by folder, in the order they build on each other.
void registerGameTypes() {
    register_core_types();
    register_common_types();
    register_services_types();
    register_track_types();
    register_traffic_types();
    register_play_types();
    register_autopilot_types();
    register_garage_types();
    register_frontend_types();
    register_editor_types();
}

// The match is on the exact type name, so a new single-instance type needs its own line here;
// without one the lookup gives null for it.
engine::Component* createSingleton(const engine::reflect::TypeDesc& type) {
    if (type.name == "Game_Controller") return Game_Controller::Instance();
    if (type.name == "GamePlay_Handler") return GamePlay_Handler::Instance();
    if (type.name == "PlimAnalytics") return PlimAnalytics::Instance();
    return nullptr;
}
