/*
 * Exercises a fixed-capacity text builder that appends integers and strings into one buffer. An
 * Append returns false when the result would not fit, and ToString then shows that the earlier
 * text is untouched.
 */
#include "host/net/SpeedString.h"

#include <climits>
#include <gtest/gtest.h>

using VeltoEngine::SpeedString;

TEST(SpeedString, PadsIntegers) {
    // align counts digits without the sign, so -7 at 3 gives "-007", and zero at align 0 still
    // prints one digit.
    struct Case { int value; int align; const char* text; };
    const Case cases[] = {
        {5, 2, "05"}, {0, 0, "0"}, {0, 3, "000"}, {-7, 3, "-007"}, {123, 2, "123"},
        {INT_MAX, 0, "2147483647"}, {INT_MIN, 0, "-2147483648"}, {INT_MIN, 10, "-2147483648"},
    };
    for (const auto& c : cases) {
        SpeedString s(32);
        ASSERT_TRUE(s.Append(c.value, c.align));
        EXPECT_EQ(s.ToString(), c.text);
        EXPECT_EQ(s.count, static_cast<int>(std::string(c.text).size()));
    }
}

TEST(SpeedString, BuildsTimerText) {
    SpeedString s(16);
    const int seconds = 3725;
    for (int pass = 0; pass < 2; ++pass) {  // reused without reallocating
        s.Begin();
        s.Append(seconds / 3600, 2);
        s.Append(":");
        s.Append(seconds / 60 % 60, 2);
        s.Append(":");
        s.Append(seconds % 60, 2);
        EXPECT_EQ(s.ToString(), "01:02:05");
    }
}

TEST(SpeedString, RefusesToOverflow) {
    SpeedString s(4);
    EXPECT_TRUE(s.Append("abc"));
    EXPECT_FALSE(s.Append("de"));
    // Three of the 4 characters are taken, so two digits are refused whole, while the single digit
    // below still fits.
    EXPECT_FALSE(s.Append(42, 0));
    EXPECT_TRUE(s.Append(4, 1));
    EXPECT_EQ(s.ToString(), "abc4");
    SpeedString t(32);
    EXPECT_FALSE(t.Append(1, 11));  // beyond the 10 digit places
    EXPECT_EQ(t.ToString(), "");
}
