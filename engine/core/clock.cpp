#include <engine/core/clock.h>
#include <engine/core/context.h>

#include <algorithm>
#include <cmath>

namespace engine::clock {
namespace {
// The scripted shift of the date and time the game sees, per engine context.
struct ClockState {
    double offset = 0;
};
double& offset() {
    return Context::current().get<ClockState>().offset;
}
} // namespace

TimePoint now() {
    return std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                  std::chrono::duration<double>(offset()));
}

void shift(double seconds) {
    if (!std::isfinite(seconds)) return;
    offset() = std::clamp(offset() + seconds, -kMaxOffsetSeconds, kMaxOffsetSeconds);
}
void resetOffset() {
    offset() = 0;
}
double offsetSeconds() {
    return offset();
}

} // namespace engine::clock
