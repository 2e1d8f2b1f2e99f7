/*
 * Draws small pictures and probes single pixels to check where each shape is opaque and where it
 * is clear. It also sends one picture through PNG encoding and decoding, and checks that sizes and
 * turns out of range are refused with a reason.
 */
#include "tools/pack/Pictures.h"

#include <gtest/gtest.h>

namespace {

using velto::pack::DrawPicture;
using velto::pack::PictureSpec;

// Pixels are stored row by row, four bytes each with alpha last: (20, 20) in a 40 wide picture is
// byte (20 * 40 + 20) * 4 + 3 = 3283.
int AlphaAt(const engine::Bitmap& b, int x, int y) { return b.rgba[(size_t(y) * size_t(b.width) + size_t(x)) * 4 + 3]; }

PictureSpec Spec(PictureSpec::Shape shape, double turn = 0.0) {
    PictureSpec s;
    s.shape = shape;
    s.width = s.height = 40;
    s.turn = turn;
    return s;
}

}  // namespace

// Rows run top first; (20, 20) is the middle, the radius is 19.
TEST(Pictures, EachShapeCoversWhereItShouldAndLeavesTheRestClear) {
    struct Case { const char* what; PictureSpec spec; int x, y; bool opaque; };
    // The diagonal probes lie 12 across and 12 down or up from the middle, about 17 away, so
    // inside the radius of 19 and on the ring's band. Half a turn swaps gap and band. A quarter
    // turn shows the coin edge on, so the pixel 12 to the right is clear while the middle stays
    // opaque.
    const std::vector<Case> cases = {
        {"disc middle", Spec(PictureSpec::Shape::Disc), 20, 20, true},
        {"disc corner", Spec(PictureSpec::Shape::Disc), 1, 1, false},
        {"ring hole", Spec(PictureSpec::Shape::Ring), 20, 20, false},
        {"ring band, lower left", Spec(PictureSpec::Shape::Ring), 20 - 12, 20 + 12, true},
        {"ring gap, upper right", Spec(PictureSpec::Shape::Ring), 20 + 12, 20 - 12, false},
        {"ring turned a half: gap lower left", Spec(PictureSpec::Shape::Ring, 0.5), 20 - 12, 20 + 12, false},
        {"ring turned a half: band upper right", Spec(PictureSpec::Shape::Ring, 0.5), 20 + 12, 20 - 12, true},
        {"coin face on", Spec(PictureSpec::Shape::Coin), 20 + 12, 20, true},
        {"coin edge on", Spec(PictureSpec::Shape::Coin, 0.25), 20 + 12, 20, false},
        {"coin edge on, middle", Spec(PictureSpec::Shape::Coin, 0.25), 20, 20, true},
    };
    for (const Case& c : cases) {
        engine::Bitmap b;
        ASSERT_TRUE(DrawPicture(c.spec, b)) << c.what;
        ASSERT_EQ(b.width, 40);
        if (c.opaque) EXPECT_GT(AlphaAt(b, c.x, c.y), 200) << c.what;
        else EXPECT_EQ(AlphaAt(b, c.x, c.y), 0) << c.what;
    }
}

TEST(Pictures, APictureEncodesAndDecodesAsPng) {
    PictureSpec spec = Spec(PictureSpec::Shape::Disc);
    spec.rgba[0] = 250, spec.rgba[1] = 200, spec.rgba[2] = 40, spec.rgba[3] = 255;
    engine::Bitmap b, back;
    std::string png, why;
    ASSERT_TRUE(DrawPicture(spec, b));
    ASSERT_TRUE(engine::EncodePng(b, png, &why)) << why;
    ASSERT_TRUE(engine::DecodeImage(png, back, &why)) << why;
    EXPECT_EQ(back.rgba, b.rgba);
    // The round trip alone would also pass for a blank picture, so this checks that the red value
    // of the middle pixel is the one asked for.
    EXPECT_EQ(b.rgba[(20 * 40 + 20) * 4 + 0], 250);
}

TEST(Pictures, SizesAndTurnsOutOfRangeAreRefused) {
    engine::Bitmap b;
    std::string why;
    PictureSpec spec;
    spec.width = 0;
    EXPECT_FALSE(DrawPicture(spec, b, &why));
    EXPECT_NE(why.find("4096"), std::string::npos);
    spec.width = 4097;
    EXPECT_FALSE(DrawPicture(spec, b, &why));
    // Puts the width back in range, so that the turn is the only thing left to refuse.
    spec.width = 8;
    spec.turn = 1.5;
    EXPECT_FALSE(DrawPicture(spec, b, &why));
    EXPECT_NE(why.find("turn"), std::string::npos);
}
