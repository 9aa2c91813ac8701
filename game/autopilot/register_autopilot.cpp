// Registers the autopilot and the racing line it follows (built with each level).
#include "autopilot/register_autopilot.h"

#include "autopilot/Autopilot.h"

#include <engine/scene/registration.h>

using engine::registerComponent;

// Each string is the name a field is registered under and is separate from the member pointer, so
// renaming a member leaves its registered name unchanged.
void register_autopilot_types() {
    registerComponent<AutopilotRoute>("AutopilotRoute")
        .field<&AutopilotRoute::points>("points")
        .field<&AutopilotRoute::speeds>("speeds")
        .field<&AutopilotRoute::nitro>("nitro")
        .field<&AutopilotRoute::stops>("stops")
        .field<&AutopilotRoute::stopKind>("stopKind")
        .field<&AutopilotRoute::pieces>("pieces");
    // Just the tuning values are registered; route progress and the looked-up references stay
    // private working state.
    registerComponent<Autopilot>("Autopilot")
        .field<&Autopilot::lookAhead>("lookAhead")
        .field<&Autopilot::dodgeShots>("dodgeShots")
        .field<&Autopilot::braking>("braking");
}
