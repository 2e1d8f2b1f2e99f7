// The mixer, sources and clips on the null backend: the mix is pulled on
// the engine clock, so every expectation is exact to the sample.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "TempDir.h"
#include "engine/audio/AudioClipRequest.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/bundle/Asset.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

using namespace engine;
using namespace engine::audio;

namespace {

// The tone is encoded as a WAV file in memory, so playing it goes through the decoder too. At full
// volume the default amplitude should give a peak of 0.5 in the capture.
std::shared_ptr<AudioClip> WavClip(double hz, double seconds, double amplitude = 0.5) {
    return std::make_shared<AudioClip>("tone", "wav", EncodeWav(Tone(hz, seconds, amplitude)));
}

// The samples are interleaved: one 16-bit value per channel for each frame, left then right.
struct Captured {
    std::vector<int16_t> samples;
    int rate = 0, channels = 0;
};

// The order of the members matters. The directory gives the path that the system captures to, and
// the system is built on the fixture's engine; being last, it is destroyed first, while both still
// exist.
class AudioSystemTest : public ::testing::Test {
protected:
    velto_test::EngineFixture f;
    velto_test::TempDir dir;
    std::string wav = (dir.path() / "mix.wav").string();
    std::unique_ptr<AudioSystem> system =
        std::make_unique<AudioSystem>(f.engine, AudioOptions{.backend = Backend::Null, .capturePath = wav});

    // A blend of 0 makes the source flat, so its position has no effect on the level unless a test
    // turns that on.
    AudioSource* Source(const std::shared_ptr<AudioClip>& clip) {
        auto* s = f.world.CreateObject("src")->AddComponent<AudioSource>();
        s->clip = clip;
        s->spatialBlend = 0;
        return s;
    }
    // The system must go first, which ends the capture, before the file is read. After this call
    // the test can no longer use the system.
    Captured Finish() {
        system.reset();
        Captured c;
        std::string why;
        EXPECT_TRUE(ReadWav(wav, c.samples, c.rate, c.channels, &why)) << why;
        return c;
    }
    // Gives the loudest sample of either channel between two times in seconds, as a share of full
    // scale. The time is cut to a whole frame before doubling for stereo, so the window starts on
    // a left sample. A window beyond the end of the capture holds nothing and gives 0.
    static double Peak(const Captured& c, double from, double to) {
        int peak = 0;
        for (size_t i = size_t(from * c.rate) * 2; i < std::min(c.samples.size(), size_t(to * c.rate) * 2); ++i)
            peak = std::max(peak, std::abs(int(c.samples[i])));
        return peak / 32767.0;
    }
};

TEST_F(AudioSystemTest, ClipLengthComesFromTheDecodedSound) {
    ASSERT_TRUE(system->decoderOpen());
    EXPECT_NEAR(system->Length(*WavClip(440, 2.2)), 2.2, 1e-3);
    ScopedLogCapture log;
    // Bytes that can't be decoded give a length of 0 and an error that names the clip, not an
    // exception.
    auto bad = std::make_shared<AudioClip>("junk", "mp3", std::string(300, 'x'));
    EXPECT_EQ(system->Length(*bad), 0.0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "junk"));
    auto empty = std::make_shared<AudioClip>("empty", "wav", "");
    EXPECT_EQ(system->Length(*empty), 0.0);
}

// A WAV whose header claims far more than the file holds (the reader would
// allocate the claim) plays what it holds.
TEST_F(AudioSystemTest, ATruncatedWavWhoseHeaderClaimsGigabytesDecodesWhatItHolds) {
    std::string wav = EncodeWav(Tone(440, 0.4));
    const size_t data = wav.find("data");
    ASSERT_NE(data, std::string::npos);
    // Overwrites the RIFF size and the data chunk size with 0xC0000000, low byte first, a claim of
    // 3 GiB. The explicit length of 4 is needed because the bytes begin with zeros, which would
    // end a plain C string.
    for (size_t at : {size_t(4), data + 4}) wav.replace(at, 4, std::string("\x00\x00\x00\xc0", 4));
    // Keeps the header, the 8 bytes of the chunk's tag and size, and 0.2 s of frames at 4 bytes
    // each (two 16-bit channels). Half of the 0.4 s tone is left.
    wav.resize(data + 8 + size_t(0.2 * kRate) * 4);
    std::string why;
    auto sound = DecodeSound({reinterpret_cast<const uint8_t*>(wav.data()), wav.size()}, &why);
    ASSERT_TRUE(sound) << why;
    EXPECT_NEAR(sound->length(), 0.2, 1e-3);
}

TEST_F(AudioSystemTest, DelayedPlayStartsAtItsSampleAndTheMixFollowsTheEngineClock) {
    auto* s = Source(WavClip(440, 0.5));
    s->PlayDelayed(0.25);
    // A source waiting for its delay already counts as playing.
    EXPECT_TRUE(s->isPlaying());
    f.Step(0.05, 20);  // one second
    EXPECT_FALSE(s->isPlaying());
    const Captured c = Finish();
    EXPECT_EQ(c.rate, kRate);
    EXPECT_EQ(c.channels, 2);
    EXPECT_EQ(c.samples.size(), size_t(kRate) * 2);  // exactly the engine's second
    // The tone fills 0.25 to 0.75 s. The windows stop just short of those edges, so silence must
    // be exact on both sides.
    EXPECT_EQ(Peak(c, 0.0, 0.249), 0.0);
    EXPECT_NEAR(Peak(c, 0.26, 0.74), 0.5, 0.01);
    EXPECT_EQ(Peak(c, 0.751, 1.0), 0.0);
    // Indexes count values, two per frame: kRate / 2 values are 0.25 s and kRate * 3 / 2 are 0.75
    // s, exactly the part that sounds.
    std::vector<int16_t> sounding(c.samples.begin() + kRate / 2, c.samples.begin() + kRate * 3 / 2);
    EXPECT_NEAR(DominantFrequency(sounding, kRate, 2), 440, 2);
}

TEST_F(AudioSystemTest, MuteVolumePauseAndLoop) {
    auto* s = Source(WavClip(300, 0.2));
    s->loop = true;
    s->SetVolume(0.5f);
    s->Play();
    f.Step(0.1, 5);  // 0 .. 0.5: half volume, looping past the clip's end
    s->SetMute(true);
    f.Step(0.1, 5);  // 0.5 .. 1.0: muted but still playing
    EXPECT_TRUE(s->isPlaying());
    s->SetMute(false);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    f.Step(0.1, 5);  // 1.0 .. 1.5: paused
    s->UnPause();
    s->SetVolume(7.0f);  // clamped to 1
    f.Step(0.1, 5);  // 1.5 .. 2.0: full volume
    s->Stop();
    f.Step(0.1, 2);
    const Captured c = Finish();
    // Amplitude 0.5 at volume 0.5 peaks at 0.25. Each window keeps 10 ms away from the moments
    // where the state changes.
    EXPECT_NEAR(Peak(c, 0.0, 0.49), 0.25, 0.01);
    EXPECT_NEAR(Peak(c, 0.3, 0.49), 0.25, 0.01);  // the loop came round
    EXPECT_EQ(Peak(c, 0.51, 0.99), 0.0);
    EXPECT_EQ(Peak(c, 1.01, 1.49), 0.0);
    EXPECT_NEAR(Peak(c, 1.51, 1.99), 0.5, 0.01);
    EXPECT_EQ(Peak(c, 2.01, 2.2), 0.0);
}

TEST_F(AudioSystemTest, EffectChannelsRunOutAndTheMusicChannelIsApart) {
    // Two effect channels for three effect sources: the third Play is refused, not queued. Music
    // doesn't draw on these channels, and stopping a source frees its channel at once, without a
    // step.
    system->mixer().AllocateChannels(2);
    auto clip = WavClip(500, 1.0);
    auto* a = Source(clip);
    auto* b = Source(clip);
    auto* c = Source(clip);
    auto* music = Source(clip);
    music->group = AudioMixer::Group::Music;
    a->Play();
    b->Play();
    c->Play();
    music->Play();
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(b->isPlaying());
    EXPECT_FALSE(c->isPlaying());
    EXPECT_TRUE(music->isPlaying());
    a->Stop();
    c->Play();
    EXPECT_TRUE(c->isPlaying());
}

TEST_F(AudioSystemTest, SpatialSourcesRollOffWithDistance) {
    auto* s = Source(WavClip(400, 1.0, 0.8));
    s->spatialBlend = 1;
    s->minDistance = 30;
    s->maxDistance = 800;
    // The level falls as minDistance over distance: 30 / 120 = 0.25, and 0.8 * 0.25 gives the
    // expected peak of 0.2.
    s->transform()->SetPosition({120, 0, 0});  // a quarter of the volume
    s->Play();
    f.Step(0.1, 5);
    const Captured c = Finish();
    EXPECT_NEAR(Peak(c, 0.1, 0.4), 0.2, 0.01);
}

TEST_F(AudioSystemTest, ClipRequestsReadFilesAndFailOnMissingOrBadOnes) {
    const auto good = dir.path() / "tone.wav";
    velto_test::TempDir::Write(good, EncodeWav(Tone(440, 0.3)));
    const auto bad = dir.path() / "bad.mp3";
    velto_test::TempDir::Write(bad, "ID3nothing");

    struct Case { std::string location; bool ok; };
    for (const Case& k : {Case{good.string(), true}, Case{bad.string(), false},
                          Case{(dir.path() / "none.mp3").string(), false}}) {
        auto reply = std::make_shared<ClipReply>();
        auto handle = f.engine.tasks().Start(RequestAudioClip(k.location, reply));
        // The request runs as an engine task and moves on only while the engine steps. The limit
        // of five frames makes a stuck request fail the test instead of hanging it.
        for (int i = 0; i < 5 && handle.Running(); ++i) f.Step(0.02);
        EXPECT_FALSE(handle.Running());
        // A finished reply has either a clip or an error text, not both and not neither.
        EXPECT_EQ(reply->clip != nullptr, k.ok) << k.location << ": " << reply->error;
        EXPECT_EQ(reply->error.empty(), k.ok) << k.location;
        if (k.ok) {
            EXPECT_NEAR(system->Length(*reply->clip), 0.3, 1e-3);
        }
    }
}

// The result is lower case and leaves out a URL's query. A dot in a directory name is not an
// extension, so the last case is empty.
TEST(SoundFormat, IsTheNamesExtension) {
    EXPECT_EQ(SoundFormatOf("http://h/a/b.MP3?x=1"), "mp3");
    EXPECT_EQ(SoundFormatOf("/app.zip!assets/s/c.ogg"), "ogg");
    EXPECT_EQ(SoundFormatOf("/a.b/noext"), "");
}

}  // namespace
