/*
 * Tests how SdkManager pairs each request with the callback waiting for its answer. A start call
 * stores the callback under its request kind and forwards the arguments to the native platform;
 * the answer comes back on the next Step through a method such as loginCallBack, which hands it to
 * the stored callback once. The tests also cover advertising, where the channel reported by the
 * platform is looked up in the ResourceManager configuration, so both managers must exist first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/BootFixture.h"
#include "host/platform/SdkManager.h"
#include "host/resources/ResourceManager.h"

namespace {
struct SdkManagerTest : ::testing::Test, velto_test::BootFixture {
    SdkManagerTest() {
        sdk = SdkManager::Create();
        ResourceManager::Create();
    }
    // The returned function keeps its own copy of the tag but points back to this fixture, so it
    // must not be called after the test ends. An answer "10001" under the tag "login" is stored as
    // "login:10001".
    SdkManager::Answer Record(const std::string& tag) {
        return [this, tag](const std::string& answer) { got.push_back(tag + ":" + answer); };
    }
    SdkManager* sdk = nullptr;
    std::vector<std::string> got;
};
}  // namespace

TEST_F(SdkManagerTest, EachAnswerReachesOnlyTheRequestOfItsKind) {
    sdk->startLogin(Record("login"));
    sdk->startPay("1", "p1", "gems", "6", "o1", "r1", "id1", Record("pay"));
    sdk->playGoogleVideoAd("reward", Record("video"));
    // The first arguments tell the platform whom to answer: object and method as two strings for
    // login and pay, but joined as "SdkManager.playVideoCallback" for the video.
    EXPECT_EQ(native->CallsOf("startLogin")[0].args, (std::vector<std::string>{"SdkManager", "loginCallBack"}));
    EXPECT_EQ(native->CallsOf("pay")[0].args,
              (std::vector<std::string>{"SdkManager", "payCallBack", "1", "p1", "gems", "6", "o1", "r1", "id1"}));
    EXPECT_EQ(native->CallsOf("playGoogleVideoAd")[0].args,
              (std::vector<std::string>{"SdkManager.playVideoCallback", "reward"}));
    Step(0.02);  // the platform side answers on the next frame
    EXPECT_EQ(got, (std::vector<std::string>{"login:10001", "pay:ok", "video:ok"}));
    // A second answer finds nothing pending.
    sdk->loginCallBack("again");
    EXPECT_EQ(got.size(), 3u);
}

TEST_F(SdkManagerTest, FailedAnswersAreVisibleToTheCaller) {
    native->SetFailing("pay", true);
    native->SetFailing("startLogin", true);
    sdk->startPay("1", "p1", "gems", "6", "o1", "r1", "id1", Record("pay"));
    sdk->startLogin(Record("login"));
    Step(0.02);
    // A failed payment still answers, with "fail", and a failed login answers with an empty id, so
    // "login:" has nothing after the colon. The caller hears back in both cases.
    EXPECT_EQ(got, (std::vector<std::string>{"pay:fail", "login:"}));
}

TEST_F(SdkManagerTest, ARequestMadeInsideTheCallbackIsKept) {
    // The pending entry has to be cleared before the callback runs. Clearing it afterwards would
    // also drop the login started inside, and "second" would never arrive.
    sdk->startLogin([this](const std::string& id) {
        got.push_back("first:" + id);
        sdk->startLogin(Record("second"));
    });
    Step(0.02);
    EXPECT_TRUE(sdk->HasPending(SdkManager::Request::Login));
    Step(0.02);
    EXPECT_EQ(got, (std::vector<std::string>{"first:10001", "second:10001"}));
}

TEST_F(SdkManagerTest, RestorePayWaitsForItsOwnAnswer) {
    sdk->restorePay(Record("restore"));
    // Unlike the other requests, restorePay sends nothing to the platform; it only waits for
    // restorePayCallback.
    EXPECT_TRUE(native->calls().empty());
    sdk->payCallBack("ok");  // not the restore's answer
    sdk->restorePayCallback("120");
    EXPECT_EQ(got, std::vector<std::string>{"restore:120"});
}

TEST_F(SdkManagerTest, AdvertisingFollowsTheChannelsConfiguration) {
    auto& config = ResourceManager::Instance()->Config;
    EXPECT_TRUE(sdk->hasAds());  // "EDITOR" without an entry
    native->SetChannel("unknown");
    EXPECT_FALSE(sdk->hasAds());

    native->SetChannel("google");
    // The third field names the ads configuration to look up in AndroidAdsConfig. hasAds is
    // satisfied by the channel entry alone, while initAds also needs the named configuration.
    config.AllAndroidPlatform = {{"google", "com.example", "admob"}};
    EXPECT_TRUE(sdk->hasAds());
    sdk->initAds();  // no configuration named "admob": logged, nothing set up
    EXPECT_TRUE(native->CallsOf("initAdsConfig").empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "admob"));

    AdsConfigs ads;
    ads.name = "admob";
    ads.id = "app";
    ads.bannelId = "b";
    ads.insertId = "i";
    ads.videoId = "v";
    config.AndroidAdsConfig = {ads};
    sdk->initAds();
    ASSERT_EQ(native->CallsOf("initAdsConfig").size(), 1u);
    // The order is name, id, bannelId, insertId, videoId; swapping two of them would send an id to
    // the wrong slot.
    EXPECT_EQ(native->CallsOf("initAdsConfig")[0].args, (std::vector<std::string>{"admob", "app", "b", "i", "v"}));
}

TEST_F(SdkManagerTest, SimpleCallsReachThePlatformSide) {
    sdk->ClipData("copied");
    sdk->appPraise();
    sdk->TGOnEvent("e", "k", "v");
    EXPECT_EQ(native->CallsOf("clipData")[0].args, std::vector<std::string>{"copied"});
    EXPECT_EQ(native->CallsOf("appPraise").size(), 1u);
    EXPECT_EQ(native->CallsOf("onEvent")[0].className, "com.brennick.amoret2.TalkDataManager");
    EXPECT_TRUE(log.Contains("============开始评价==========="));
}
