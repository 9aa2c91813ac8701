// The local date and time the game sees: the system clock plus an offset that QA
// scripts can shift (clock-offset) to test date-based features such as daily rewards.
#pragma once

#include <chrono>

namespace engine::clock {

using TimePoint = std::chrono::system_clock::time_point;

TimePoint now();
// Adds `seconds` to the offset (negative moves the clock back).
void shift(double seconds);
void resetOffset();
double offsetSeconds();

} // namespace engine::clock
