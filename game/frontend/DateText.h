// Moments of the local clock as text, for store keys that hold a date ("FutureDate").
//
// Written in one locale-free form, ISO-8601 local time with whole seconds
// ("2026-12-25T08:30:00"). Read back from that form and from the forms older saves hold:
// month/day/year with 12-hour time and AM/PM ("12/25/2026 8:30:00 AM"), day/month/year
// with 24-hour time ("25/12/2026 08:30:00") and year/month/day with 24-hour time
// ("2026/12/25 08:30:00"); '/', '-' and '.' separate the date parts.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace datetext {

std::string format(std::time_t moment);
// The moment, or nothing for text that is none of the forms above or names no real date.
std::optional<std::time_t> parse(const std::string& text);

} // namespace datetext
