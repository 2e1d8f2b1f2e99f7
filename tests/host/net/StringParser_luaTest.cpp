/*
 * Runs the string parser through its Lua binding and compares results as text. The fixture
 * supplies the Lua state; Run defines shared helpers first, Eval then evaluates each table entry,
 * and RunError returns the message of a call expected to fail.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/script/glue/GlueFixture.h"

using StringParserLuaTest = velto_test::GlueFixture;

// Each expression is turned into text in Lua and compared.
TEST_F(StringParserLuaTest, TextFormsRoundTripThroughLua) {
    // List and V flatten a table into one string, so a single comparison covers the elements and
    // their order.
    Run("S = VeltoEngine.StringParser "
        "function List(t) return table.concat(t, ' ') end "
        "function V(v) return v.x .. ',' .. v.y .. ',' .. v.z end");
    struct Case {
        const char* expr;
        const char* want;
    } cases[] = {
        {"S.ToString({r = 1, g = 0.5, b = 0, a = 0.25})", "0.25,1,0.5,0"},
        {"S.ParseColor('0.25,1,0.5,0').g", "0.5"},
        {"S.ToString({x = 1, y = 2, z = 3})", "1,2,3"},
        {"S.ToString(true)", "True"},
        {"S.ToString(7)", "7"},
        {"V(S.ParseVector3('1,2'))", "0,0,0"},
        {"S.ParseObject('0,0,0,1', 'Quaternion').w", "1"},
        {"S.ParseObject('5', VeltoEngine.ValueType.Int32)", "5"},
        {"tostring(S.ParseObject('x', 'int32'))", "nil"},
        {"List(S.ParseIntArray('5,,6', ','))", "5 6"},
        {"List(S.ParseIntMatrix('1 2\\n3 4'))", "3 4 1 2"},
        {"S.WordCount('héllo')", "5"},
        {"S.LimitWordCount('0123456789', 4)", "0123"},
        {"S.ParseRect('1,2,3,4').height", "4"},
    };
    // tostring lets numbers, booleans and strings share one expected type.
    for (const auto& c : cases) EXPECT_EQ(Eval<std::string>(std::string("tostring(") + c.expr + ")"), c.want) << c.expr;

    // An unknown type name raises a Lua error, whereas text that does not parse, such as 'x' as
    // int32 above, just returns nil.
    EXPECT_NE(RunError("S.ParseObject('1', 'Matrix')").find("unknown value type"), std::string::npos);
    EXPECT_NE(RunError("S.ParseIntArray('1;2', ';;')").find("one character"), std::string::npos);
}
