/*
 * Tests the typed settings store: which keys it accepts, how values are converted, and what is
 * written to disk. Load registers keys from the default XML and then lets the user's Config.xml
 * override them; Set converts to the type a key already holds and reports the change to Lua; Flush
 * writes the result back. LuaHost must exist before the script log is set up, because the
 * notifications OnSettingLoad and OnSettingChange are recorded there.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/files/AtomicFile.h"
#include "host/core/BootFixture.h"
#include "host/platform/SystemSettings.h"
#include "host/script/LuaHost.h"
#include "host/script/ScriptCallLog.h"

using velto_test::TempDir;
using VeltoEngine::Value;

namespace {

// Four entries are usable. Odd has an unknown type and Broken has text that is no number, so each
// is logged and left out, and the second SoundOpen loses to the first. Keys() then lists four
// names in file order.
const char* const kDefaults =
    "<Settings>"
    "<SoundOpen type=\"bool\">True</SoundOpen>"
    "<MusicOpen type=\"bool\">True</MusicOpen>"
    "<EffectVolume type=\"string\">0.8</EffectVolume>"
    "<Count type=\"int32\">3</Count>"
    "<Odd type=\"System.Mystery\">1</Odd>"
    "<Broken type=\"int32\">many</Broken>"
    "<SoundOpen type=\"bool\">False</SoundOpen>"  // already registered: the first stays
    "</Settings>";

struct SystemSettingsTest : ::testing::Test, velto_test::BootFixture {
    SystemSettingsTest() : BootFixture(velto_test::Assets{{"Data/Config/SystemSettings.xml", kDefaults}}) {
        LuaHost::Create();
        scripts.emplace(std::initializer_list<const char*>{"OnSettingLoad", "OnSettingChange"});
        settings = SystemSettings::Create();
    }
    ~SystemSettingsTest() override {
        if (auto* h = LuaHost::Instance()) h->Terminate();
        // The hook is process-wide; left in place, it would make file writes in later tests fail.
        engine::SetWriteFaultHook(nullptr);
    }
    std::string UserFile() { return storage.DataFile("Config.xml"); }
    std::vector<std::string> Calls() const { return scripts->Calls(); }

    SystemSettings* settings = nullptr;
    std::optional<velto_test::ScriptCallLog> scripts;
};

}  // namespace

TEST_F(SystemSettingsTest, FirstRunRegistersTheDefaultsAndTellsNoScript) {
    settings->Load();
    EXPECT_EQ(settings->Keys(), (std::vector<std::string>{"SoundOpen", "MusicOpen", "EffectVolume", "Count"}));
    EXPECT_TRUE(settings->Get<bool>("SoundOpen"));
    EXPECT_EQ(settings->Get<int32_t>("Count"), 3);
    EXPECT_EQ(settings->Get<std::string>("EffectVolume"), "0.8");
    EXPECT_EQ(std::get<std::string>(settings->Get("Missing")), "");
    EXPECT_EQ(settings->Get<int32_t>("Missing", 9), 9);
    // With no user file there is nothing to announce, so OnSettingLoad is not called.
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Odd"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Broken"));
}

TEST_F(SystemSettingsTest, UserFileOverridesRegisteredKeysOnlyAndABadEntryIsSkipped) {
    TempDir::Write(UserFile(),
                   "<root><SystemConfig>"
                   "<SoundOpen type=\"bool\">False</SoundOpen>"
                   "<Count type=\"int32\">not a number</Count>"
                   "<Stranger type=\"int32\">5</Stranger>"
                   "<EffectVolume type=\"string\">0.25</EffectVolume>"
                   "</SystemConfig></root>");
    settings->Load();
    EXPECT_FALSE(settings->Get<bool>("SoundOpen"));
    // The bad text in the user file does not erase the default: Count stays 3 while its neighbours
    // are overridden.
    EXPECT_EQ(settings->Get<int32_t>("Count"), 3);
    EXPECT_EQ(settings->Get<std::string>("EffectVolume"), "0.25");
    EXPECT_FALSE(settings->IsRegistered("Stranger"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Count"));
    EXPECT_EQ(Calls(), std::vector<std::string>{"OnSettingLoad()"});

    ASSERT_TRUE(settings->Flush());
    // A key the defaults do not know is never registered, so the next write leaves it out of the
    // file.
    EXPECT_EQ(TempDir::Read(UserFile()).find("Stranger"), std::string::npos);
}

TEST_F(SystemSettingsTest, CorruptUserFileLeavesTheDefaults) {
    // The text breaks off inside an attribute, so no entry can be taken from it and the four
    // defaults stand.
    TempDir::Write(UserFile(), "<root><SystemConfig><SoundOpen type=");
    settings->Load();
    EXPECT_TRUE(settings->Get<bool>("SoundOpen"));
    EXPECT_EQ(settings->Keys().size(), 4u);
}

TEST_F(SystemSettingsTest, SetConvertsToTheRegisteredTypeAndTellsTheScripts) {
    settings->Load();
    settings->Set("SoundOpen", Value(false));
    // The stored text uses the capitalised form of the XML files, while the script receives a Lua
    // boolean, logged as false.
    EXPECT_EQ(settings->GetText("SoundOpen"), "False");
    EXPECT_EQ(Calls(), std::vector<std::string>{"OnSettingChange(SoundOpen,false)"});

    settings->Set("Count", Value(7.0));  // a number: converted to the int32 stored
    EXPECT_EQ(settings->Get<int32_t>("Count"), 7);
    settings->Set("Count", Value(std::string("x")));  // does not convert: kept
    EXPECT_EQ(settings->Get<int32_t>("Count"), 7);
    settings->Set("Count", Value());  // none: ignored
    // The two calls are SoundOpen and the change to 7. A value that does not convert, or no value
    // at all, is not announced.
    EXPECT_EQ(Calls().size(), 2u);
    EXPECT_EQ(settings->Get<bool>("Count", true), true);  // asked as another type: the fallback
}

TEST_F(SystemSettingsTest, AKeyUnknownToTheDefaultsIsWrittenAndDroppedOnTheNextLoad) {
    settings->Load();
    // An unknown key is accepted and takes the value's own type, here int64, which this number
    // needs. It lasts until the next Load, which starts again from the defaults.
    settings->Set("ResotreTime", Value(int64_t{1234567890123}));
    ASSERT_TRUE(settings->Flush());
    const std::string text = TempDir::Read(UserFile());
    // A result of 0 from rfind with start position 0 means the text begins with this declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n", 0), 0u);
    EXPECT_NE(text.find("<ResotreTime type=\"int64\">1234567890123</ResotreTime>"), std::string::npos);
    EXPECT_NE(text.find("<SoundOpen type=\"bool\">True</SoundOpen>"), std::string::npos);
    settings->Load();
    EXPECT_FALSE(settings->IsRegistered("ResotreTime"));
}

TEST_F(SystemSettingsTest, AFailedFlushKeepsTheOldFileWhole) {
    settings->Load();
    ASSERT_TRUE(settings->Flush());
    const std::string before = TempDir::Read(UserFile());
    settings->Set("SoundOpen", Value(false));
    // Returning true makes the write fail for any path. Flush must report that, and the comparison
    // below shows that the earlier file was not cut short or replaced.
    engine::SetWriteFaultHook([](const std::filesystem::path&) { return true; });
    EXPECT_FALSE(settings->Flush());
    EXPECT_EQ(TempDir::Read(UserFile()), before);
}
