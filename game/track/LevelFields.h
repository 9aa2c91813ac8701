// Type- and range-checked reads of level description fields. A level file is outside
// input: every number it holds becomes a size, a count or a position, so each read says
// what it wants (a finite number in a range, an integer, text) and a wrong value becomes
// one error line naming the field, never an exception, a NaN or a huge allocation.
//
//   level::FieldReader r(piece, "track[3]");
//   float len = 0;
//   if (!r.number("straight", {0.5, 5000}, len)) return fail(r.error());   // required
//   float rise = 0;
//   if (!r.number("rise", {-500, 500}, rise, 0.0f)) return fail(r.error()); // optional
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace level {

using Json = nlohmann::json;

// A closed range of accepted values.
struct Range {
    double lo, hi;
};

// A value as it may appear in an error message: its JSON text, cut to a sane length.
std::string shownValue(const Json& value);

class FieldReader {
  public:
    // `object` must outlive the reader; `where` names it in errors ("track[3]", "start").
    FieldReader(const Json& object, std::string where) : mObject(object), mWhere(std::move(where)) {}

    // Required number in `range` (finite). False with error() when absent or wrong.
    bool number(std::string_view key, Range range, float& out);
    // Optional: `fallback` when absent; a present value must still be a number in range.
    bool number(std::string_view key, Range range, float& out, float fallback);
    // Whole numbers (a JSON integer, or a float with no fraction) in range.
    bool integer(std::string_view key, Range range, int& out);
    bool integer(std::string_view key, Range range, int& out, int fallback);
    // Text, at most `maxBytes` long.
    bool text(std::string_view key, std::string& out, size_t maxBytes = 1024);
    // [x, y, z] of finite numbers, each in range.
    bool vec3(std::string_view key, Range range, float (&out)[3]);

    bool has(std::string_view key) const { return mObject.is_object() && mObject.contains(key); }
    const std::string& error() const { return mError; }
    const std::string& where() const { return mWhere; }
    // Sets error() to "<where>: <what>" and returns false, for checks of the caller's own.
    bool fail(const std::string& what);

  private:
    const Json* find(std::string_view key) const;
    bool checkNumber(std::string_view key, const Json& v, Range range, double& out);

    const Json& mObject;
    std::string mWhere;
    std::string mError;
};

} // namespace level
