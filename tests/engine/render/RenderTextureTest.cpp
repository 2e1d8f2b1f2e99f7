/*
 * Checks the pool behind temporary render textures: a released image is handed out again for a
 * request of the same size, depth and format, and is freed after enough idle frames. The pool is
 * static and outlives a test, so the fixture empties it afterwards, and counts are compared with a
 * value read beforehand.
 */
#include "engine/render/RenderTexture.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct RenderTextureTest : ::testing::Test {
    ~RenderTextureTest() override { RenderTexture::ReleaseAll(); }
};

TEST_F(RenderTextureTest, ReleasedImagesAreHandedOutAgainBySizeAndFormat) {
    RenderTexture::ReleaseAll();
    const size_t before = RenderTexture::takenCount();
    auto a = RenderTexture::GetTemporary(142, 80);
    auto b = RenderTexture::GetTemporary(142, 80);
    EXPECT_NE(a, b);
    EXPECT_EQ(RenderTexture::takenCount(), before + 2);
    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(RenderTexture::GetTemporary(142, 80), a);        // same key: same image
    // a is taken again, so b is now the one free image, and the requests below could get it only
    // if part of the key were ignored.
    RenderTexture::ReleaseTemporary(b);
    EXPECT_NE(RenderTexture::GetTemporary(142, 80, 16), b);    // other depth: another
    EXPECT_NE(RenderTexture::GetTemporary(80, 142), b);        // other size: another
    // Naming the format Default makes a different key from leaving the format out, so b is not
    // reused.
    auto c = RenderTexture::GetTemporary(142, 80, 0, RenderTextureFormat::Default);
    EXPECT_NE(c, b);
    RenderTextureDesc d;
    ASSERT_TRUE(RenderTexture::Describe(*c, d));
    EXPECT_EQ(d.format, RenderTextureFormat::Default);
    EXPECT_EQ(d.width, 142);
    EXPECT_FALSE(RenderTexture::Describe(*Texture::Create(2, 2), d));
}

TEST_F(RenderTextureTest, DoubleAndForeignReleasesAreHarmless) {
    auto a = RenderTexture::GetTemporary(5, 5);
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(Texture::Create(5, 5));
    RenderTexture::ReleaseTemporary(nullptr);
    auto b = RenderTexture::GetTemporary(5, 5);
    auto c = RenderTexture::GetTemporary(5, 5);
    EXPECT_EQ(b, a);
    EXPECT_NE(c, a);  // a was not listed free twice
}

TEST_F(RenderTextureTest, IdleImagesAreFreedAfterSomeFrames) {
    RenderTexture::ReleaseAll();
    auto a = RenderTexture::GetTemporary(7, 3);
    RenderTexture::ReleaseTemporary(a);
    const size_t free = RenderTexture::freeCount();
    EXPECT_GE(free, 1u);
    // The <= runs kIdleFrames + 1 frames, one past the limit.
    for (int i = 0; i <= RenderTexture::kIdleFrames; ++i) RenderTexture::EndFrame();
    EXPECT_EQ(RenderTexture::freeCount(), free - 1);
    // A width of 0 is raised to 1, as the description below shows.
    auto kept = RenderTexture::Create(0, 4, 16);
    RenderTextureDesc d;
    ASSERT_TRUE(RenderTexture::Describe(*kept, d));
    EXPECT_EQ(d.width, 1);
    EXPECT_EQ(d.depthBits, 16);
}

}  // namespace
