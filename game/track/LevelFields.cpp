/*
 * Turns one Json object's fields into checked C++ values. The typed reads look a key up with find,
 * test it, and write the result only once it passes; checkNumber is the one gate for numbers,
 * whole numbers and vector elements. A failure leaves its message in mError and returns false, and
 * a later success does not clear that message, so error() means something only after a false
 * result.
 */
#include "track/LevelFields.h"

#include <fmt/format.h>

#include <cmath>

namespace level {

std::string shownValue(const Json& value) {
    constexpr size_t kMax = 40;
    // The replace handler matters: with the default one, dump throws on invalid UTF-8, and this
    // runs while an error is being reported.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > kMax) text = text.substr(0, kMax) + "...";
    return text;
}

namespace {

std::string rangeText(Range r) {
    return fmt::format("{:g} to {:g}", r.lo, r.hi);
}

} // namespace

bool FieldReader::fail(const std::string& what) {
    mError = mWhere + ": " + what;
    return false;
}

// The pointer refers into the caller's object. A key holding JSON null counts as present, so the
// optional reads reject it instead of using the fallback.
const Json* FieldReader::find(std::string_view key) const {
    if (!mObject.is_object()) return nullptr;
    auto it = mObject.find(key);
    return it == mObject.end() ? nullptr : &*it;
}

bool FieldReader::checkNumber(std::string_view key, const Json& v, Range range, double& out) {
    // The type test comes first because get<double> throws on text, arrays and the like.
    if (!v.is_number()) return fail(fmt::format("\"{}\" must be a number, not {}", key, shownValue(v)));
    double d = v.get<double>();
    // isfinite is needed for NaN, which would pass both range comparisons.
    if (!std::isfinite(d) || d < range.lo || d > range.hi)
        return fail(fmt::format("\"{}\" is {}; it must be from {}", key, shownValue(v), rangeText(range)));
    out = d;
    return true;
}

bool FieldReader::number(std::string_view key, Range range, float& out) {
    const Json* v = find(key);
    if (!v) return fail(fmt::format("missing \"{}\" (a number from {})", key, rangeText(range)));
    double d = 0;
    if (!checkNumber(key, *v, range, d)) return false;
    out = float(d);
    return true;
}

bool FieldReader::number(std::string_view key, Range range, float& out, float fallback) {
    if (!find(key)) {
        // The fallback is stored as it is, without a range check.
        out = fallback;
        return true;
    }
    return number(key, range, out);
}

// The range must itself lie within int, since it is what makes the final cast valid.
bool FieldReader::integer(std::string_view key, Range range, int& out) {
    const Json* v = find(key);
    if (!v) return fail(fmt::format("missing \"{}\" (a whole number from {})", key, rangeText(range)));
    double d = 0;
    if (!checkNumber(key, *v, range, d)) return false;
    // 3.0 is accepted and 3.5 is refused.
    if (d != std::floor(d))
        return fail(fmt::format("\"{}\" must be a whole number, not {}", key, shownValue(*v)));
    out = int(d); // in range, so it fits
    return true;
}

bool FieldReader::integer(std::string_view key, Range range, int& out, int fallback) {
    if (!find(key)) {
        out = fallback;
        return true;
    }
    return integer(key, range, out);
}

bool FieldReader::text(std::string_view key, std::string& out, size_t maxBytes) {
    const Json* v = find(key);
    if (!v) return fail(fmt::format("missing \"{}\" (text)", key));
    if (!v->is_string()) return fail(fmt::format("\"{}\" must be text, not {}", key, shownValue(*v)));
    const std::string& s = v->get_ref<const std::string&>();
    // Counts bytes, not characters; exactly maxBytes still passes, and so does empty text.
    if (s.size() > maxBytes) return fail(fmt::format("\"{}\" is longer than {} bytes", key, maxBytes));
    out = s;
    return true;
}

bool FieldReader::vec3(std::string_view key, Range range, float (&out)[3]) {
    const Json* v = find(key);
    if (!v || !v->is_array() || v->size() != 3)
        return fail(fmt::format("\"{}\" is [x, y, z]{}", key, v ? ", not " + shownValue(*v) : ""));
    for (size_t i = 0; i < 3; ++i) {
        double d = 0;
        if (!checkNumber(fmt::format("{}[{}]", key, i), (*v)[i], range, d)) return false;
        // Elements are stored as they pass, so a bad third element leaves the first two already
        // overwritten.
        out[i] = float(d);
    }
    return true;
}

} // namespace level
