// Moments of the local clock as text, for store keys that hold a date ("FutureDate").
//
// Written in one locale-free form, ISO-8601 local time with whole seconds
// ("2026-12-25T08:30:00"). Read back from that form and from the forms older saves hold:
// month/day/year with 12-hour time and AM/PM ("12/25/2026 8:30:00 AM"), day/month/year
// with 24-hour time ("25/12/2026 08:30:00", also with '-' or '.'), month/day/year with
// 24-hour time and '/' ("12/25/2026 08:30:00", the culture-neutral form) and
// year/month/day with 24-hour time ("2026/12/25 08:30:00").
//
// The two 24-hour forms with the year last differ only in the order of day and month, so
// a text reads one way when a field is above 12 ("25/12/2026": day first; "12/25/2026":
// month first) and both ways when both fields are 12 or less ("02/03/2026 08:00:00": 2 March
// or 3 February). readings() gives both moments of such a text, day first; parse() takes
// the day-first one, as older builds read it. A reader that knows what the text can hold
// picks from readings() (the daily reward: no stored moment lies more than a wait ahead).
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace datetext {

std::string format(std::time_t moment);
// The moment, or nothing for text that is none of the forms above or names no real date.
std::optional<std::time_t> parse(const std::string& text);
// Every moment the text can stand for: none, one, or two for a day/month text read both
// ways (day first, then month first).
std::vector<std::time_t> readings(const std::string& text);

} // namespace datetext
