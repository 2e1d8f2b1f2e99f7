// The sound manager on the real mixer (null backend): effect ids, the
// sweep, settings, music switching and the extra channel.
#include <gtest/gtest.h>

#include <map>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/bundle/Asset.h"
#include "engine/core/GameObject.h"
#include "host/core/BootFixture.h"
#include "host/media/SoundManager.h"
#include "host/platform/CommonConfig.h"
#include "host/platform/SystemSettings.h"

using engine::AudioClip;
using engine::audio::EncodeWav;
using engine::audio::Tone;

namespace {

// Encodes a generated tone as WAV, so a clip really lasts the given seconds and the length and
// sweep checks can rest on them.
std::shared_ptr<AudioClip> ToneClip(const std::string& name, double seconds, double hz = 440) {
    return std::make_shared<AudioClip>(name, "wav", EncodeWav(Tone(hz, seconds)));
}

struct SoundManagerTest : ::testing::Test, velto_test::BootFixture {
    SoundManagerTest()
        : BootFixture(velto_test::Assets{{"sounds/pay.wav", EncodeWav(Tone(660, 1.5))},
                                         {"sounds/bad.mp3", "not a sound at all"}}) {
        settings = SystemSettings::Create();
        Set("SoundOpen", true);
        Set("MusicOpen", true);
        // Volumes are stored as text, so the manager has to parse them when a sound starts.
        Set("EffectVolume", std::string("0.5"));
        Set("MusicVolume", std::string("0.25"));
        clips["Mp3/click"] = ToneClip("click", 0.3);
        clips["fx/long"] = ToneClip("long", 10.0);
        clips["fx/short"] = ToneClip("short", 2.2);
        clips["fx/two"] = ToneClip("two", 2.0);
        clips["music/a"] = ToneClip("a", 4.0, 330);
        clips["music/b"] = ToneClip("b", 4.0, 550);
        config = CommonConfig::Create();
        config->SoundList[7] = {7, "fx/short", 0};
        config->SoundList[8] = {8, "music/b", 1};
        sm = SoundManager::Create();
        // An unknown path gives a null clip, which is how the tests reach the manager's handling
        // of a missing sound.
        sm->clipLookup = [this](const std::string& p) {
            auto it = clips.find(p);
            return it == clips.end() ? nullptr : it->second;
        };
    }
    void Set(const std::string& key, VeltoEngine::Value v) { settings->RegisterSetting(key, v), settings->Set(key, v); }
    // Returns null once an effect has left the active list, so tests use it to ask whether a sweep
    // took the effect. The shared pointer keeps a swept entry readable. It needs a live pool:
    // after RemoveAllEffect there is none until the next effect plays.
    std::shared_ptr<AudioSourceData> Entry(int id) {
        for (auto& e : sm->SystemEffects->activeList)
            if (e->ID == id) return e;
        return nullptr;
    }

    // Takes the engine of the BootFixture base, and as a member it exists before the constructor
    // body creates the sound manager.
    engine::audio::AudioSystem audio{engine};
    SystemSettings* settings = nullptr;
    CommonConfig* config = nullptr;
    SoundManager* sm = nullptr;
    std::map<std::string, std::shared_ptr<AudioClip>> clips;
};

// An effect that starts takes the next id; a missing clip gives 0, and an unknown sound number or
// a manager that is not Workable gives -1. Neither uses up an id, so after 1 and 2 the next
// success is 3, and five successes leave CurrentEffectID at 6, the id to be given next.
TEST_F(SoundManagerTest, EffectIdsCountUpAndRefusalsDoNotAdvance) {
    struct Step { std::string what; int want; };
    // A step is a clip path or one of the command words that the loop picks out. "on" skips the
    // check, so its want is not read.
    const Step steps[] = {
        {"fx/short", 1}, {"fx/short", 2}, {"missing", 0}, {"id 99", -1}, {"id 7", 3},
        {"off", -1}, {"on", 0}, {"fx/short", 4}, {"click", 5},
    };
    for (const Step& s : steps) {
        int got = 0;
        if (s.what == "off") { sm->Workable = false; got = sm->PlayEffect("fx/short", 0, false, {}); }
        else if (s.what == "on") { sm->Workable = true; continue; }
        else if (s.what == "id 99") got = sm->PlayEffect(99u, 0, false);
        else if (s.what == "id 7") got = sm->PlayEffect(7u, 0, false);
        else if (s.what == "click") got = sm->PlayEffect("click");
        else got = sm->PlayEffect(s.what, 0, false, {});
        EXPECT_EQ(got, s.want) << s.what;
    }
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Null AudioClip in file missing"));
    // The one-argument call looks under the Mp3 folder, which is why "click" finds the clip stored
    // as "Mp3/click".
    EXPECT_TRUE(log.Contains("path: Mp3/click"));
    EXPECT_EQ(sm->CurrentEffectID, 6);
    // The extra channel is no pooled effect and has no id.
    ASSERT_TRUE(sm->audio_exp);
    for (auto& e : sm->SystemEffects->activeList) {
        EXPECT_NE(e->Source.get(), sm->audio_exp.get());
        EXPECT_EQ(e->obj->name(), "effect_" + std::to_string(e->ID));
        EXPECT_EQ(e->obj->parent(), sm->gameObject());
    }
}

// An entry's Time is its start plus its delay, and a one-shot goes once 3 s have passed since
// then, even if its clip is longer. With a delay of 5, age 7 is 2 s of sound and stays, while age
// 9 is 4 s and is stopped.
TEST_F(SoundManagerTest, TheSweepStopsOneShotsThreeSecondsAfterTheyStartSounding) {
    struct Case { const char* path; bool loop; float delay; float age; bool kept; };
    const Case cases[] = {
        {"fx/long", true, 0, 12, true},     // looping: never swept
        {"fx/long", false, 0, 12, false},   // 10 s clip, 3 s past its start: stopped
        {"fx/short", false, 0, 2, true},    // not yet 3 s
        {"fx/short", false, 5, 7, true},    // delayed: counted from when it sounds
        {"fx/short", false, 5, 9, false},
    };
    for (const Case& c : cases) {
        // The clock runs on from case to case, so ages are measured from here and not from zero.
        const float start = float(engine.time().fixedTime);
        const int id = sm->PlayEffect(c.path, c.delay, c.loop, {});
        ASSERT_GT(id, 0);
        auto entry = Entry(id);
        ASSERT_TRUE(entry);
        EXPECT_FLOAT_EQ(entry->Time, start + c.delay);
        while (engine.time().fixedTime < start + c.age - 1e-6) Step(0.02);
        sm->GC();
        EXPECT_EQ(Entry(id) != nullptr, c.kept) << c.path << " loop " << c.loop << " delay " << c.delay;
        if (!c.kept) {
            // The local entry still holds the source after the list has let go of it, so it can be
            // asked whether the sound really stopped.
            EXPECT_FALSE(entry->Source->isPlaying());
        }
        sm->RemoveAllEffect();
    }
}

// 250 steps of 0.02 s make 5 s and 260 more make 10.2 s. Passing the 3 s limit does not remove an
// entry by itself; it stays listed until a sweep runs.
TEST_F(SoundManagerTest, TheFixedStepSweepsEveryTenSeconds) {
    const int id = sm->PlayEffect("fx/long", 0, false, {});
    Step(0.02, 250);  // 5 s: expired, but no sweep yet
    EXPECT_TRUE(Entry(id));
    Step(0.02, 260);  // past 10 s: the sweep ran
    EXPECT_FALSE(Entry(id));
    EXPECT_NEAR(sm->LastUpdateTime, 10.0f, 0.03f);
}

TEST_F(SoundManagerTest, MuteSettingsAndResumeAllEffects) {
    struct Case { bool soundOpen; bool resume; bool muted; };
    for (const Case& c : {Case{true, false, false}, Case{false, false, true}, Case{false, true, false}}) {
        Set("SoundOpen", c.soundOpen);
        const int id = sm->PlayEffect("fx/short", 0, false, {});
        // Resuming lifts the mute although the SoundOpen setting is still false, so the switch is
        // read when an effect starts and not held against it later.
        if (c.resume) sm->ResumeAllEffects();
        auto src = Entry(id)->Source;
        EXPECT_EQ(src->mute(), c.muted);
        EXPECT_TRUE(src->isPlaying());  // muted effects still play
    }
    sm->EnableSound(false);
    for (auto& e : sm->SystemEffects->activeList) EXPECT_TRUE(e->Source->mute());
    // Music follows its own switch.
    Set("MusicOpen", false);
    sm->PlayMusic("music/a", 0, true);
    EXPECT_TRUE(sm->MusicObject->mute());
}

TEST_F(SoundManagerTest, ABadVolumeSettingPlaysAtOneBeforeAnythingStarts) {
    struct Case { VeltoEngine::Value value; bool registered; float want; bool error; };
    const Case cases[] = {
        {std::string("0.5"), true, 0.5f, false},
        {std::string("loud"), true, 1.0f, true},
        {std::string("1.7"), true, 1.0f, true},
        {std::string(""), true, 1.0f, true},
        {VeltoEngine::Value{}, false, 1.0f, true},
    };
    for (const Case& c : cases) {
        // The settings are reloaded from an empty document for each case, which is why SoundOpen
        // has to be set again.
        settings->LoadFromText("<Settings/>", nullptr);
        Set("SoundOpen", true);
        if (c.registered) Set("EffectVolume", c.value);
        log.Clear();
        const int before = sm->CurrentEffectID;
        const int id = sm->PlayEffect("fx/short", 0, false, {});
        // CurrentEffectID is the id to be given next, so equality shows that a bad volume neither
        // refuses the effect nor costs an extra id.
        EXPECT_EQ(id, before);
        EXPECT_FLOAT_EQ(Entry(id)->Source->volume(), c.want);
        EXPECT_EQ(log.Contains(engine::LogLevel::Error, "EffectVolume"), c.error);
    }
}

TEST_F(SoundManagerTest, EffectLengthRoundsUpToWholeSeconds) {
    struct Case { const char* path; int want; };
    for (const Case& c : {Case{"fx/short", 3}, Case{"fx/two", 2}, Case{"Mp3/click", 1}, Case{"fx/long", 10}}) {
        const int id = sm->PlayEffect(c.path, 0, false, {});
        EXPECT_EQ(sm->getEffectLength(id), c.want) << c.path;
    }
    EXPECT_EQ(sm->getEffectLength(999), 0);
    EXPECT_EQ(SoundManager::RoundUpSeconds(0), 0);
}

TEST_F(SoundManagerTest, TheFullPoolRefusesWithMinusOne) {
    sm->EffectPoolCap = 3;
    // These effects loop, so no sweep can free a place and the next call has to be refused.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(sm->PlayEffect("fx/long", 0, true, {}), i);
    EXPECT_EQ(sm->PlayEffect("fx/long", 0, true, {}), -1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "effect pool full"));
    EXPECT_EQ(sm->CurrentEffectID, 4);
    // The setting overrides the field; an expired entry makes room.
    Set("EffectPoolCap", int32_t(4));
    EXPECT_EQ(sm->PlayEffect("fx/short", 0, false, {}), 4);
    EXPECT_EQ(sm->PlayEffect("fx/short", 0, false, {}), -1);
    // 160 steps make 3.2 s, enough for the one-shot to expire but short of the 10 s sweep. The
    // next call therefore has to clear expired entries itself before it counts the pool.
    Step(0.02, 160);
    EXPECT_EQ(sm->PlayEffect("fx/short", 0, false, {}), 5);
    // Every pooled effect got a mixer channel of its own.
    EXPECT_GE(audio.mixer().effectChannels(), 5);
    for (auto& e : sm->SystemEffects->activeList) EXPECT_TRUE(e->Source->isPlaying());
}

TEST_F(SoundManagerTest, StopEffectAndRemoveAllEffectThenAFreshPool) {
    const int id = sm->PlayEffect("fx/long", 0, true, {});
    sm->StopEffect(id);
    EXPECT_TRUE(log.Contains("StopEffect2 id: " + std::to_string(id)));
    auto e = Entry(id);
    ASSERT_TRUE(e);  // stays active until swept
    EXPECT_FALSE(e->Source->isPlaying());
    // Looping effects are never swept, so a stopped effect must lose its loop flag or it would
    // hold its place in the pool for good.
    EXPECT_FALSE(e->Source->loop);
    log.Clear();
    sm->StopEffect(42);
    EXPECT_TRUE(log.Contains("StopEffect id: 42"));
    EXPECT_FALSE(log.Contains("StopEffect2"));
    sm->RemoveAllEffect();
    EXPECT_FALSE(sm->SystemEffects);
    // The pool is made again on demand, but the id counter carries on, so an old id cannot come to
    // mean a new effect.
    EXPECT_EQ(sm->PlayEffect("fx/short", 0, false, {}), id + 1);
    EXPECT_TRUE(sm->SystemEffects);
}

TEST_F(SoundManagerTest, PlayMusicSwitchesOnTheSameSourceAndResumesWhereItPaused) {
    sm->PlayMusic("music/a", 0, true);
    auto* src = sm->MusicObject.get();
    ASSERT_TRUE(src);
    EXPECT_EQ(src->gameObject()->name(), "MusicObject");
    EXPECT_EQ(src->clip->name(), "a");
    EXPECT_FLOAT_EQ(src->volume(), 0.25f);
    EXPECT_TRUE(src->isPlaying());
    sm->PlayMusic(8u, 0, false);  // by id: music/b
    EXPECT_EQ(sm->MusicObject.get(), src);
    EXPECT_EQ(src->clip->name(), "b");
    EXPECT_FALSE(src->loop);
    sm->PlayMusic("", 0, true);  // equal to CurrentMusicPath: ignored
    EXPECT_EQ(src->clip->name(), "b");

    Step(1.0 / 60, 60);
    sm->PauseMusic();
    const double at = src->time();
    EXPECT_GT(at, 0.9);
    Step(1.0 / 60, 30);
    EXPECT_DOUBLE_EQ(src->time(), at);
    // Enabling the music also resumes it from the paused position: 30 frames at 60 a second add
    // the half second checked below.
    sm->EnableMusic(true);
    Step(1.0 / 60, 30);
    EXPECT_NEAR(src->time(), at + 0.5, 0.02);
    sm->SetMusicVolume(0.75f);
    EXPECT_FLOAT_EQ(src->volume(), 0.75f);
    sm->StopBackground();
    EXPECT_FALSE(src->isPlaying());
    sm->PlayMusic("nothing/here", 0, true);  // no clip: the source plays nothing
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(SoundManagerTest, TheExtraChannelFetchesAClipAndGuardsWithoutOne) {
    EXPECT_FALSE(sm->GetDownSoundIsPlaying());
    EXPECT_EQ(sm->getSoundLength(), 0.0f);
    auto handle = sm->startPayTelSound("sounds/pay.wav");
    // The fetch runs over several frames, so the loop gives it up to five and stops early when it
    // is done.
    for (int i = 0; i < 5 && handle.Running(); ++i) Step(0.02);
    EXPECT_TRUE(sm->GetDownSoundIsPlaying());
    EXPECT_NEAR(sm->getSoundLength(), 1.5f, 1e-3);
    EXPECT_FLOAT_EQ(sm->audio_exp->volume(), 0.5f);  // the effect volume
    EXPECT_TRUE(log.Contains("时长："));
    EXPECT_EQ(sm->CurrentEffectID, 1);  // took no effect id
    sm->StopDownSound();
    EXPECT_FALSE(sm->GetDownSoundIsPlaying());

    // This file exists but holds no audio, so it is the decoding that fails and not the lookup.
    handle = sm->startPayTelSound("sounds/bad.mp3");
    for (int i = 0; i < 5 && handle.Running(); ++i) Step(0.02);
    EXPECT_FALSE(sm->audio_exp->clip);  // a failed fetch leaves it empty
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "startPayTelSound"));

    // Each of these paths is turned down before a fetch starts, so the returned handle is not
    // running.
    for (const char* unsafe : {"../x.mp3", "/etc/passwd", "a\\b.mp3", "http://evil/x.mp3", ""}) {
        EXPECT_FALSE(sm->startPayTelSound(unsafe).Running()) << unsafe;
    }
    sm->PlayDownSound(clips["fx/short"]);
    EXPECT_TRUE(sm->GetDownSoundIsPlaying());
    // A clip handed over directly plays at full volume, not at the 0.5 that the fetched sound took
    // from the settings.
    EXPECT_FLOAT_EQ(sm->audio_exp->volume(), 1.0f);
    sm->audio_exp = nullptr;  // Lua set it to none: the calls do nothing
    sm->PlayDownSound(clips["fx/short"]);
    sm->StopDownSound();
    EXPECT_FALSE(sm->GetDownSoundIsPlaying());
    EXPECT_EQ(sm->getSoundLength(), 0.0f);
}

TEST_F(SoundManagerTest, TerminateUnloadsThePoolAndTheMusic) {
    sm->PlayEffect("fx/long", 0, true, {});
    sm->PlayMusic("music/a", 0, true);
    sm->OnTerminate();
    EXPECT_FALSE(sm->MusicObject);
    // Unlike RemoveAllEffect, termination keeps the pool object and only empties it. The zero
    // voices show that the looping effect and the music also left the mixer.
    EXPECT_TRUE(sm->SystemEffects->activeList.empty());
    EXPECT_EQ(audio.mixer().ActiveVoices(), 0);
}

}  // namespace
