/*
 * Loads a small sound configuration from test storage and checks lookups by id and type. Faulty
 * entries are logged and skipped without stopping the load, and a second Load on the same object
 * replaces what the first one read. The boot fixture provides the storage and the captured log.
 */
#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "engine/files/TestStorage.h"
#include "host/core/BootFixture.h"
#include "host/platform/CommonConfig.h"

namespace {
const char* const kConfig =
    "<Config>"
    "<SoundList>"
    "<Sound id=\"1\" path=\"Sound/click.mp3\" type=\"0\"/>"
    "<Sound id=\"2\" path=\"Music/main.mp3\" type=\"1\"/>"
    "<Sound id=\"x\" path=\"Sound/bad.mp3\" type=\"0\"/>"
    "<Sound id=\"1\" path=\"Sound/again.mp3\" type=\"0\"/>"
    "<Sound id=\"3\" path=\"Sound/late.mp3\" type=\"0\"/>"
    "</SoundList>"
    "<PlayerName><First>A</First></PlayerName>"
    "<Other/>"
    "</Config>";

struct CommonConfigTest : ::testing::Test, velto_test::BootFixture {
    CommonConfigTest() : BootFixture(velto_test::Assets{{"Data/Config/CommonConfig.xml", kConfig}}) {}
};
}  // namespace

TEST_F(CommonConfigTest, ReadsTheSoundListSkippingBadAndRepeatedEntries) {
    auto* cc = CommonConfig::Create();
    cc->Load();
    // Of five entries, the one with id "x" and the second with id 1 are dropped. Id 1 keeps its
    // first path, and id 3, listed after both, is still read.
    EXPECT_EQ(cc->SoundList.size(), 3u);
    EXPECT_EQ(cc->GetSoundPath(1, 0), "Sound/click.mp3");
    EXPECT_EQ(cc->GetSoundPath(2, 1), "Music/main.mp3");
    EXPECT_EQ(cc->GetSoundPath(2, 0), "");  // the other kind
    EXPECT_EQ(cc->GetSoundPath(3, 0), "Sound/late.mp3");
    EXPECT_EQ(cc->GetSoundPath(99, 0), "");
    ASSERT_TRUE(cc->playerNameElem.has_value());
    EXPECT_EQ(cc->playerNameElem->Children.size(), 1u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "bad id \"x\""));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "sound id 1 given twice"));

    // A second load reads the file as it is now, without the old entries.
    storage.WritePackage({{"Data/Config/CommonConfig.xml",
                           "<Config><SoundList><Sound id=\"1\" path=\"Sound/new.mp3\" type=\"0\"/></SoundList></Config>"}});
    // Without clearing, the duplicate message from the first load would fail the last check. That
    // check also shows that the old id 1 is gone before the new one is added.
    log.Clear();
    cc->Load();
    EXPECT_EQ(cc->SoundList.size(), 1u);
    EXPECT_EQ(cc->GetSoundPath(1, 0), "Sound/new.mp3");
    EXPECT_FALSE(cc->playerNameElem.has_value());
    EXPECT_FALSE(log.Contains("given twice"));
}
