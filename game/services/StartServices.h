// What the program starts before its first scene: the analytics front (so the first
// screen's events are kept), the recording URL opener of headless runs, and the ad
// network's test switches. When a run skips the start-up chain (--level, --scene), the ad
// facade is started here too, with the stored consent answer, as the first scene would.
#pragma once

#include <string>

namespace engine {
class World;
}

struct ServicesOptions {
    bool headless = false;
    // The scene the run starts in: the facade is started here unless it is the first scene
    // of the build list (which starts it after the consent question).
    std::string firstScene;
};

// The environment variable that overrides the ad network's fill rate (0 to 1; 0 makes
// every load fail), read at start-up.
inline constexpr const char* kAdsFillRateVariable = "AEROLANE_ADS_FILL_RATE";

void startServices(engine::World& world, const ServicesOptions& options);
