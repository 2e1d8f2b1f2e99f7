// Sounds we encode read back through the audio system's decoder: MP3, OGG
// and WAV, with their length and pitch.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/bundle/Asset.h"
#include "engine/core/EngineFixture.h"
#include "engine/video/SoundFile.h"

using namespace engine;

TEST(SoundFile, EncodedSoundsDecodeWithTheirLengthAndPitch) {
    velto_test::EngineFixture f;
    audio::AudioSystem system(f.engine);
    velto_test::TempDir dir;
    for (const char* ext : {"wav", "mp3", "ogg"}) {
        const std::string path = (dir.path() / (std::string("tone.") + ext)).string();
        std::string why;
        ASSERT_TRUE(video::WriteSoundFile(path, audio::Tone(440, 1.0), &why)) << why;
        // The clip is given the encoded bytes in memory, so the decoder works without the file's
        // path.
        auto clip = std::make_shared<AudioClip>("tone", ext, velto_test::TempDir::Read(path));
        auto sound = system.Sound(*clip);
        // ASSERT ends the test here on a failed decode, since the next lines read through the
        // pointer.
        ASSERT_TRUE(sound) << ext;
        EXPECT_NEAR(sound->length(), 1.0, 0.08) << ext;  // encoders pad a little
        EXPECT_NEAR(audio::DominantFrequency(sound->samples, audio::kRate, 2, 400, 480), 440, 2) << ext;
    }
    std::string why;
    // An ending the writer does not support and a directory that does not exist must both be
    // reported by returning false. The tone is only 0.1 s long because no sound is read back.
    EXPECT_FALSE(video::WriteSoundFile((dir.path() / "tone.flac").string(), audio::Tone(440, 0.1), &why));
    EXPECT_FALSE(video::WriteSoundFile((dir.path() / "no/such/dir/tone.mp3").string(), audio::Tone(440, 0.1), &why));
}
