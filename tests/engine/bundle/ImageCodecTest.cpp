/*
 * Checks encoding and decoding of pictures as PNG and JPEG. Checker makes a source image with
 * known pixels, which is encoded, recognised by its bytes and decoded again. PNG must return each
 * byte, JPEG only the size and a close colour. Broken input has to fail with a reason and an empty
 * bitmap.
 */
#include "engine/bundle/ImageCodec.h"

#include <gtest/gtest.h>

namespace {

// Red alternates in squares of four pixels, while green and blue rise by 8 per column and row.
// Pixel (5, 0) gives 5 / 4 + 0 = 1, so it is on: red 250, green 40, blue 0. Sides up to 32 keep
// the ramps within a byte (31 * 8 = 248).
engine::Bitmap Checker(int w, int h) {
    engine::Bitmap img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
            const bool on = ((x / 4) + (y / 4)) % 2;
            p[0] = on ? 250 : 10;
            p[1] = static_cast<uint8_t>(x * 8);
            p[2] = static_cast<uint8_t>(y * 8);
            p[3] = 255;
        }
    return img;
}

TEST(ImageCodecTest, PngRoundTripIsExact) {
    auto img = Checker(16, 8);
    // Byte 3 is the first pixel's alpha; Checker sets 255 everywhere, so without this a lost alpha
    // channel would go unnoticed.
    img.rgba[3] = 7;  // alpha survives
    std::string png, error;
    ASSERT_TRUE(engine::EncodePng(img, png, &error)) << error;
    EXPECT_EQ(engine::DetectImageFormat(png), engine::ImageFormat::Png);
    engine::Bitmap back;
    ASSERT_TRUE(engine::DecodeImage(png, back, &error)) << error;
    EXPECT_EQ(back.width, 16);
    EXPECT_EQ(back.height, 8);
    EXPECT_EQ(back.rgba, img.rgba);
}

TEST(ImageCodecTest, JpegRoundTripKeepsSizeAndApproximateColour) {
    auto img = Checker(32, 16);
    for (size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i] = 128;  // smooth: JPEG blurs hard edges
    std::string jpg, error;
    ASSERT_TRUE(engine::EncodeJpeg(img, jpg, 90, &error)) << error;
    EXPECT_EQ(engine::DetectImageFormat(jpg), engine::ImageFormat::Jpeg);
    engine::Bitmap back;
    ASSERT_TRUE(engine::DecodeImage(jpg, back, &error)) << error;
    ASSERT_EQ(back.width, 32);
    ASSERT_EQ(back.height, 16);
    long diff = 0;
    for (size_t i = 0; i < img.rgba.size(); ++i) diff += std::abs(int(img.rgba[i]) - int(back.rgba[i]));
    // The mean runs over all four channels, and the integer division rounds down, so any average
    // below 6 passes.
    EXPECT_LT(diff / long(img.rgba.size()), 6);
    EXPECT_EQ(back.rgba[3], 255);
}

TEST(ImageCodecTest, BadBytesFailWithAReason) {
    std::string png, jpg;
    ASSERT_TRUE(engine::EncodePng(Checker(8, 8), png));
    ASSERT_TRUE(engine::EncodeJpeg(Checker(8, 8), jpg));
    // A PNG header claiming a picture far above the cap.
    std::string huge = png;
    // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte chunk type,
    // hence 16. The width of 8 becomes 0x7f000008.
    huge[16] = 0x7f;  // width, big-endian, first byte
    const std::string cases[] = {"", "hello", png.substr(0, png.size() / 2), jpg.substr(0, 40), huge,
                                 std::string("\xFF\xD8\xFF") + std::string(64, '\0')};
    for (auto& bytes : cases) {
        engine::Bitmap out;
        std::string error;
        EXPECT_FALSE(engine::DecodeImage(bytes, out, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(out.empty());
    }
}

TEST(ImageCodecTest, EncodeRefusesInconsistentImages) {
    engine::Bitmap img = Checker(4, 4);
    // Leaves 63 bytes where a 4 by 4 picture needs 64.
    img.rgba.pop_back();
    std::string out, error;
    EXPECT_FALSE(engine::EncodeJpeg(img, out, 75, &error));
    EXPECT_FALSE(engine::EncodePng(engine::Bitmap{}, out, &error));
}

}  // namespace
