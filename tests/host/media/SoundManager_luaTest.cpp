/*
 * Checks that scripts reach the sound manager through its Lua binding: playing effects by number
 * or by path, reading ids and lengths, and driving music and the extra channel. The fixture first
 * supplies one numbered sound and a clip lookup. The checks depend on their order, since each
 * effect that starts takes the next id.
 */
#include <gtest/gtest.h>

#include "host/script/glue/GlueFixture.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/bundle/Asset.h"
#include "host/media/SoundManager.h"
#include "host/platform/CommonConfig.h"

namespace {

struct SoundManagerLuaTest : velto_test::GlueFixture {
    SoundManagerLuaTest() {
        CommonConfig::Create()->SoundList[3] = {3, "fx/ding", 0};
        auto clip = std::make_shared<engine::AudioClip>(
            "ding", "wav", engine::audio::EncodeWav(engine::audio::Tone(880, 1.2)));
        // The lambda holds its own share of the clip. The second path serves the one-argument
        // PlayEffect, which looks under Mp3.
        SoundManager::Create()->clipLookup = [clip](const std::string& p) {
            return p == "fx/ding" || p == "Mp3/ding" ? clip : nullptr;
        };
    }
    engine::audio::AudioSystem audio{engine};
};

TEST_F(SoundManagerLuaTest, ScriptsPlayEffectsByIdAndPathAndDriveTheExtraChannel) {
    EXPECT_EQ(Eval<int>("SoundManager.Instance:PlayEffect(3, 0, false)"), 1);
    EXPECT_EQ(Eval<int>("SoundManager.Instance:PlayEffect('fx/ding', 0.5, true, {x=1, y=2, z=3})"), 2);
    EXPECT_EQ(Eval<int>("SoundManager.Instance:PlayEffect('ding')"), 3);
    // Number 4 is not in SoundList, so this call is refused and takes no id; CurrentEffectID is
    // then 4 after three effects.
    EXPECT_EQ(Eval<int>("SoundManager.Instance:PlayEffect(4, 0, false, {x=0, y=0, z=0})"), -1);
    EXPECT_EQ(Eval<int>("SoundManager.Instance:getEffectLength(1)"), 2);
    EXPECT_EQ(Eval<int>("SoundManager.Instance.CurrentEffectID"), 4);
    Run("local sm = SoundManager.Instance; sm:StopEffect(2); sm:EnableSound(false); sm:GC(); sm:RemoveAllEffect()");
    Run("local sm = SoundManager.Instance; sm:PlayMusic('fx/ding', 0, true); sm:EnableMusic(false); "
        "sm:SetMusicVolume(0.5)");
    EXPECT_EQ(Eval<bool>("SoundManager.Instance.MusicObject.loop"), true);
    EXPECT_EQ(Eval<bool>("SoundManager.Instance:GetDownSoundIsPlaying()"), false);
    EXPECT_FLOAT_EQ(Eval<float>("SoundManager.Instance:getSoundLength()"), 0.0f);
    // Nil has to be accepted for both the clip and the whole channel.
    Run("local exp = SoundManager.Instance.audio_exp; exp.clip = nil; SoundManager.Instance.audio_exp = nil");
    EXPECT_EQ(Eval<bool>("SoundManager.Instance.audio_exp == nil"), true);
}

}  // namespace
