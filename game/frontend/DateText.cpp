/*
 * Writes local-clock moments as text and reads them back, keeping no state between calls. Text to
 * be read is cut into digit runs and letter runs, its shape is checked, and the place of the
 * four-digit field together with an AM/PM word decides which numbers are year, month and day. Each
 * candidate then goes through mktime, which makes the moment and exposes dates that do not exist.
 * Text that fails a check gives an empty result rather than an exception.
 */
#include "frontend/DateText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace datetext {
namespace {

// Seconds may be 60, which mktime carries into the next minute: 08:30:60 becomes 08:31:00, while
// 23:59:60 lands on the next day and is refused by the day check below.
std::optional<std::time_t> fromLocal(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value makes mktime work out whether daylight saving time applies at that moment;
    // 0 would shift summer times by the daylight saving offset.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == std::time_t(-1)) return std::nullopt;
    // mktime rolls 31 February over into March: such text names no date.
    if (tm.tm_mday != day || tm.tm_mon != month - 1) return std::nullopt;
    return t;
}

// Splits into runs of digits and runs of letters; other characters separate.
struct Tokens {
    std::vector<std::string> numbers;
    std::vector<std::string> words;
    std::vector<char> separators; // the character after each number (0 at the end)
};

// Numbers and separators stay parallel: "2026-12-25T08:30:00" gives six numbers and the separators
// '-', '-', 'T', ':', ':' and 0.
Tokens tokenize(const std::string& s) {
    Tokens t;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isdigit(c)) {
            size_t j = i;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
                ++j;
            t.numbers.push_back(s.substr(i, j - i));
            t.separators.push_back(j < s.size() ? s[j] : '\0');
            i = j;
        } else if (std::isalpha(c)) {
            size_t j = i;
            while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j])))
                ++j;
            t.words.push_back(s.substr(i, j - i));
            i = j;
        } else {
            ++i;
        }
    }
    return t;
}

// The length is checked first because stoi throws on a number too large for int; -1 cannot clash
// with a real value, as the tokens hold digits only.
int toInt(const std::string& s) {
    return s.size() > 4 ? -1 : std::stoi(s);
}

bool isDateSeparator(char c) {
    return c == '/' || c == '-' || c == '.';
}

} // namespace

std::string format(std::time_t moment) {
    std::tm tm{};
    localtime_r(&moment, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::vector<std::time_t> readings(const std::string& text) {
    Tokens t = tokenize(text);
    if (t.numbers.size() != 6) return {};
    if (!isDateSeparator(t.separators[0]) || t.separators[1] != t.separators[0]) return {};
    if (t.separators[3] != ':' || t.separators[4] != ':') return {};
    // ISO uses 'T' between date and time; the other forms a space. No other letters,
    // except one AM/PM word.
    std::string meridiem;
    for (const std::string& w : t.words) {
        if (w == "T" && t.numbers[0].size() == 4) continue;
        if (!meridiem.empty()) return {};
        meridiem = w;
        for (char& c : meridiem)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (meridiem != "AM" && meridiem != "PM") return {};
    }
    int n[6];
    for (int i = 0; i < 6; ++i) {
        n[i] = toInt(t.numbers[size_t(i)]);
        if (n[i] < 0) return {};
    }
    int hour = n[3], minute = n[4], second = n[5];
    std::vector<std::time_t> out;
    // Text such as 02/02/2026 gives the same moment day first and month first, and is listed once.
    auto add = [&](std::optional<std::time_t> m) {
        if (m && std::find(out.begin(), out.end(), *m) == out.end()) out.push_back(*m);
    };
    if (!meridiem.empty()) {
        // Month/day/year with 12-hour time.
        if (t.numbers[2].size() != 4 || hour < 1 || hour > 12) return {};
        // 12 AM becomes 0 and 12 PM stays 12, while 8 PM becomes 20.
        hour = hour % 12 + (meridiem == "PM" ? 12 : 0);
        add(fromLocal(n[2], n[0], n[1], hour, minute, second));
    } else if (t.numbers[0].size() == 4) {
        add(fromLocal(n[0], n[1], n[2], hour, minute, second)); // year first
    } else if (t.numbers[2].size() == 4) {
        // Day first; with '/' also month first (the culture-neutral form).
        add(fromLocal(n[2], n[1], n[0], hour, minute, second));
        if (t.separators[0] == '/') add(fromLocal(n[2], n[0], n[1], hour, minute, second));
    }
    return out;
}

std::optional<std::time_t> parse(const std::string& text) {
    std::vector<std::time_t> r = readings(text);
    if (r.empty()) return std::nullopt;
    return r.front();
}

} // namespace datetext
