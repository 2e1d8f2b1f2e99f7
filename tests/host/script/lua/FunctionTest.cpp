// Counted references to Lua functions: shared by copies, released with the
// last one, harmless once the state is closed; callbacks as std::function.
#include <functional>
#include <optional>
#include <string>

#include "LuaTestUtil.h"

namespace {

struct Button {
    lua::Function onClick;
    std::function<int(int)> transform;
    std::function<void(const std::string&)> notify;
};

struct FunctionTest : velto_test::LuaFixture {
    FunctionTest() {
        lua::Class<Button>(L, "Button")
            .Field("onClick", &Button::onClick)
            .Field("transform", &Button::transform)
            .Field("notify", &Button::notify);
        state.SetGlobal("button", &button);
        // A weak table tells whether Lua still has the function.
        Run("watch = setmetatable({}, { __mode = 'v' })");
    }
    bool LuaStillHas() {
        state.FullGc();
        return Eval<bool>("watch[1] ~= nil");
    }
    Button button;
};

TEST_F(FunctionTest, CopiesShareOneReferenceReleasedWithTheLast) {
    Run("local f = function(n) clicks = (clicks or 0) + n end; watch[1] = f; button.onClick = f");
    lua::Function copy = button.onClick;
    EXPECT_TRUE(copy(2));
    EXPECT_TRUE(button.onClick(3));
    EXPECT_EQ(Eval<int>("clicks"), 5);
    button.onClick = lua::Function();
    EXPECT_TRUE(LuaStillHas());
    copy = lua::Function();
    EXPECT_FALSE(LuaStillHas());
    ExpectBalanced();
}

TEST_F(FunctionTest, CallbacksAsStdFunction) {
    Run(R"(
        local f = function(v) return v * 3 end
        watch[1] = f
        button.transform = f
        button.notify = function(s) told = s end
    )");
    EXPECT_EQ(button.transform(5), 15);
    button.notify("done");
    EXPECT_EQ(Eval<std::string>("told"), "done");
    // Assigning nil clears the callback; the reference goes with it.
    Run("button.transform = nil");
    EXPECT_FALSE(button.transform);
    EXPECT_FALSE(LuaStillHas());
    // A host callback handed to Lua can be called from Lua.
    int seen = 0;
    button.transform = [&](int v) { return seen = v + 1; };
    EXPECT_EQ(Eval<int>("button.transform(41)"), 42);
    EXPECT_EQ(seen, 42);
}

TEST_F(FunctionTest, ErrorsInCallbacksAreLoggedAndReportedAsFailure) {
    Run("button.onClick = function() error('click failed') end; button.transform = function() return 'x' end");
    EXPECT_FALSE(button.onClick());
    EXPECT_TRUE(log.Contains("Lua error in Lua callback: test:1: click failed"));
    EXPECT_TRUE(log.Contains("stack traceback:"));
    // A result of the wrong kind gives the default.
    EXPECT_EQ(button.transform(1), 0);
    EXPECT_TRUE(log.Contains("unexpected result"));
    EXPECT_EQ(button.onClick.CallResult<int>(), std::nullopt);
    ExpectBalanced();
}

TEST_F(FunctionTest, ReferencesAreHarmlessAfterTheStateCloses) {
    Run("button.onClick = function() end; button.transform = function(v) return v end");
    lua_getglobal(L, "button");
    lua::Value v(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(v.As<Button*>(), &button);
    lua::Function f = button.onClick;
    auto transform = button.transform;
    EXPECT_TRUE(f);
    state.Close();
    EXPECT_FALSE(f);
    EXPECT_FALSE(f());
    EXPECT_FALSE(f.CallResult<int>(1));
    EXPECT_EQ(transform(7), 0);
    EXPECT_FALSE(v.As<Button*>());
    // Releasing after the close touches nothing.
    f = lua::Function();
    button = Button();
    v = lua::Value();
}

TEST_F(FunctionTest, AReferenceBelongsToItsOwnState) {
    Run("button.onClick = function() end");
    lua::State other;
    other.SetGlobal("f", button.onClick);
    ASSERT_TRUE(other.DoString("assert(f == nil)"));
}

TEST_F(FunctionTest, ReferenceReleasedWhileLuaIsRunning) {
    // The host drops its only reference from inside the call it made.
    lua::Class<Button>(L, "Button").Static("Drop", [this] { button.onClick = lua::Function(); });
    Run("local f = function() Button.Drop(); dropped = true end; watch[1] = f; button.onClick = f");
    lua::Function running = button.onClick;
    EXPECT_TRUE(running());
    EXPECT_TRUE(Eval<bool>("dropped"));
    running = lua::Function();
    EXPECT_FALSE(LuaStillHas());
}

}  // namespace
