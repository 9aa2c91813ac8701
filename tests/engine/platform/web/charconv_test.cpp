// The web build's floating-point from_chars and to_chars (engine/platform/web/compat) read
// and write as the desktop's standard library does.
#include <engine/platform/web/compat/charconv>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Runs both readers over the same range and compares error code, end position and value. Both
// results start from -123, so for input that yields no number, such as "abc", the final comparison
// checks that ours leaves the target as untouched as the library does.
template <class T> void expectSameReading(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    T ours = T(-123), theirs = T(-123);
    auto a = std::aerolane_web::fromCharsFloat(first, last, ours);
    auto b = std::from_chars(first, last, theirs);
    EXPECT_EQ(a.ec, b.ec) << "'" << text << "'";
    // Offsets show how much was consumed: 2 for "12abc", and 1 for "1e+", where an exponent
    // without digits is left unread.
    EXPECT_EQ(a.ptr - first, b.ptr - first) << "'" << text << "'";
    // NaN is unequal even to itself, so EXPECT_EQ would fail on two correct readings.
    if (std::isnan(theirs))
        EXPECT_TRUE(std::isnan(ours)) << "'" << text << "'";
    else
        EXPECT_EQ(ours, theirs) << "'" << text << "'";
}

TEST(WebCharconv, ReadsWhatTheStandardLibraryReads) {
    for (const char* text : {"1.5",
                             "-0.25",
                             "1e10",
                             "1E-5",
                             "12abc",
                             ".5",
                             "5.",
                             "0",
                             "-0",
                             "007",
                             "inf",
                             "-INF",
                             "infinity",
                             "nan",
                             "NaN",
                             "0x1p3",
                             "0X10",
                             "-0x1",
                             "1e",
                             "1e+",
                             "2e+3x",
                             "+1",
                             " 1",
                             "",
                             "-",
                             ".",
                             "abc",
                             "e5",
                             "1e400",
                             "-1e400",
                             "3.4028235e38",
                             "1e-50",
                             "1.17549435e-38",
                             "123456789012345678901234567890"}) {
        // Each text is read at both widths because the ranges differ: 1e-50 is an ordinary double
        // but too small for a float.
        expectSameReading<float>(text);
        expectSameReading<double>(text);
    }
}

TEST(WebCharconv, WritesTheShortestTextThatReadsBack) {
    for (float v : {0.1f, 1.0f / 3.0f, 100.0f, 1e20f, 1e-20f, -2.5f, 123456.0f, 1234567.0f, 3.4028235e38f,
                    1.17549435e-38f, 0.0f, -0.0f, 16777217.0f, 0.0001f, 1e-5f, 120.5f, 7e7f}) {
        char buf[64];
        auto r = std::aerolane_web::toCharsFloat(buf, buf + sizeof buf, v);
        ASSERT_EQ(r.ec, std::errc()) << v;
        // to_chars writes no terminating null, so the text ends at r.ptr.
        std::string text(buf, r.ptr);
        float back = 0;
        std::from_chars(buf, r.ptr, back);
        EXPECT_EQ(back, v) << text;
        char theirs[64];
        auto t = std::to_chars(theirs, theirs + sizeof theirs, v);
        EXPECT_EQ(text, std::string(theirs, t.ptr));
    }
    // The shortest form, "0.125", needs five characters and only three fit.
    char small[3];
    EXPECT_EQ(std::aerolane_web::toCharsFloat(small, small + sizeof small, 0.125f).ec,
              std::errc::value_too_large);
}

} // namespace
