// Value conversion both ways: numbers (64-bit too), strings with NUL bytes,
// booleans, nil, byte arrays, containers and table structs.
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "LuaTestUtil.h"

namespace {

struct Point {
    int x = 0;
    double y = 0;
    std::string label;
    bool operator==(const Point&) const = default;
};

}  // namespace

template <>
struct lua::TableFields<Point> {
    static constexpr auto fields =
        std::make_tuple(lua::TableField{"x", &Point::x}, lua::TableField{"y", &Point::y},
                        lua::TableField{"label", &Point::label});
};

namespace {

using velto_test::LuaFixture;
using StackTest = LuaFixture;

// Through Lua and back: the value is stored as a global, copied by Lua code
// and read again.
template <class T>
std::optional<T> RoundTrip(LuaFixture& f, const T& v) {
    f.state.SetGlobal("x", v);
    f.Run("y = x");
    return f.state.GetGlobal<T>("y");
}

TEST_F(StackTest, IntegersRoundTripExactlyAndLargeOnesTravelAsText) {
    struct Case {
        int64_t value;
        const char* luaType;
    };
    const Case cases[] = {
        {0, "number"},
        {-7, "number"},
        {int64_t{1} << 53, "number"},
        {-(int64_t{1} << 53), "number"},
        {(int64_t{1} << 53) + 1, "string"},
        {std::numeric_limits<int64_t>::max(), "string"},
        {std::numeric_limits<int64_t>::min(), "string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundTrip(*this, c.value), c.value);
        EXPECT_EQ(Eval<std::string>("type(x)"), c.luaType);
    }
    EXPECT_EQ(RoundTrip<uint64_t>(*this, std::numeric_limits<uint64_t>::max()),
              std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(Eval<std::string>("x"), "18446744073709551615");
    // Arithmetic on a large value still works in Lua (as a double).
    state.SetGlobal("x", (int64_t{1} << 60));
    EXPECT_DOUBLE_EQ(Eval<double>("x * 2"), 2.0 * static_cast<double>(int64_t{1} << 60));
}

TEST_F(StackTest, IntegerReadsRejectOutOfRangeAndTruncateFractions) {
    EXPECT_EQ(Eval<int>("7.9"), 7);
    EXPECT_EQ(Eval<int>("-7.9"), -7);
    EXPECT_EQ(Eval<int32_t>("'123'"), 123);
    // Out of range or not a number: no value rather than a wrapped one.
    Run("big = 2^40; neg = -1; nan = 0/0; word = 'abc'");
    EXPECT_FALSE(state.GetGlobal<int32_t>("big"));
    EXPECT_FALSE(state.GetGlobal<uint32_t>("neg"));
    EXPECT_FALSE(state.GetGlobal<int64_t>("nan"));
    EXPECT_FALSE(state.GetGlobal<int>("word"));
    Run("huge = '99999999999999999999'");
    EXPECT_FALSE(state.GetGlobal<int64_t>("huge"));
    EXPECT_EQ(state.GetGlobal<uint8_t>("neg"), std::nullopt);
}

TEST_F(StackTest, StringsKeepEmbeddedNulBytes) {
    const std::string s("a\0b\0\0c", 6);
    EXPECT_EQ(RoundTrip(*this, s), s);
    EXPECT_EQ(Eval<int>("#x"), 6);
    EXPECT_EQ(Eval<int>("x:byte(2)"), 0);
    // Made in Lua, read in C++.
    EXPECT_EQ(Eval<std::string>("'x\\0y'"), std::string("x\0y", 3));
    // Numbers read as strings give their text; booleans do not convert.
    EXPECT_EQ(Eval<std::string>("12"), "12");
    Run("flag = true");
    EXPECT_FALSE(state.GetGlobal<std::string>("flag"));
}

TEST_F(StackTest, BooleansAndNil) {
    EXPECT_EQ(RoundTrip(*this, true), true);
    EXPECT_EQ(RoundTrip(*this, false), false);
    EXPECT_EQ(Eval<std::string>("type(x)"), "boolean");
    // Other types are not booleans (0 would be true in Lua: a likely slip).
    Run("z = 0");
    EXPECT_FALSE(state.GetGlobal<bool>("z"));
    EXPECT_FALSE(state.GetGlobal<bool>("never.set"));
    state.SetGlobal("x", nullptr);
    EXPECT_TRUE(Eval<bool>("x == nil"));
    state.SetGlobal("x", std::optional<int>());
    EXPECT_TRUE(Eval<bool>("x == nil"));
    state.SetGlobal("x", std::optional<int>(5));
    EXPECT_EQ(Eval<int>("x"), 5);
}

TEST_F(StackTest, ByteArraysAreStringsAndAcceptByteTables) {
    const std::vector<uint8_t> bytes = {0, 1, 0xff, 0, 0x80};
    EXPECT_EQ(RoundTrip(*this, bytes), bytes);
    EXPECT_EQ(Eval<std::string>("type(x)"), "string");
    EXPECT_EQ(Eval<int>("#x"), 5);
    EXPECT_EQ(Eval<std::vector<uint8_t>>("{1, 2, 255}"), (std::vector<uint8_t>{1, 2, 255}));
    Run("bad = {1, 256}");
    EXPECT_FALSE(state.GetGlobal<std::vector<uint8_t>>("bad"));
}

TEST_F(StackTest, ContainersBothWays) {
    const std::vector<std::string> names = {"coin", "dice", std::string("fin\0ger", 7)};
    EXPECT_EQ(RoundTrip(*this, names), names);
    EXPECT_EQ(Eval<int>("#x"), 3);

    const std::map<std::string, int> scores = {{"a", 1}, {"b", 2}};
    EXPECT_EQ(RoundTrip(*this, scores), scores);
    EXPECT_EQ(Eval<int>("x.b"), 2);

    using Groups = std::unordered_map<int, std::vector<int>>;
    EXPECT_EQ(Eval<Groups>("{[3] = {1, 2}, [5] = {}}"), (Groups{{3, {1, 2}}, {5, {}}}));
    // A wrong element makes the whole read fail.
    Run("mixed = {1, 'two', 3}");
    EXPECT_FALSE(state.GetGlobal<std::vector<int>>("mixed"));
    // Number keys read as strings without disturbing the walk.
    using Named = std::map<std::string, int>;
    EXPECT_EQ(Eval<Named>("{[1] = 10, [2] = 20, k = 30}"), (Named{{"1", 10}, {"2", 20}, {"k", 30}}));
}

TEST_F(StackTest, TableStructsByFieldName) {
    const Point p{3, 1.5, "here"};
    EXPECT_EQ(RoundTrip(*this, p), p);
    EXPECT_EQ(Eval<std::string>("x.label"), "here");
    // Missing fields keep their defaults; a wrong field type fails.
    EXPECT_EQ(Eval<Point>("{x = 9}"), (Point{9, 0, ""}));
    Run("wrong = {x = 'nine'}");
    EXPECT_FALSE(state.GetGlobal<Point>("wrong"));
}

TEST_F(StackTest, ConversionsLeaveTheStackBalanced) {
    for (int i = 0; i < 50; ++i) {
        RoundTrip(*this, std::vector<int>{1, 2, 3});
        state.GetGlobal<std::vector<int>>("missing.path");
        Run("mixed = {1, 'two'}");
        state.GetGlobal<std::vector<int>>("mixed");
    }
    ExpectBalanced();
}

}  // namespace
