/*
 * Pins down how values become text and come back: number formats, part counts, fallbacks, UTF-16
 * lengths, integer lists and type conversion. The typed parsers answer bad input with a fixed
 * fallback such as zero or opaque black, whereas ParseObject with a ValueType answers with an
 * empty Value, and the tests expect an error in the log for both. ScopedLogCapture objects collect
 * those errors for the scope they live in. The last test repeats some conversions under a
 * comma-decimal locale, which a helper class installs and removes again.
 */
#include "host/net/StringParser.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>

#include "TempDir.h"
#include "engine/core/Log.h"

using namespace VeltoEngine;

// glibc keeps the search path it builds for a locale found through LOCPATH;
// the leak checker of the sanitizer build is told it is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

// Switches the process to a comma-decimal locale for the test's lifetime:
// an installed German locale, else one compiled into a temp folder, else
// (when neither works) a C++ locale whose decimal point is ",".
class CommaDecimalLocale {
public:
    // Both old locales are saved before anything changes. setlocale with a null pointer only
    // queries, and its result is copied into a string because a later setlocale call may overwrite
    // the returned buffer.
    CommaDecimalLocale() : oldCpp_(std::locale()), oldC_(std::setlocale(LC_ALL, nullptr)) {
        if (Try("de_DE.UTF-8")) return;
        std::string cmd = "localedef -i de_DE -f UTF-8 " + (dir_ / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) {
            // LOCPATH has to be set before the second attempt, since glibc consults it when it
            // loads a locale by name. It is removed again if the compiled locale still cannot be
            // loaded.
            setenv("LOCPATH", dir_.path().c_str(), 1);
            if (Try("de_DE.UTF-8")) return;
            unsetenv("LOCPATH");
        }
        struct Comma : std::numpunct<char> {
            char do_decimal_point() const override { return ','; }
        };
        // The locale takes ownership of the facet, so there is no matching delete. A locale built
        // this way has no name, so installing it need not change the C library's locale, which is
        // why CLevel exists.
        std::locale::global(std::locale(std::locale::classic(), new Comma));
    }
    // Order matters: installing a named C++ locale also calls setlocale for all categories, so the
    // saved C locale is put back second and has the last word.
    ~CommaDecimalLocale() {
        std::locale::global(oldCpp_);
        std::setlocale(LC_ALL, oldC_.c_str());
        unsetenv("LOCPATH");
    }
    // Whether the C library itself now writes "1,5".
    bool CLevel() const {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        return std::string(buf) == "1,5";
    }

private:
    // std::locale throws for a name the system does not know; turning that into false lets the
    // constructor move on to its next choice. On success the named locale takes effect for the C
    // library too.
    bool Try(const char* name) {
        try {
            std::locale::global(std::locale(name));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    velto_test::TempDir dir_;
    std::locale oldCpp_;
    std::string oldC_;
};

}  // namespace

TEST(StringParserTest, WordCountInUtf16CodeUnits) {
    // units is the length in UTF-16 code units, not bytes or characters: the emoji case is 1 + 2 +
    // 1 = 4 units from 6 bytes.
    struct Case { const char* text; int units; };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xE4\xBD\xA0\xE5\xA5\xBD", 2},      // two CJK characters, 3 bytes each
        {"a\xF0\x9F\x98\x80" "b", 4},          // an emoji is a surrogate pair
        {"a\xFF" "b", 3},                      // a bad byte counts as one replacement
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringParser::WordCount(c.text), c.units);
    }
}

TEST(StringParserTest, LimitWordCount) {
    EXPECT_EQ(StringParser::LimitWordCount("0123456789", 4), "0123");
    EXPECT_EQ(StringParser::LimitWordCount("abc", 10), "abc");
    EXPECT_EQ(StringParser::LimitWordCount("abc", 3), "abc");
    // A negative limit acts like zero and gives empty text.
    EXPECT_EQ(StringParser::LimitWordCount("abc", -1), "");
    // Three characters of 3 bytes each, one unit apiece: a limit of 2 keeps the first 6 bytes.
    EXPECT_EQ(StringParser::LimitWordCount("\xE4\xBD\xA0\xE5\xA5\xBD\xE5\x90\x97", 2), "\xE4\xBD\xA0\xE5\xA5\xBD");
    // A surrogate pair that does not fit whole is left out rather than cut.
    EXPECT_EQ(StringParser::LimitWordCount("a\xF0\x9F\x98\x80" "b", 2), "a");
    // One unit for "a" plus two for the emoji is exactly 3, so the pair stays and only "b" is
    // dropped.
    EXPECT_EQ(StringParser::LimitWordCount("a\xF0\x9F\x98\x80" "b", 3), "a\xF0\x9F\x98\x80");
}

TEST(StringParserTest, TextFormsRoundTrip) {
    // The initializer runs red, green, blue, alpha, but the text puts alpha first, so 0.25 moves
    // to the front.
    Color c{1.0f, 0.5f, 0.0f, 0.25f};
    EXPECT_EQ(StringParser::ToString(c), "0.25,1,0.5,0");
    EXPECT_EQ(StringParser::ParseColor("0.25,1,0.5,0"), c);

    // Mostly extremes and awkward values: the integer limits, the largest finite float, the
    // smallest subnormal float, and text with a comma and outer spaces. The lowest int32 is
    // written as a subtraction because 2147483648 does not fit an int literal.
    const Value values[] = {
        Value(true), Value(false), Value(int32_t{-2147483647 - 1}), Value(uint32_t{4294967295u}),
        Value(int64_t{-9223372036854775807LL}), Value(0.1f), Value(3.4028235e38f), Value(1e-45f),
        Value(0.1), Value(std::string(" spaced, text ")), Value(glm::vec2(1.5f, -2.0f)),
        Value(glm::vec3(-52.0f, 283.0f, 383.0f)), Value(glm::vec4(1.0f, 2.0f, 3.0f, 4.5f)),
        Value(glm::quat(0.7071068f, 0.0f, 0.7071068f, 0.0f)), Value(c), Value(Rect{1.0f, 2.0f, 30.5f, 40.0f}),
    };
    for (const auto& v : values) {
        std::string text = StringParser::ToString(v);
        SCOPED_TRACE(std::string(TypeName(TypeOf(v))) + " " + text);
        // The comparison is exact, so the text must carry enough digits to restore the same bits
        // for 0.1 as a float and as a double.
        EXPECT_EQ(StringParser::ParseObject(text, TypeOf(v)), v);
    }
}

TEST(StringParserTest, ShortestNumberForms) {
    EXPECT_EQ(StringParser::ToString(1.0f), "1");
    EXPECT_EQ(StringParser::ToString(0.1f), "0.1");
    EXPECT_EQ(StringParser::ToString(1.3f), "1.3");
    EXPECT_EQ(StringParser::ToString(-0.5f), "-0.5");
    EXPECT_EQ(StringParser::ToString(true), "True");
    EXPECT_EQ(StringParser::ToString(glm::vec3(-300.0f, 600.0f, 600.0f)), "-300,600,600");
    EXPECT_EQ(StringParser::ToString(Value(glm::vec2(1.0f, 2.0f))), "1,2");
    EXPECT_EQ(StringParser::ToString(Value{}), "");
}

TEST(StringParserTest, PartCounts) {
    engine::ScopedLogCapture log;
    // Vector3, Vector4 and Quaternion want their exact number of parts; one too few or, for
    // Vector3, one too many yields all zeros.
    EXPECT_EQ(StringParser::ParseVector3("1,2"), glm::vec3(0.0f));
    EXPECT_EQ(StringParser::ParseVector3("1,2,3,4"), glm::vec3(0.0f));
    EXPECT_EQ(StringParser::ParseVector3("1,2,3"), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(StringParser::ParseVector4("1,2,3"), glm::vec4(0.0f));
    // The fallback is the all-zero quaternion, not the identity. Three parts are not taken as
    // Euler angles here, unlike in ParseObject.
    EXPECT_EQ(StringParser::ParseQuaternion("1,2,3"), glm::quat(0.0f, 0.0f, 0.0f, 0.0f));
    // These read the parts they need and ignore the rest.
    EXPECT_EQ(StringParser::ParseVector2("1,2,3"), glm::vec2(1.0f, 2.0f));
    EXPECT_EQ((StringParser::ParseRect("1,2,3,4,5")), (Rect{1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(StringParser::ParseColor("1,0.5,0.25,0,9"), (Color{0.5f, 0.25f, 0.0f, 1.0f}));
    // The third part is not a number, yet the parse succeeds because surplus parts are not
    // converted.
    EXPECT_EQ(StringParser::ParseVector2("1,2,unused"), glm::vec2(1.0f, 2.0f));
    // Too few parts: the fallback, never a crash.
    EXPECT_EQ(StringParser::ParseVector2("1"), glm::vec2(0.0f));
    EXPECT_EQ(StringParser::ParseRect("1,2,3"), Rect{});
    EXPECT_EQ(StringParser::ParseColor("1,2"), kOpaqueBlack);
    EXPECT_EQ(StringParser::ParseByteColor(""), kOpaqueBlack);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "StringParser"));
}

TEST(StringParserTest, BadNumbersGiveDefaultAndLogError) {
    struct Case { const char* text; ValueType type; };
    // Many cases sit just past a limit: 2147483648 is one above the int32 maximum, 4294967296 one
    // above the uint32 maximum, and 1e39 exceeds the float maximum of about 3.4e38. "nan" and
    // "inf" are refused although common number parsers accept them.
    const Case cases[] = {
        {"abc", ValueType::Float},       {"1.5x", ValueType::Float},     {"", ValueType::Float},
        {"1,5", ValueType::Float},       {"nan", ValueType::Float},      {"inf", ValueType::Double},
        {"1e39", ValueType::Float},      {"1e400", ValueType::Double},   {"2147483648", ValueType::Int32},
        {"-2147483649", ValueType::Int32}, {"-1", ValueType::UInt32},    {"4294967296", ValueType::UInt32},
        {"1.0", ValueType::Int32},       {"0x10", ValueType::Int32},     {"+-1", ValueType::Int32},
        {"9223372036854775808", ValueType::Int64}, {"yes", ValueType::Bool}, {"1", ValueType::Bool},
        {"1,a,3", ValueType::Vector3},   {"1,2", ValueType::Vector3},    {"1,2", ValueType::Quaternion},
        {"1,2,x,4", ValueType::Quaternion}, {"1,2,3", ValueType::Color}, {"1,,2,3", ValueType::Rect},
        {"5", ValueType::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " as " + TypeName(c.type));
        // A fresh capture for each case keeps an error logged by an earlier case from satisfying
        // the check.
        engine::ScopedLogCapture log;
        EXPECT_EQ(StringParser::ParseObject(c.text, c.type), Value{});
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "StringParser"));
    }
    engine::ScopedLogCapture log;
    EXPECT_EQ(StringParser::ParseVector3("1,x,3"), glm::vec3(0.0f));
    // 256 is outside the byte range, and one bad part discards the whole color.
    EXPECT_EQ(StringParser::ParseByteColor("255,256,0,0"), kOpaqueBlack);
    EXPECT_EQ(StringParser::ParseObject<float>("oops"), 0.0f);
    // Exactly one line per failed call: three calls, three lines.
    EXPECT_EQ(log.Lines().size(), 3u);
}

TEST(StringParserTest, NumberSpellingsAccepted) {
    EXPECT_EQ(StringParser::ParseObject<float>(" 5 "), 5.0f);
    EXPECT_EQ(StringParser::ParseObject<float>("+2.5"), 2.5f);
    EXPECT_EQ(StringParser::ParseObject<float>("1e3"), 1000.0f);
    EXPECT_EQ(StringParser::ParseObject<float>(".5"), 0.5f);
    EXPECT_EQ(StringParser::ParseObject<int32_t>("-7"), -7);
    EXPECT_EQ(StringParser::ParseObject<uint32_t>("1147"), 1147u);
    EXPECT_EQ(StringParser::ParseObject<bool>(" true "), true);
    EXPECT_EQ(StringParser::ParseObject<bool>("FALSE"), false);
    EXPECT_EQ(StringParser::ParseVector3(" 1, 2 ,3 "), glm::vec3(1.0f, 2.0f, 3.0f));
    // An Enum is read as a plain number and comes back as an int32 value.
    EXPECT_EQ(StringParser::ParseObject("4", ValueType::Enum), Value(int32_t{4}));
    // Alpha comes first and each byte is divided by 255: alpha 255 gives 1, red 255 gives 1, green
    // 0 gives 0, and blue 51 gives 0.2.
    EXPECT_EQ(StringParser::ParseByteColor("255,255,0,51"), (Color{1.0f, 0.0f, 0.2f, 1.0f}));
}

TEST(StringParserTest, QuaternionFromEulerOrComponents) {
    // Three parts are read as Euler angles in degrees, four as the components themselves.
    auto q = std::get<glm::quat>(StringParser::ParseObject("0,90,0", ValueType::Quaternion));
    glm::vec3 turned = q * glm::vec3(1.0f, 0.0f, 0.0f);  // 90 degrees about y takes +x to -z
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.z, -1.0f, 1e-6f);
    // The text order is x, y, z, w while the glm constructor takes w first, so "0,0,0,1" is the
    // identity rotation.
    EXPECT_EQ(StringParser::ParseObject("0,0,0,1", ValueType::Quaternion), Value(glm::quat(1.0f, 0.0f, 0.0f, 0.0f)));
    auto p = StringParser::ParseQuaternion("1,2,3,4");
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.w, 4.0f);
    EXPECT_EQ(StringParser::ToString(p), "1,2,3,4");
}

TEST(StringParserTest, IntegerListsAndMatrices) {
    // Empty parts are skipped in integer lists, not treated as errors or zeros.
    EXPECT_EQ(StringParser::ParseIntArray("5,,6", ','), (std::vector<int>{5, 6}));
    EXPECT_EQ(StringParser::ParseIntArray(" 1 ; 2;3 ", ';'), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(StringParser::ParseIntArray("", ','), std::vector<int>{});
    // Rows come out last first, with the order inside each row kept: "1 2" above "3 4" becomes 3,
    // 4, 1, 2.
    EXPECT_EQ(StringParser::ParseIntMatrix("1 2\n3 4"), (std::vector<int>{3, 4, 1, 2}));
    // Repeated spaces, blank lines and carriage returns add no entries.
    EXPECT_EQ(StringParser::ParseIntMatrix("1  2\r\n\n 3 4 \r\n"), (std::vector<int>{3, 4, 1, 2}));
    engine::ScopedLogCapture log;
    // One unreadable or out-of-range entry empties the whole result, so callers get no partial
    // list; each call logs one line.
    EXPECT_EQ(StringParser::ParseIntArray("1,x,3", ','), std::vector<int>{});
    EXPECT_EQ(StringParser::ParseIntMatrix("1 2\n3 99999999999"), std::vector<int>{});
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST(StringParserTest, ConvertTo) {
    EXPECT_EQ(StringParser::ConvertTo(Value(2.5f), ValueType::Int32), Value(int32_t{2}));  // to nearest even
    EXPECT_EQ(StringParser::ConvertTo(Value(int32_t{3}), ValueType::Float), Value(3.0f));
    // Numbers that do not fit the target give an empty Value instead of wrapping or clamping: -1
    // has no uint32 form, and 1e30 is far above the int64 maximum of about 9.2e18.
    EXPECT_EQ(StringParser::ConvertTo(Value(int32_t{-1}), ValueType::UInt32), Value{});
    EXPECT_EQ(StringParser::ConvertTo(Value(1e30), ValueType::Int64), Value{});
    EXPECT_EQ(StringParser::ConvertTo(Value(true), ValueType::String), Value(std::string("True")));
    EXPECT_EQ(StringParser::ConvertTo(Value(std::string("0.5")), ValueType::Float), Value(0.5f));
    EXPECT_EQ(StringParser::ConvertTo(Value(std::string("x")), ValueType::Bool), Value{});
}

TEST(StringParserTest, TypeNames) {
    // Every numeric value from 1 through Enum needs a name that maps back to the same type, so a
    // type added in that range needs one too.
    for (int i = 1; i <= static_cast<int>(ValueType::Enum); ++i) {
        auto t = static_cast<ValueType>(i);
        EXPECT_EQ(TypeFromName(TypeName(t)), t);
    }
    EXPECT_EQ(TypeFromName("Bool"), std::nullopt);
    EXPECT_EQ(TypeFromName("none"), std::nullopt);
}

TEST(StringParserTest, NumbersIgnoreTheProcessLocale) {
    // Must outlive all the conversions below, because its destructor restores the old locale.
    CommaDecimalLocale comma;
    if (!comma.CLevel()) std::fprintf(stderr, "note: only the C++ locale has a decimal comma here\n");
    EXPECT_EQ(StringParser::ToString(glm::vec3(1.5f, -0.25f, 1000.5f)), "1.5,-0.25,1000.5");
    EXPECT_EQ(StringParser::ToString(Value(2.5)), "2.5");
    EXPECT_EQ(StringParser::ParseVector3("1.5,-0.25,1000.5"), glm::vec3(1.5f, -0.25f, 1000.5f));
    EXPECT_EQ(StringParser::ParseObject<float>("0.5"), 0.5f);
    EXPECT_EQ(StringParser::ParseObject<double>("1234.5"), 1234.5);
    engine::ScopedLogCapture log;
    // A comma stays a part separator and is refused as a decimal point, even where the locale
    // would write one half this way.
    EXPECT_EQ(StringParser::ParseObject("0,5", ValueType::Float), Value{});
}
