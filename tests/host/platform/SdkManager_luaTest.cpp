/*
 * Runs the SdkManager requests from Lua, where a callback is given as a table and a function
 * instead of a C++ closure. The script calls g_SdkManager, the request goes to the native
 * platform, and on the next Step the answer calls the function with the table as self and the
 * answer as its argument. Both managers have to be created before the scripts run, and the global
 * g_SdkManager must be set because the snippets call through it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/script/glue/GlueFixture.h"
#include "host/platform/SdkManager.h"
#include "host/resources/ResourceManager.h"

namespace {

struct SdkManagerLuaTest : velto_test::GlueFixture {
    SdkManagerLuaTest() {
        SdkManager::Create();
        ResourceManager::Create();
        state.SetGlobal("g_SdkManager", SdkManager::Instance());
        // Answers are recorded as "<table's tag>|<answer>" in `got`.
        Run("got = {} view = {tag = 'shop'} "
            "function Record(self, answer) got[#got + 1] = self.tag .. '|' .. tostring(answer) end");
    }
    ~SdkManagerLuaTest() override {
        // A derived destructor runs before its base's, so the managers go while the fixture's Lua
        // state still exists. The null checks allow for a test that has already terminated one.
        if (auto* m = ResourceManager::Instance()) m->Terminate();
        if (auto* m = SdkManager::Instance()) m->Terminate();
    }
    // When the global yields no list, the result is an empty vector, so a failed script shows up
    // as a failed comparison.
    std::vector<std::string> Got() { return state.GetGlobal<std::vector<std::string>>("got").value_or(std::vector<std::string>{}); }
};

}  // namespace

TEST_F(SdkManagerLuaTest, AnswersReachTheScriptWithItsTableAndTheAnswer) {
    Run("g_SdkManager:startLogin(view, Record) "
        "g_SdkManager:startPay('1', 'p1', 'gems', '6', 'o1', 'r1', 'id1', view, Record) "
        "g_SdkManager:playGoogleVideoAd('reward', view, Record)");
    EXPECT_EQ(native->CallsOf("startLogin")[0].args, (std::vector<std::string>{"SdkManager", "loginCallBack"}));
    EXPECT_EQ(native->CallsOf("pay")[0].args,
              (std::vector<std::string>{"SdkManager", "payCallBack", "1", "p1", "gems", "6", "o1", "r1", "id1"}));
    EXPECT_EQ(native->CallsOf("playGoogleVideoAd")[0].args,
              (std::vector<std::string>{"SdkManager.playVideoCallback", "reward"}));
    Step(0.02);  // the platform side answers on the next frame
    // The payment's and the video's results come as the extra argument.
    EXPECT_EQ(Got(), (std::vector<std::string>{"shop|10001", "shop|ok", "shop|ok"}));

    // Restoring waits for its own answer, which the host (or a script) gives.
    Run("g_SdkManager:restorePay(view, Record)");
    SdkManager::Instance()->restorePayCallback("120");
    Run("g_SdkManager:restorePayCallback('again')");  // nothing pending any more
    EXPECT_EQ(Got().back(), "shop|120");
    // Three answers came from the Step and one from the restore; the 'again' call found nothing
    // pending and added no fifth.
    EXPECT_EQ(Got().size(), 4u);
}

TEST_F(SdkManagerLuaTest, AnErrorInTheCallbackIsContained) {
    // The error is raised while the answer is being delivered. It must end in the log rather than
    // escape through Step, and the request must count as answered, or the login would stay
    // pending.
    Run("g_SdkManager:startLogin(view, function(self, id) error('login handler broke') end)");
    Step(0.02);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "login handler broke"));
    EXPECT_FALSE(SdkManager::Instance()->HasPending(SdkManager::Request::Login));
    // The bridge still works for the next request.
    Run("g_SdkManager:startLogin(view, Record)");
    Step(0.02);
    EXPECT_EQ(Got(), std::vector<std::string>{"shop|10001"});
}

TEST_F(SdkManagerLuaTest, ANilFunctionLeavesNothingPendingAndARequestMadeInTheCallbackIsKept) {
    // The second call replaces the first request of the same kind, and with nil there is nothing
    // left to wait for.
    Run("g_SdkManager:startLogin(view, Record) g_SdkManager:startLogin(view, nil)");
    EXPECT_FALSE(SdkManager::Instance()->HasPending(SdkManager::Request::Login));
    Run("g_SdkManager:startLogin(view, function(self, id) Record(self, 'first') "
        "g_SdkManager:startLogin({tag = 'again'}, Record) end)");
    // The first Step delivers "shop|first" and leaves the inner request pending; the second
    // answers that one with its own table, giving "again|10001".
    Step(0.02);
    Step(0.02);
    EXPECT_EQ(Got(), (std::vector<std::string>{"shop|first", "again|10001"}));
}

TEST_F(SdkManagerLuaTest, PlainCallsAndValues) {
    native->SetChannel("google");
    EXPECT_EQ(Eval<std::string>("g_SdkManager:getPlatform()"), "google");
    // No entry for "google" has been added to the configuration, so this channel has no
    // advertising.
    EXPECT_FALSE(Eval<bool>("g_SdkManager:hasAds()"));
    Run("g_SdkManager:ClipData('copied') g_SdkManager:TGLogin('acc', 7) g_SdkManager:TGOnEvent('e', 'k', 'v')");
    EXPECT_EQ(native->CallsOf("clipData")[0].args, std::vector<std::string>{"copied"});
    EXPECT_EQ(native->CallsOf("login")[0].args, (std::vector<std::string>{"acc", "7"}));
    EXPECT_EQ(native->CallsOf("onEvent")[0].args, (std::vector<std::string>{"e", "k", "v"}));

    // The number is larger than 32 bits can hold, so it survives only if the glue passes it as a
    // 64-bit integer.
    Run("SdkManager.currentTime = 1700000000123");
    EXPECT_EQ(SdkManager::currentTime, 1700000000123);
    EXPECT_EQ(Eval<std::string>("SdkManager.TalkDataManger"), ".TalkDataManager");
    // Assigning to this field from a script raises an error that names the cause instead of
    // changing the value.
    EXPECT_NE(RunError("SdkManager.TalkDataManger = 'x'").find("read-only"), std::string::npos);
    EXPECT_EQ(Eval<std::string>("g_SdkManager:initUserInfo(42, 'ann', 1, 2, 3, 4, 5).userName"), "ann");
    EXPECT_TRUE(Eval<bool>("SdkManager.Instance == g_SdkManager"));
}
