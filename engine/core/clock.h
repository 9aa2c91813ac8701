// The local date and time the game sees: the system clock plus an offset that QA
// scripts can shift (clock-offset) to test date-based features such as daily rewards.
#pragma once

#include <chrono>

namespace engine::clock {

using TimePoint = std::chrono::system_clock::time_point;

// The farthest the offset goes either way: 100 years (a date the game can still write).
inline constexpr double kMaxOffsetSeconds = 100 * 365.25 * 86400;

TimePoint now();
// Adds `seconds` to the offset (negative moves the clock back); the sum is held within
// +-kMaxOffsetSeconds, and a non-finite shift is ignored.
void shift(double seconds);
void resetOffset();
double offsetSeconds();

} // namespace engine::clock
