/*
 * Checks the calls that static wrappers such as AndroidAPI and TalkDataManager make to the native
 * side, and the answers that come back into the scene. A call goes from the wrapper to the
 * installed DesktopNativePlatform, which records it; an answer returns through NativeMessages to a
 * scene object found by name, and for requests such as startLogin it arrives on the next Step. The
 * platform pointer and ConstTable are shared by the whole process, so the fixture sets the
 * platform before each test and resets both afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"
#include "host/core/ConstTable.h"
#include "host/platform/AndroidAPI.h"
#include "host/platform/DesktopNativePlatform.h"
#include "host/platform/NativeMessages.h"
#include "host/platform/TalkDataManager.h"

using VeltoEngine::DesktopNativePlatform;

namespace {

// Claims loginCallBack alone. Returning false for any other name leaves StartNext to the function
// registered with RegisterMethod.
struct Receiver : engine::Component, VeltoEngine::INativeMessageReceiver {
    std::vector<std::string> got;
    bool OnNativeMessage(const std::string& method, const std::string& arg) override {
        if (method != "loginCallBack") return false;
        got.push_back(arg);
        return true;
    }
};

struct NativePlatformTest : ::testing::Test, velto_test::EngineFixture {
    NativePlatformTest() { VeltoEngine::SetNativePlatform(native); }
    ~NativePlatformTest() override {
        // This body runs before the members are destroyed, so the platform is uninstalled while
        // native still exists. Without the ConstTable reset, a PackName changed by one test would
        // show in the class names of the next.
        VeltoEngine::SetNativePlatform(nullptr);
        VeltoEngine::ConstTable::ResetToDefaults();
    }
    std::shared_ptr<DesktopNativePlatform> native = std::make_shared<DesktopNativePlatform>();
    engine::ScopedLogCapture log;
};

}  // namespace

TEST_F(NativePlatformTest, ClassNamesFollowThePackageNameOnEveryCall) {
    AndroidAPI::GetPlatform();
    // GetPlatform was called before this change and keeps the default package, while the two later
    // calls carry the new one. A class name cached at first use would fail here.
    VeltoEngine::ConstTable::PackName = "org.example.game";
    AndroidAPI::clipData("text");
    TalkDataManager::login("player", 7);
    const auto& calls = native->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].className, "com.brennick.amoret2.AndroidAPI");
    EXPECT_EQ(calls[1].className, "org.example.game.AndroidAPI");
    EXPECT_EQ(calls[2].className, "org.example.game.TalkDataManager");
    EXPECT_EQ(calls[2].args, (std::vector<std::string>{"player", "7"}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "org.example.game.TalkDataManager.login(player, 7)"));
}

TEST_F(NativePlatformTest, DesktopAnswersTheChannelAndSendsAnswersByNameOnTheNextFrame) {
    EXPECT_EQ(AndroidAPI::GetPlatform(), "EDITOR");
    auto* obj = world.CreateObject("SdkManager");
    auto* r = obj->AddComponent<Receiver>();
    int named = 0;
    r->RegisterMethod("StartNext", [&] { ++named; });

    AndroidAPI::startLogin("SdkManager", "loginCallBack");
    AndroidAPI::unzipObb("SdkManager", "StartNext");
    // Nothing may arrive inside the request itself; both answers wait for the Step below.
    EXPECT_TRUE(r->got.empty());
    EXPECT_EQ(named, 0);
    Step(0.02);
    EXPECT_EQ(r->got, std::vector<std::string>{"10001"});
    EXPECT_EQ(named, 1);
}

TEST_F(NativePlatformTest, AnswerToAMissingObjectIsLogged) {
    EXPECT_FALSE(VeltoEngine::NativeMessages::Send("Nobody", "StartNext", ""));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Nobody"));
}

// The platform side names only the object: a scene object under its
// scene's root ("SceneRoot/Initialize") is found by its name, a root of
// that name first; an inactive one is not.
TEST_F(NativePlatformTest, AnAnswerFindsItsObjectByNameAtAnyDepth) {
    auto* root = world.CreateObject("SceneRoot");
    auto* nested = world.CreateObject("Initialize");
    nested->SetParent(root);
    int nestedCalls = 0;
    nested->AddComponent<Receiver>()->RegisterMethod("StartNext", [&] { ++nestedCalls; });
    EXPECT_TRUE(VeltoEngine::NativeMessages::Send("Initialize", "StartNext", ""));
    EXPECT_EQ(nestedCalls, 1);

    // Two objects now share the name. The root wins although it was created later, and nestedCalls
    // staying at 1 shows that only one object gets the message.
    int rootCalls = 0;
    world.CreateObject("Initialize")->AddComponent<Receiver>()->RegisterMethod("StartNext", [&] { ++rootCalls; });
    EXPECT_TRUE(VeltoEngine::NativeMessages::Send("Initialize", "StartNext", ""));
    EXPECT_EQ(rootCalls, 1);
    EXPECT_EQ(nestedCalls, 1);

    // The nested object's own flag is untouched; an inactive parent is enough to hide it. The
    // active root object does not match the longer path, so Send finds no receiver.
    root->SetActive(false);
    EXPECT_FALSE(VeltoEngine::NativeMessages::Send("SceneRoot/Initialize", "StartNext", ""));
}

TEST_F(NativePlatformTest, QuitEndsTheLoop) {
    AndroidAPI::Quit();
    EXPECT_TRUE(engine.quitRequested());
}
