/*
 * Checks the visual effects of panels: a background material eased in and out, effects spawned by
 * turns on two sides, and a colour effect that reaches the images and texts below an object. The
 * first three tests use a plain UI fixture and advance time in fixed steps, reading the results
 * from materials, child objects and text colours. The last one writes a small content package
 * instead and checks that the colour effect loads its shader from there. Randomness is seeded, so
 * the spawn positions repeat from run to run.
 */
#include "host/ui/PanelEffects.h"

#include <gtest/gtest.h>

#include "engine/render/Shader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFixture.h"
#include "host/resources/ResourcesFixture.h"

namespace {

struct PanelEffectsTest : ::testing::Test, velto_test::UiFixture {
    engine::GameObject* canvas = MakeCanvas("Canvas");
};

TEST_F(PanelEffectsTest, TheBackgroundEasesInAndOutInSixteenFrames) {
    auto* img = ImageBox("Bg", canvas, {0, 0}, {10, 10});
    // The effect writes its distance into this material, so the test can read it back through img.
    img->material = std::make_shared<engine::Material>("bg");
    auto* bg = img->gameObject()->AddComponent<Panel_Bg>();
    bg->img_bg = img->RefAs<engine::Image>();
    Step(0.02);
    bg->SetDefaultMat();  // at 0: nothing to ease out
    EXPECT_FALSE(bg->change1);
    bg->ChangeEffect0();
    int frames = 0;
    // change0 is true while the ease runs. The limit of 100 frames turns an ease that does not end
    // into a failed count instead of a hang.
    while (bg->change0 && frames < 100) {
        Step(0.02);
        ++frames;
    }
    EXPECT_EQ(frames, 16);
    EXPECT_FLOAT_EQ(img->material->GetFloat("_Distance"), 0.003f);
    bg->SetDefaultMat();
    frames = 0;
    while (bg->change1 && frames < 100) {
        Step(0.02);
        ++frames;
    }
    EXPECT_EQ(frames, 16);
    // The fallback of -1 keeps a property that was not written from passing as the 0 expected
    // here.
    EXPECT_EQ(img->material->GetFloat("_Distance", -1), 0.0f);
}

TEST_F(PanelEffectsTest, EffectsSpawnLeftFirstThenRightEverySixSeconds) {
    auto* fxGo = Box("Fx", canvas, {0, 0}, {10, 10});
    auto* fx = fxGo->AddComponent<Panel_BgEffect>();
    fx->Seed(7);
    auto* left = Box("Left", fxGo, {-100, 0}, {100, 50});
    auto* right = Box("Right", fxGo, {100, 0}, {100, 50});
    fx->rt_leftEffectBg = left->transform()->RefAs<engine::RectTransform>();
    fx->rt_rightEffectBg = right->transform()->RefAs<engine::RectTransform>();
    engine::TemplateNode spark;
    spark.name = "spark";
    // effectType is an index into this list: 0 picks the single entry, while -1 and 5 lie outside
    // it on either side.
    fx->pfb_effect.push_back(std::make_shared<engine::GameObjectTemplate>("spark", spark));
    fx->effectType = -1;
    // 70 steps of 0.1 s make 7 s, longer than the six-second period, so a spawn would have shown
    // up by now if -1 allowed one.
    Step(0.1, 70);
    EXPECT_TRUE(left->children().empty());
    fx->effectType = 0;
    Step(0.1);
    ASSERT_EQ(left->children().size(), 1u);
    EXPECT_EQ(left->children()[0]->name(), "_effect");
    EXPECT_TRUE(right->children().empty());
    // The right side follows half a period behind the left: 30 steps of 0.1 s are 3 s.
    Step(0.1, 30);
    EXPECT_EQ(right->children().size(), 1u);
    const glm::vec3 at = left->children()[0]->transform()->localPosition;
    // A spawn lies within its own area around the centre. The area is 100 by 50, so the offsets
    // reach at most 50 and 25.
    EXPECT_LE(std::abs(at.x), 50.0f);
    EXPECT_LE(std::abs(at.y), 25.0f);
    fx->effectType = 5;  // past the list: guarded, nothing spawned
    world.Destroy(left->children()[0]);
    // 6.1 s is just over one full period, so the left side's next turn falls inside it.
    Step(0.1, 61);
    EXPECT_TRUE(left->children().empty());
}

TEST_F(PanelEffectsTest, ColourEffectSwitchesImagesAndFadesTexts) {
    auto* root = Box("Panel", canvas, {0, 0}, {10, 10});
    auto* img = ImageBox("Img", root, {0, 0}, {10, 10});
    auto* hidden = ImageBox("Hidden", root, {0, 0}, {10, 10});
    // An inactive image must get the material too, or it would show without the effect when it is
    // switched on later.
    hidden->gameObject()->SetActive(false);
    auto* text = Box("Label", root, {0, 0}, {10, 10})->AddComponent<engine::Text>();
    auto* color = root->AddComponent<UIColor>();
    color->SetEffectType(0);  // the current value: untouched
    EXPECT_EQ(img->material, nullptr);
    color->SetEffectType(2);
    ASSERT_NE(img->material, nullptr);
    EXPECT_EQ(img->material->GetInt("_type"), 2);
    ASSERT_NE(hidden->material, nullptr);
    EXPECT_FLOAT_EQ(text->color().a, 0.5f);
    const auto mat = img->material;
    color->SetEffectType(0);
    // Going back to type 0 keeps the material and changes only its _type, so a non-null material
    // does not mean that an effect is on.
    EXPECT_EQ(img->material, mat);  // already on the colour-effect material
    EXPECT_EQ(img->material->GetInt("_type"), 0);
    EXPECT_FLOAT_EQ(text->color().a, 1.0f);
}

// The colour effect's shader comes from the content's bundle by its content
// path; nothing asks for the asset's path inside the bundle as if it were
// a content path.
struct UIColorShaderTest : ::testing::Test, velto_test::ResourcesFixture {};

TEST_F(UIColorShaderTest, TheColourEffectsShaderComesFromTheContent) {
    engine::BundleWriter w;
    // The asset sits in the bundle under its full path, while the package lists the bundle by a
    // short path. The effect has to find its way from one to the other.
    w.Add("assets/standaloneresources/common/shaders/uicolor.shader", engine::AssetKind::Shader,
          "Shader \"UI/UIColor\" { Properties { _MainTex (\"t\", 2D) = \"white\" {} _type (\"e\", Int) = 0 } }");
    storage.WritePackage({{"common/shaders.xab", w.Serialize()}});
    auto* canvas = world.CreateObject("Canvas");
    // This fixture has no box helpers, so the canvas and panel get their RectTransforms by hand.
    canvas->ReplaceTransform<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    auto* panel = world.CreateObject("Panel", canvas);
    panel->ReplaceTransform<engine::RectTransform>();
    auto* img = panel->AddComponent<engine::Image>();
    panel->AddComponent<UIColor>()->SetEffectType(1);
    ASSERT_NE(img->material, nullptr);
    ASSERT_NE(img->material->shaderAsset(), nullptr);
    EXPECT_EQ(img->material->shaderAsset()->name, "UI/UIColor");
    EXPECT_TRUE(img->material->HasProperty("_type"));
    EXPECT_EQ(img->material->GetInt("_type"), 1);
    // The asset path starts with "assets/standaloneresources", so the text in the other order
    // appears only if one such path is put behind another.
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "standaloneresources/assets")) << "a bundle path mapped twice";
    // The registry is static and would carry this test's shader into the tests that follow.
    engine::Shader::ResetRegistry();
}

}  // namespace
