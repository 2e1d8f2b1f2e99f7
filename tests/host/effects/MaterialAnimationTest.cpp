/*
 * Steps texture-animating components through simulated frames and reads the results back from the
 * material each one writes to. The tests build an object with its renderer or image, add the
 * component, set its speed fields and only then advance time. In the two scrolling tests the
 * expected offset is speed times elapsed seconds divided by ten.
 */
#include "host/effects/MaterialAnimation.h"

#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "host/base/DebugInfo.h"

namespace {

struct MaterialAnimationTest : ::testing::Test, velto_test::EngineFixture {
    // As a member, the capture is already running when a test body adds its component.
    engine::ScopedLogCapture log;
};

// A material whose shader lacks "_Texture2": that layer stays put while the
// others scroll at a tenth of their speed; the distortion moves along y only.
TEST_F(MaterialAnimationTest, WaterScrollsTheLayersItsShaderDeclares) {
    auto* o = world.CreateObject("water");
    auto* r = o->AddComponent<engine::MeshRenderer>();
    auto shader = engine::Shader::Parse(R"(Shader "Test/Water" { Properties {
        _Texture1 ("a", 2D) = "white" {} _BumpMap1 ("b", 2D) = "bump" {} _DistortionMap ("d", 2D) = "bump" {} } })", "");
    ASSERT_TRUE(shader);
    r->sharedMaterial = std::make_shared<engine::Material>(shader);
    auto* w = o->AddComponent<WaterAnimation>();
    w->texture1Speed = {1, 2};
    w->texture2Speed = {3, 3};
    w->bumpMap1Speed = {0, 0};   // still: not written
    w->distortSpeed = {5, 10};
    w->distortUV = {0.25f, 0};
    // Four steps of 0.25 s give t = 1, so the first layer moves by (1, 2) x 1 / 10 = (0.1, 0.2).
    Step(0.25, 4);  // t = 1
    engine::Material& m = r->material();
    EXPECT_EQ(w->mat, &m);
    EXPECT_NEAR(m.GetTextureOffset("_Texture1").x, 0.1f, 1e-4f);
    EXPECT_NEAR(m.GetTextureOffset("_Texture1").y, 0.2f, 1e-4f);
    EXPECT_EQ(m.GetTextureOffset("_Texture2"), glm::vec2(0));  // not declared: untouched
    // The running offset stays at zero as well; a speed of 3 would otherwise have brought it to
    // 0.3.
    EXPECT_EQ(w->texture2UV, glm::vec2(0));
    EXPECT_EQ(m.GetTextureOffset("_BumpMap1"), glm::vec2(0));
    // The starting x survives although the x speed of 5 would have added 0.5, while y reaches 10 x
    // 1 / 10 = 1.0 and is not wrapped to 0.
    EXPECT_FLOAT_EQ(m.GetTextureOffset("_DistortionMap").x, 0.25f);
    EXPECT_NEAR(m.GetTextureOffset("_DistortionMap").y, 1.0f, 1e-4f);
}

TEST_F(MaterialAnimationTest, ShadowScrollsBothBumpMapsWithoutChecks) {
    auto* o = world.CreateObject("shadow");
    auto* r = o->AddComponent<engine::MeshRenderer>();
    auto* s = o->AddComponent<ShadowAnimation>();
    s->bumpMap1Speed = {10, 0};
    s->bumpMap2Speed = {0, -20};
    // Half a second gives 10 x 0.5 / 10 = 0.5 and -20 x 0.5 / 10 = -1.0, so a negative speed
    // carries the offset below zero.
    Step(0.25, 2);  // t = 0.5
    EXPECT_NEAR(r->material().GetTextureOffset("_BumpMap1").x, 0.5f, 1e-4f);
    EXPECT_NEAR(r->material().GetTextureOffset("_BumpMap2").y, -1.0f, 1e-4f);
}

TEST_F(MaterialAnimationTest, FlowLightLogsItsRatesAndSetsItsOwnMaterial) {
    auto* o = world.CreateObject("flow");
    auto* img = o->AddComponent<engine::Image>();
    auto shared = std::make_shared<engine::Material>("UI/FlowLight");
    img->material = shared;
    auto* f = o->AddComponent<SetFlowTexMaterial>();
    // Checked before any step: adding the component is enough to write the line.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, " widthRate1, heightRate1\xEF\xBC\x8C xOffsetRate0\xEF\xBC\x8C yOffsetRate0"));
    f->speed = 3;
    f->tiling = {2, 4};
    Step(0.02);
    EXPECT_NE(img->material, shared);  // its own copy
    EXPECT_FLOAT_EQ(img->material->GetFloat("_MoveSpeed"), 3);
    EXPECT_EQ(img->material->GetVector("_Tiling"), glm::vec4(2, 4, 0, 0));
    EXPECT_FLOAT_EQ(img->material->GetFloat("_ClipSoftY"), 10);
    EXPECT_FLOAT_EQ(shared->GetFloat("_MoveSpeed"), 2);  // the shared one: its default
}

}  // namespace
