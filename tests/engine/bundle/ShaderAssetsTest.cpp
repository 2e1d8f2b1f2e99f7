#include "engine/bundle/ShaderAssets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

struct ShaderAssetsTest : ::testing::Test {
    ~ShaderAssetsTest() override {
        Shader::SetLoader(nullptr);
        Shader::ResetRegistry();
    }
};

// A template's shader asset is named by its path inside its bundle; that
// name is resolved already, so the content loader (which would map it as a
// content path a second time) is never asked for it.
TEST_F(ShaderAssetsTest, AnAssetsShaderIsParsedOnceWithoutAskingTheLoader) {
    std::vector<std::string> asked;
    Shader::SetLoader([&](const std::string& path) -> std::shared_ptr<Shader> {
        asked.push_back(path);
        return nullptr;
    });
    auto asset = std::make_shared<ShaderAsset>("assets/standaloneresources/common/shaders/outline.shader",
                                               "Shader \"Custom/OutLine\" { }");
    auto shader = ShaderOf(asset);
    ASSERT_TRUE(shader);
    EXPECT_GT(shader->passCount(), 0) << "the built-in passes of the same name";
    EXPECT_EQ(ShaderOf(asset), shader);
    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_FALSE(ShaderOf(nullptr));
}

}  // namespace
