/*
 * Checks how a material stores values by name, how its main texture's offset and scale change the
 * texture that is drawn, and how a renderer moves from a shared material to a copy of its own. Set
 * values and the shader's declarations are separate: a read takes the set value first and then the
 * declared default, while HasProperty looks at the declaration alone.
 */
#include "engine/render/Material.h"

#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

TEST(MaterialTest, HasPropertyAnswersFromTheShaderDeclaration) {
    Material m("Custom/GaussianBlur");
    EXPECT_EQ(m.shader, "Custom/GaussianBlur");
    EXPECT_TRUE(m.HasProperty("_blurSize"));   // declared, never set
    EXPECT_FLOAT_EQ(m.GetFloat("_blurSize"), 1.0f);  // the declared default
    m.SetFloat("_Other", 3);
    EXPECT_FALSE(m.HasProperty("_Other"));     // set, not declared
    EXPECT_FLOAT_EQ(m.GetFloat("_Other"), 3);  // but kept
    m.SetFloat("_blurSize", 2);
    EXPECT_FLOAT_EQ(m.GetFloat("_blurSize"), 2);

    Material unknown("Nowhere/Shader");
    // An unknown shader name is kept as given, but it declares no properties and has no passes.
    EXPECT_EQ(unknown.shader, "Nowhere/Shader");
    EXPECT_FALSE(unknown.HasProperty("_MainTex"));
    EXPECT_EQ(unknown.passCount(), 0);
}

TEST(MaterialTest, ValuesOfEveryKindAndTheirFallbacks) {
    Material m("UI/FlowLight");
    // Read before anything is set, so these two are defaults. The same names give the stored
    // values further down.
    EXPECT_EQ(m.GetColor("_FlowlightColor"), Color::White());
    EXPECT_EQ(m.GetVector("_Tiling"), glm::vec4(1, 1, 0, 0));
    m.SetVector("_Tiling", {2, 3, 0, 0});
    m.SetColor("_FlowlightColor", Color(1, 0, 0, 1));
    m.SetInt("_Mode", 4);
    auto t = Texture::Create(2, 2);
    m.SetTexture("_FlowTex", t);
    EXPECT_EQ(m.GetVector("_Tiling"), glm::vec4(2, 3, 0, 0));
    EXPECT_EQ(m.GetColor("_FlowlightColor"), Color(1, 0, 0, 1));
    EXPECT_EQ(m.GetInt("_Mode"), 4);
    EXPECT_EQ(m.GetTexture("_FlowTex"), t);
    EXPECT_EQ(m.GetTexture("_Missing"), nullptr);
    // The second argument is the answer for a name without a value.
    EXPECT_EQ(m.GetInt("_Missing", 7), 7);
    EXPECT_EQ(m.GetTextureScale("_FlowTex"), glm::vec2(1));
    m.SetTextureOffset("_FlowTex", {0.5f, 0.25f});
    EXPECT_EQ(m.GetTextureOffset("_FlowTex"), glm::vec2(0.5f, 0.25f));
}

// A 4 x 1 texture of four colours, and the column each drawn texel shows.
TEST(MaterialTest, TheMainTextureOffsetShiftsWhatIsDrawnRepeating) {
    auto t = Texture::Create(4, 1);
    const Color cols[4] = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 1, 1)};
    for (int x = 0; x < 4; ++x) t->SetPixel(x, 0, cols[x]);
    Material m("UI/Default");
    EXPECT_EQ(m.DrawnTexture(t), t);  // identity: the texture itself
    // A quarter of four texels is one column, so column x shows x + 1, and column 3 wraps round to
    // 0.
    m.SetMainTextureOffset({0.25f, 0});
    auto shifted = m.DrawnTexture(t);
    ASSERT_NE(shifted, t);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(shifted->GetPixel(x, 0), cols[(x + 1) % 4]) << x;
    EXPECT_EQ(m.DrawnTexture(t), shifted);  // kept while nothing changes
    // 1.75 without its whole turn is 0.75, which is three columns.
    m.SetMainTextureOffset({1.75f, 0});     // whole turns do not matter
    auto again = m.DrawnTexture(t);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(again->GetPixel(x, 0), cols[(x + 3) % 4]) << x;
    m.SetMainTextureOffset({1.0f, 0});
    EXPECT_EQ(m.DrawnTexture(t), t);
    m.SetTextureScale("_MainTex", {2, 1});  // two repeats
    auto twice = m.DrawnTexture(t);
    // At scale 2 the centre of texel x reads from 2 (x + 0.5) = 2x + 1, so the columns shown are
    // 1, 3, 1, 3. The offset of 1.0 still set is a whole turn and adds nothing.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(twice->GetPixel(x, 0), cols[(2 * x + 1) % 4]) << x;
}

struct RendererMaterialTest : ::testing::Test, velto_test::EngineFixture {};

TEST_F(RendererMaterialTest, ARendererWrittenFirstGetsItsOwnCopy) {
    auto shared = std::make_shared<Material>("Custom/ShadowAnimation");
    shared->SetFloat("_Level", 1);
    auto* a = world.CreateObject("a")->AddComponent<MeshRenderer>();
    auto* b = world.CreateObject("b")->AddComponent<MeshRenderer>();
    a->sharedMaterial = b->sharedMaterial = shared;
    // The first call makes the copy, so the write below reaches neither the shared material nor b,
    // which still points at it.
    Material& own = a->material();
    own.SetFloat("_Level", 2);
    EXPECT_EQ(&a->material(), &own);  // the same copy afterwards
    EXPECT_FLOAT_EQ(b->sharedMaterial->GetFloat("_Level"), 1);
    EXPECT_FLOAT_EQ(shared->GetFloat("_Level"), 1);
    // The copy keeps its shader, so the declared properties still answer.
    EXPECT_TRUE(own.HasProperty("_BumpMap1"));
    a->sharedMaterial = shared;  // a new shared one is copied again on write
    a->material().SetFloat("_Level", 3);
    EXPECT_FLOAT_EQ(shared->GetFloat("_Level"), 1);
    // The copy has taken the place of the shared material in the renderer's own field.
    EXPECT_NE(a->sharedMaterial, shared);
}

}  // namespace
