/*
 * Tests text with clickable links and inline images, and the line-by-line reveal of a text under a
 * mask. SetText converts the markup at once, but the link boxes and line bounds come from the
 * canvas update, so a Step has to come before they are read or clicked. Clicks go through a manual
 * pointer source: press, move and release take a frame apiece, and the link's name arrives through
 * a listener. The mask takes the same route, waiting for the bounds of its new text before it
 * moves.
 */
#include "host/ui/SuperText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/UiFixture.h"
#include "host/ui/BuiltinSprites.h"
#include "host/ui/TextMask.h"

namespace {

// The two links differ in colour but share a click colour that neither of them uses, so green in
// the output can only mean a pressed link.
const char* kMarkup =
    "看<a href=one color=#ff0000 click_color=#00ff00>first</a> and <a href=two color=#0000ff click_color=#00ff00>second</a>";

// The pointer source is declared first because the event system is built on it, and the canvas
// comes before the text that is placed on it.
struct SuperTextTest : ::testing::Test, velto_test::UiFixture {
    std::shared_ptr<engine::ManualPointerSource> pointer = std::make_shared<engine::ManualPointerSource>();
    engine::EventSystem* events = Events(pointer);
    engine::GameObject* canvas = MakeCanvas("Canvas");
    SuperText* text = Box("Rich", canvas, {0, 0}, {400, 100})->AddComponent<SuperText>();
    std::vector<std::string> clicks;

    SuperTextTest() {
        text->fontSize = 20;
        text->m_OnHrefClick->AddListener([this](std::string name) { clicks.push_back(name); });
    }
    // The screen point at the centre of a link's first box (overlay: the
    // text's local space plus its world position).
    glm::vec2 At(int link) const {
        // at() throws when the link or its box is missing, which happens if no Step has run since
        // SetText.
        const auto& b = text->m_HrefInfos.at(static_cast<size_t>(link)).boxes.at(0);
        return glm::vec2(text->transform()->position()) + b.center();
    }
    // A frame follows each change, so the event system sees the press, the move and the release as
    // separate states.
    void PressRelease(glm::vec2 down, glm::vec2 up) {
        pointer->Press(0, down);
        Step(0.02);
        pointer->Move(0, up);
        Step(0.02);
        pointer->Release(0);
        Step(0.02);
    }
};

TEST_F(SuperTextTest, LinksHaveHitAreasAndAClickNeedsPressAndReleaseOnOneLink) {
    text->SetText(kMarkup);
    EXPECT_EQ(text->OrignText(), kMarkup);
    // Conversion needs no frame: the tags are already replaced when SetText returns, and the
    // markup as written stays readable through OrignText.
    EXPECT_EQ(text->text(), "看<color=#ff0000>first</color> and <color=#0000ff>second</color>");
    Step(0.02);  // the canvas update measures the links, no frame drawn
    ASSERT_EQ(text->m_HrefInfos.size(), 2u);
    ASSERT_EQ(text->m_HrefInfos[0].boxes.size(), 1u);
    ASSERT_EQ(text->m_HrefInfos[1].boxes.size(), 1u);
    const auto& b0 = text->m_HrefInfos[0].boxes[0];
    const auto& b1 = text->m_HrefInfos[1].boxes[0];
    EXPECT_GT(b0.width, 20);
    EXPECT_GT(b1.xMin(), b0.xMax());  // "second" lies right of "first"
    EXPECT_EQ(text->HitLocal(b0.center())->name, "one");
    EXPECT_EQ(text->HitLocal({b0.xMin() - 30, b0.center().y}), nullptr);  // the plain character before it

    const glm::vec2 one = At(0), two = At(1);
    // Pressing one link and releasing on another counts as a click on neither.
    PressRelease(one, two);
    EXPECT_TRUE(clicks.empty());
    pointer->Press(0, one);
    Step(0.02);
    // While pressed the link shows its click colour.
    EXPECT_NE(text->text().find("<color=#00ff00>first"), std::string::npos);
    pointer->Release(0);
    Step(0.02);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], "one");
    // The release clears the pressed link and brings its normal colour back, so the converted text
    // changes again.
    EXPECT_EQ(text->m_curClickHrefID, -1);
    EXPECT_NE(text->text().find("<color=#ff0000>first"), std::string::npos);
    PressRelease(two, two);
    EXPECT_EQ(clicks.back(), "two");
}

TEST_F(SuperTextTest, ALinkThatWrapsGetsABoxPerLine) {
    // Ten full-width characters at size 20 come to about 200, which takes two lines in a width of
    // 120.
    dynamic_cast<engine::RectTransform*>(text->transform())->SetSizeDelta({120, 200});
    text->SetText("<a href=w color=red click_color=blue>一二三四五六七八九十</a>");
    Step(0.02);
    ASSERT_EQ(text->m_HrefInfos.size(), 1u);
    EXPECT_EQ(text->m_HrefInfos[0].boxes.size(), 2u);
}

TEST_F(SuperTextTest, QuadTagsUsePooledImagesOverTheirBoxes) {
    // The sprite has to be registered before the text asks for it by name.
    BuiltinSprites::Register("emoji/a", engine::Sprite::FromTexture(engine::Texture::Create(4, 4, engine::Color::White())));
    text->SetText("x<quad name=emoji/a size=24 width=1 />y<quad name=../evil size=24 width=1 />");
    Step(0.02);
    ASSERT_EQ(text->m_ImagesPool.size(), 2u);
    // An entry is the last of a tag's four vertices, 4 x index + 3. The first tag is character 1;
    // the second follows the "x", 37 characters of tag and the "y", so it is character 39.
    EXPECT_EQ(text->m_ImagesVertexIndex, (std::vector<int>{4 * 1 + 3, 4 * 39 + 3}));
    engine::Image* first = text->m_ImagesPool[0].get();
    ASSERT_NE(first->sprite(), nullptr);
    EXPECT_EQ(first->sprite()->name, "emoji/a");
    // A refused name still takes an image from the pool, so images and tags stay matched by index,
    // but it has no sprite.
    EXPECT_EQ(text->m_ImagesPool[1]->sprite(), nullptr);  // ".." is no key
    EXPECT_EQ(first->rectTransform()->sizeDelta(), glm::vec2(24, 24));
    EXPECT_TRUE(first->enabled());
    // The image sits right of the "x" on the first line.
    EXPECT_GT(first->rectTransform()->anchoredPosition().x, -200);
    EXPECT_LT(first->rectTransform()->anchoredPosition().x, -150);
    text->SetText("<quad name=emoji/a size=10 width=1 />");
    // Checked without a Step: SetText itself disables the image it no longer needs and keeps it in
    // the pool for later.
    EXPECT_EQ(text->m_ImagesPool.size(), 2u);
    EXPECT_TRUE(text->m_ImagesPool[0]->enabled());
    EXPECT_FALSE(text->m_ImagesPool[1]->enabled());
    // The sprite registry is static, so the entry would otherwise stay for later tests.
    BuiltinSprites::Clear();
}

struct BoundTextTest : ::testing::Test, velto_test::UiFixture {};

TEST_F(BoundTextTest, OneBoxPerLineAndFlatQuadsWiden) {
    // The component is used without an object, since CalcBounds works from the vertices it is
    // given.
    BoundText t;
    // Two quads on one line, a flat quad (a space), then a quad back at the left: a new line.
    auto quad = [](float x0, float x1, float y0, float y1) {
        // The corners run from top left clockwise, four to a character.
        return std::vector<glm::vec3>{{x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}};
    };
    std::vector<glm::vec3> v;
    for (auto q : {quad(0, 10, 0, 10), quad(10, 20, 0, 10), quad(20, 26, 0, 0), quad(0, 10, -20, -10)})
        v.insert(v.end(), q.begin(), q.end());
    t.CalcBounds(v);
    // The jump of x back from 26 to 0 is what starts the second line.
    ASSERT_EQ(t.TextBounds().size(), 2u);
    EXPECT_FLOAT_EQ(t.TextBounds()[0].size.x, 26);  // 20 wide, widened by the space's 6
    EXPECT_FLOAT_EQ(t.TextBounds()[0].size.y, 10);
    EXPECT_FLOAT_EQ(t.TextBounds()[1].center.y, -15);
    // An empty text has to drop the old boxes and not keep the last result.
    t.CalcBounds({});
    EXPECT_TRUE(t.TextBounds().empty());
}

TEST_F(BoundTextTest, TheMaskRevealsThreeLinesAndEndsOnce) {
    engine::GameObject* canvas = MakeCanvas("Canvas");
    auto* maskGo = Box("Mask", canvas, {0, 0}, {300, 200});
    auto* mask = maskGo->AddComponent<TextMask>();
    auto* text = Box("Text", maskGo, {0, 0}, {300, 200})->AddComponent<BoundText>();
    text->fontSize = 20;
    int ends = 0;
    // Set before speak, so the end of the reveal is counted even for a short text.
    mask->onSpeedEnd = OnSpeakEndFunc([&] { ++ends; });
    mask->speed = 100;
    Step(0.02);
    // The mask is not handed the text; it works on the BoundText below it.
    mask->speak("一\n二\n三");
    EXPECT_TRUE(mask->speaking());
    EXPECT_TRUE(mask->ReqInit());  // waits for the line bounds of the new text
    Step(0.02);
    EXPECT_FALSE(mask->ReqInit());
    ASSERT_EQ(text->TextBounds().size(), 3u);
    const float w = text->TextBounds()[0].size.x;
    ASSERT_GT(w, 0);
    double t = 0;
    // The limit of 60 s ends the loop even if the reveal does not finish.
    while (mask->speaking() && t < 60) {
        Step(0.02);
        t += 0.02;
    }
    EXPECT_EQ(ends, 1);
    // The lines count from 0, so 3 means the last of the three has been passed.
    EXPECT_EQ(mask->curLine(), 3);
    // Each line takes its width over the speed.
    EXPECT_NEAR(t, 3 * w / 100.0, 0.1);
    Step(0.02, 10);
    EXPECT_EQ(ends, 1);
    mask->SetSpeaking(false);  // stopping calls the end once more, as asked
    EXPECT_EQ(ends, 2);
}

}  // namespace
