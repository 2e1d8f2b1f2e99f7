/*
 * Checks shader lookup and source parsing against the registry behind Shader's static functions.
 * Find resolves a declared name or a path, Parse turns source text into a shader or a reason for
 * refusal, and Register puts a parsed shader where Find will return it. A path with no entry goes
 * to the loader installed by SetLoader. Registry and loader outlive a single test, so the fixture
 * clears both after each one.
 */
#include "engine/render/Shader.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct ShaderTest : ::testing::Test {
    ~ShaderTest() override {
        // The test body's locals are already gone here, and a loader may still hold references to
        // them, such as the call counter in the loader test.
        Shader::SetLoader(nullptr);
        Shader::ResetRegistry();
    }
};

TEST_F(ShaderTest, BuiltInsAreFoundByNameWithTheirPassesAndProperties) {
    auto blur = Shader::Find("Custom/GaussianBlur");
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->passCount(), 2);
    ASSERT_TRUE(blur->HasProperty("_blurSize"));
    EXPECT_FLOAT_EQ(blur->FindProperty("_blurSize")->value.x, 1.0f);
    EXPECT_FALSE(blur->HasProperty("_BlurSize"));  // names are exact
    // Looks that need a GPU declare properties and have no passes.
    auto water = Shader::Find("Custom/WaterAnimation");
    ASSERT_TRUE(water);
    EXPECT_EQ(water->passCount(), 0);
    EXPECT_TRUE(water->HasProperty("_DistortionMap"));
    EXPECT_FALSE(Shader::Find("No/Such"));
    EXPECT_FALSE(Shader::Find(""));
}

TEST_F(ShaderTest, ASourceDeclaresPropertiesAndTakesTheBuiltInPassesOfItsName) {
    const std::string src = R"SRC(// a comment
Shader "Custom/GaussianBlur" {
  Properties {
    _MainTex ("Base (RGB)", 2D) = "white" {}
    [HideInInspector] _blurSize ("Blur", Range(0, 10)) = 2.5
    _Tint ("Tint", Color) = (1, 0.5, 0.25, 1)
    _Dir ("Direction", Vector) = (0, 1, 0, 0)
    _Steps ("Steps", Int) = 3
  }
  SubShader { Pass { ZTest Always } }
})SRC";
    std::string why;
    auto s = Shader::Parse(src, "Common/Shaders/GaussianBlur.shader", &why);
    ASSERT_TRUE(s) << why;
    EXPECT_EQ(s->name, "Custom/GaussianBlur");
    // The source writes a single Pass, yet two are expected: they come from the built-in shader of
    // the same name, not from the SubShader text.
    EXPECT_EQ(s->passCount(), 2);
    EXPECT_FLOAT_EQ(s->FindProperty("_blurSize")->value.x, 2.5f);  // the source's default wins
    EXPECT_EQ(s->FindProperty("_Tint")->type, ShaderPropertyType::Color);
    EXPECT_FLOAT_EQ(s->FindProperty("_Tint")->value.y, 0.5f);
    EXPECT_EQ(s->FindProperty("_Dir")->type, ShaderPropertyType::Vector);
    EXPECT_EQ(s->FindProperty("_Steps")->type, ShaderPropertyType::Int);
    EXPECT_EQ(s->FindProperty("_MainTex")->texture, "white");

    Shader::Register(s);
    EXPECT_EQ(Shader::Find("common/shaders/gaussianblur.shader"), s);  // by path, any case
    EXPECT_EQ(Shader::Find("Custom/GaussianBlur"), s);
}

TEST_F(ShaderTest, MalformedSourcesAreRefusedWithAReason) {
    // In order: empty text, no Shader header, an empty name, an unknown property type, a missing
    // default, a colour with two components, and braces left open.
    const char* bad[] = {
        "",
        "Properties { }",
        "Shader \"\" { }",
        "Shader \"A\" { Properties { _X (\"x\", Weird) = 1 } }",
        "Shader \"A\" { Properties { _X (\"x\", Float) = } }",
        "Shader \"A\" { Properties { _C (\"c\", Color) = (1, 2) } }",
        "Shader \"A\" { Properties { _X (\"x\", Float) = 1 ",
    };
    for (const char* text : bad) {
        // Declared inside the loop so that a reason left by one source cannot satisfy the check
        // for the next.
        std::string why;
        EXPECT_FALSE(Shader::Parse(text, "a.shader", &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

TEST_F(ShaderTest, ThePathLoaderIsAskedOnceForAPathNotSeenYet) {
    int asked = 0;
    Shader::SetLoader([&](const std::string& path) -> std::shared_ptr<Shader> {
        ++asked;
        if (path != "Common/Shaders/Mine.shader") return nullptr;
        // The declared name differs from the path, so the lookups below show that one load serves
        // both keys.
        return Shader::Parse("Shader \"Mine/Flat\" { Properties { _Color (\"c\", Color) = (1,1,1,1) } }", path);
    });
    auto s = Shader::Find("Common/Shaders/Mine.shader");
    ASSERT_TRUE(s);
    EXPECT_EQ(Shader::Find("Common/Shaders/Mine.shader"), s);
    EXPECT_EQ(Shader::Find("Mine/Flat"), s);
    // Three lookups have run by now, by path, by path again and by declared name, and the first
    // alone reached the loader.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(Shader::Find("Common/Shaders/Other.shader"));
}

}  // namespace
