#include <engine/core/clock.h>

namespace engine::clock {
namespace {
double gOffset = 0;
}

TimePoint now() {
    return std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                  std::chrono::duration<double>(gOffset));
}

void shift(double seconds) {
    gOffset += seconds;
}
void resetOffset() {
    gOffset = 0;
}
double offsetSeconds() {
    return gOffset;
}

} // namespace engine::clock
