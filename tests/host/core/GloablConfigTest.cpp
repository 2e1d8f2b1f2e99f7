/*
 * Checks how GloablConfig fills a record from a configuration XML and how its lookups choose from
 * that record. LoadConfig takes the document and a suffix for the version file address; elements
 * present overwrite their part of the record, and a page that is not the configuration leaves it
 * untouched. Tests start from the fixture file or a blank record, load short inline documents, and
 * compare single fields, whole records or captured log lines.
 */
#include "host/core/GloablConfig.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/core/Log.h"

using VeltoEngine::AndroidPlatform;

namespace {

// LoadConfig appends this to the ServerVersionFileURL attribute as it stands, adding no slash, so
// the attribute has to end in one.
const char kSuffix[] = "platforms/google/velto.bytes";

std::string Fixture(const char* name) {
    // Starting from the compiled-in source directory keeps the tests independent of the working
    // directory.
    return velto_test::TempDir::Read(std::string(VELTO_SOURCE_DIR) + "/tests/fixtures/config/" + name);
}

GloablConfig LoadedFixture() {
    GloablConfig c;
    // EXPECT, because the ASSERT macros return without a value and do not compile in a function
    // that returns one. After a failed load the caller therefore goes on with whatever c holds.
    EXPECT_TRUE(c.LoadConfig(Fixture("config.xml"), kSuffix));
    return c;
}

}  // namespace

TEST(GloablConfigTest, FixtureFillsTheRecord) {
    engine::ScopedLogCapture log;
    GloablConfig c = LoadedFixture();
    // The addresses differ in port (8080, 8081, 8082), so swapped attributes would show up.
    EXPECT_EQ(c.BaseHttpURL, "http://127.0.0.1:8080/amoret2/");
    EXPECT_EQ(c.ServerVersionFileURL, "http://127.0.0.1:8081/amoret2/platforms/google/velto.bytes");
    EXPECT_EQ(c.chargeURL, "http://127.0.0.1:8082/charge");
    EXPECT_EQ(c.GatewayIP, "127.0.0.1");
    EXPECT_EQ(c.GatewayPort, 7001);
    EXPECT_EQ(c.AppDownloadURL, "");
    // Entries keep the order of the document, duplicate names included. The order matters because
    // the lookups choose between the two "google" entries.
    EXPECT_EQ(c.AllAndroidPlatform,
              (std::vector<AndroidPlatform>{{"google", "com.example.velto", ""},
                                            {"EDITOR", "", "editorAds"},
                                            {"google", "com.example.velto.ads", "googleAds"}}));
    ASSERT_EQ(c.AndroidAdsConfig.size(), 2u);
    EXPECT_EQ(c.AndroidAdsConfig[0], (AdsConfigs{"googleAds", "app-1", "banner-1", "insert-1", "video-1"}));
    EXPECT_EQ(c.AndroidAdsConfig[1].name, "editorAds");
    ASSERT_EQ(c.IOSAdsConfig.size(), 1u);
    EXPECT_EQ(c.IOSAdsConfig[0].videoId, "video-3");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                             "BaseHttpURL http://127.0.0.1:8080/amoret2/ ServerVersionFileURL "
                             "http://127.0.0.1:8081/amoret2/platforms/google/velto.bytes AppDownloadURL "));
}

TEST(GloablConfigTest, RunningChannelSelection) {
    GloablConfig c = LoadedFixture();
    // The first "google" entry has no advertising, so the second one is the channel's.
    EXPECT_EQ(c.getCurrentAndroidPlatform("google"), (AndroidPlatform{"google", "com.example.velto.ads", "googleAds"}));
    EXPECT_EQ(c.getCurrentAndroidPlatform("EDITOR")->adsInfo, "editorAds");
    // Channel names are compared by exact case, so "Google" does not find "google".
    EXPECT_EQ(c.getCurrentAndroidPlatform("Google"), std::nullopt);
    EXPECT_EQ(c.getCurrentAndroidPlatform("huawei"), std::nullopt);
    // ...while the store redirection takes the first "google" entry with an AppID.
    EXPECT_EQ(c.FindStorePlatform()->AppID, "com.example.velto");

    // The first argument picks the list, true for iOS and false for Android, and the second is the
    // entry's name. Here "google" leads to "googleAds", and that to "banner-1".
    auto ads = c.getCurrentConfigs(false, c.getCurrentAndroidPlatform("google")->adsInfo);
    ASSERT_TRUE(ads);
    EXPECT_EQ(ads->bannelId, "banner-1");
    EXPECT_EQ(c.getCurrentConfigs(true, "iosAds")->id, "app-3");
    // The name exists in the other list only; a lookup does not fall back from one list to the
    // other.
    EXPECT_EQ(c.getCurrentConfigs(false, "iosAds"), std::nullopt);
    EXPECT_EQ(c.getCurrentConfigs(true, "googleAds"), std::nullopt);
}

TEST(GloablConfigTest, EmptyRecordLookups) {
    GloablConfig c;
    engine::ScopedLogCapture log;
    EXPECT_EQ(c.getCurrentAndroidPlatform("google"), std::nullopt);
    EXPECT_TRUE(log.Contains(" List<AndroidPlatform> 为空"));
    EXPECT_EQ(c.getCurrentConfigs(false, "googleAds"), std::nullopt);
    EXPECT_EQ(c.FindStorePlatform(), std::nullopt);

    // The platform has a name and nothing else, and the version address and AdsConfigs are absent.
    // Such gaps do not fail the load; the missing texts read as empty.
    ASSERT_TRUE(c.LoadConfig("<c><DownloadAndroid BaseUrl=\"http://h/\"><platform Name=\"google\"/></DownloadAndroid></c>",
                             kSuffix));
    EXPECT_EQ(c.getCurrentConfigs(false, ""), std::nullopt);  // no AdsConfigs at all
    EXPECT_EQ(c.AllAndroidPlatform, (std::vector<AndroidPlatform>{{"google", "", ""}}));
    EXPECT_EQ(c.ServerVersionFileURL, kSuffix);  // absent attribute reads as empty
}

TEST(GloablConfigTest, SecondDownloadAndroidReplacesTheFirst) {
    GloablConfig c;
    ASSERT_TRUE(c.LoadConfig(R"(<c>
        <DownloadAndroid BaseUrl="http://a/" ServerVersionFileURL="http://a/"><platform Name="x" AdsInfo="1"/></DownloadAndroid>
        <DownloadAndroid BaseUrl="http://b/" ServerVersionFileURL="http://b/"><platform Name="y" AdsInfo="2"/></DownloadAndroid>
        </c>)", kSuffix));
    EXPECT_EQ(c.BaseHttpURL, "http://b/");
    EXPECT_EQ(c.ServerVersionFileURL, "http://b/platforms/google/velto.bytes");
    // The platform list is started afresh, not extended, so "x" from the first element is gone.
    EXPECT_EQ(c.AllAndroidPlatform, (std::vector<AndroidPlatform>{{"y", "", "2"}}));
}

TEST(GloablConfigTest, LaterFileOverwritesOnlyWhatItHas) {
    GloablConfig c = LoadedFixture();
    GloablConfig before = c;
    ASSERT_TRUE(c.LoadConfig("<c><Gateway ip=\"10.0.0.1\" port=\"9\"/></c>", kSuffix));
    EXPECT_EQ(c.GatewayIP, "10.0.0.1");
    EXPECT_EQ(c.GatewayPort, 9);
    // Putting the two gateway fields back lets one comparison of whole records show that the load
    // changed nothing else.
    c.GatewayIP = before.GatewayIP;
    c.GatewayPort = before.GatewayPort;
    EXPECT_EQ(c, before);
    // An AdsConfigs element replaces both lists, even with only one child.
    ASSERT_TRUE(c.LoadConfig("<c><AdsConfigs><Android><a name=\"n\"/></Android><Android><b name=\"m\"/></Android>"
                             "</AdsConfigs></c>",
                             kSuffix));
    // Both Android children feed the same list in document order, and the tag names of their
    // entries (a, b) play no part. With no iOS child, the one iOS entry from the fixture is
    // dropped, not kept.
    ASSERT_EQ(c.AndroidAdsConfig.size(), 2u);
    EXPECT_EQ(c.AndroidAdsConfig[1], (AdsConfigs{"m", "", "", "", ""}));
    EXPECT_TRUE(c.IOSAdsConfig.empty());
}

TEST(GloablConfigTest, GatewayPortConversion) {
    struct Case { const char* attr; int32_t port; bool error; };
    // A missing or empty port is a silent 0. Text that is not a whole number, or one beyond the
    // int32_t maximum of 2147483647, also gives 0 but logs an error; the load itself still
    // succeeds.
    const Case cases[] = {
        {"port=\"7001\"", 7001, false}, {"", 0, false}, {"port=\"\"", 0, false},
        {"port=\"abc\"", 0, true},      {"port=\"99999999999\"", 0, true}, {"port=\"1.5\"", 0, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.attr);
        GloablConfig c;
        // No case expects 5, so a result of 0 proves that the field was written and not merely
        // left alone.
        c.GatewayPort = 5;
        engine::ScopedLogCapture log;
        ASSERT_TRUE(c.LoadConfig(std::string("<c><Gateway ip=\"h\" ") + k.attr + "/></c>", kSuffix));
        EXPECT_EQ(c.GatewayPort, k.port);
        EXPECT_EQ(log.Contains(engine::LogLevel::Error, "Attribute Failed NodeName:port Message:"), k.error);
    }
}

TEST(GloablConfigTest, PageThatIsNotTheConfigurationKeepsOldValues) {
    // The pages fail in different ways: XML without a known element, HTML whose meta tag is never
    // closed, no data at all, and a document cut off after a usable attribute.
    const std::string pages[] = {
        Fixture("portal.html"),  // well-formed, but not the configuration
        "<html><head><meta charset=\"utf-8\"></head><body>Sign in</body></html>",
        "",
        "<config><DownloadAndroid BaseUrl=\"http://evil/\">",  // cut off mid-transfer
        "<config><Unknown/></config>",
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.substr(0, 40));
        // Loaded anew for each page, so that one failing case cannot spoil the next.
        GloablConfig c = LoadedFixture();
        const GloablConfig before = c;
        engine::ScopedLogCapture log;
        EXPECT_FALSE(c.LoadConfig(std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size()), kSuffix));
        // The truncated page already carries a BaseUrl, so equality here shows that nothing is
        // applied from a document that does not parse to its end.
        EXPECT_EQ(c, before);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "previous values kept"));
    }
}
