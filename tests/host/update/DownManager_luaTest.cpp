/*
 * Starts downloads from Lua through the g_DownManager global and checks what the script's
 * functions are told. Done and Failed append to the Lua list heard, which C++ reads back, while
 * Progress only overwrites a text. A present file is reported inside the call; a transfer needs
 * engine frames, stepped until heard has an entry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/script/glue/GlueFixture.h"
#include "engine/http/FakeHttpTransport.h"
#include "engine/http/HttpClient.h"
#include "host/update/DownManager.h"

using velto_test::TempDir;

namespace {
// The downloads go to the in-process fake: what is tested is what scripts
// hear, not the network.
struct DownManagerLuaTest : velto_test::GlueFixture {
    // Member initializers run before this body, so the fake transport is in use by the time the
    // manager is created.
    DownManagerLuaTest() {
        DownManager::Create();
        state.SetGlobal("g_DownManager", DownManager::Instance());
        state.SetGlobal("BASE", engine::FakeHttpTransport::Url("/files"));
        // Done accepts a nil self and then writes 'done nil'. Failed reads self.tag directly, so a
        // start that can fail has to pass a table.
        Run("heard = {} view = {tag = 'video'} "
            "function Done(self) heard[#heard + 1] = 'done ' .. tostring(self and self.tag) end "
            "function Progress(self, text) progress = text end "
            "function Failed(self, why) heard[#heard + 1] = 'failed ' .. self.tag end");
    }
    ~DownManagerLuaTest() override {
        if (auto* m = DownManager::Instance()) m->Terminate();
    }
    std::vector<std::string> Heard() { return state.GetGlobal<std::vector<std::string>>("heard").value_or(std::vector<std::string>{}); }
    // Steps frames of the engine clock until Lua heard something; the fake
    // answers in the frame after a request.
    ::testing::AssertionResult StepUntilHeard(int frames = 10) {
        // Progress does not fill heard, so only a completion or a failure ends the wait early.
        for (int i = 0; i < frames && Heard().empty(); ++i) Step(1.0 / 60.0);
        if (!Heard().empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the script heard nothing after " << frames << " frames";
    }
    engine::FakeHttpTransport& fake =
        engine::HttpClient::UseTransport(engine, std::make_unique<engine::FakeHttpTransport>());
};
}  // namespace

TEST_F(DownManagerLuaTest, AFileThatIsThereCompletesAtOnceWithTheTable) {
    TempDir::Write(storage.DataFile("videos/here.bytes"), "already");
    // Three starts give four entries, and no frame is stepped in between, so all of them come from
    // inside the calls.
    Run("g_DownManager:initLuaDown(BASE, '', 'videos/here.bytes', view, Done, Progress) "
        "g_DownManager:initLuaDown(BASE, '', 'videos/here.bytes', nil, Done) "
        "g_DownManager:InitDown(BASE, '', 'videos/here.bytes', nil, function() heard[#heard + 1] = 'delegate' end, false)");
    // The host form's delegate first; the Lua target stored before is told too.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"done video", "done nil", "delegate", "done nil"}));
    EXPECT_EQ(fake.Requests().size(), 0u);
}

TEST_F(DownManagerLuaTest, ADownloadReportsProgressAndCompletion) {
    const std::string body(40000, 'v');
    fake.Serve("/files/videos/200101.bytes", body);
    Run("g_DownManager:initLuaDown(BASE, '', 'videos/200101.bytes', view, Done, Progress, Failed)");
    ASSERT_TRUE(StepUntilHeard());
    EXPECT_EQ(Heard(), std::vector<std::string>{"done video"});
    // Each progress call overwrites the text, so this is the last one sent.
    EXPECT_EQ(Eval<std::string>("progress"), "100.00%");
    EXPECT_EQ(TempDir::Read(storage.DataFile("videos/200101.bytes")), body);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "test:1"));  // where the completion function was written
}

TEST_F(DownManagerLuaTest, AFailureReachesTheScriptsFailFunction) {
    // Nothing is served under this path, so the fake has no file to give.
    Run("g_DownManager:initLuaDown(BASE, '', 'videos/missing.bytes', view, Done, Progress, Failed)");
    ASSERT_TRUE(StepUntilHeard());
    EXPECT_EQ(Heard(), std::vector<std::string>{"failed video"});
    Run("g_DownManager.downInfo = 'kept' g_DownManager.f_down = 0.5");
    EXPECT_EQ(DownManager::Instance()->downInfo, "kept");
    EXPECT_FLOAT_EQ(DownManager::Instance()->f_down, 0.5f);
}
